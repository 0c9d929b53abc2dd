// Planted: a file in a folder that is no layer.
