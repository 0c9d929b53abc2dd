// Planted: a file in no layer.
