// Planted: not in the repository's style.
int  f( int x ){return x;}
