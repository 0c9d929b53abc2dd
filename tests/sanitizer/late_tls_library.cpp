// A library with thread-local storage, opened with dlopen after start-up as
// the toolkit opens its image plugins: its TLS is a dynamic block, which
// glibc allocates with malloc on a thread's first access. The block is
// large so that the sanitizer allocator maps it on its own pages.
thread_local char lateTls[256 * 1024];

extern "C" char* TouchLateTls() {
  lateTls[0] = 1;
  return lateTls;
}
