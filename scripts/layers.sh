# Sourced by the source checks: the folders of layers.txt.
#   layer_folders FILE     the top folders that hold the layers (chart/qt
#                          is in chart), one a line, bottom first
#   source_folders FILE    those and the folders outside the layers
layer_folders() {
  awk '/^[^# ]/ && $2 != "any" { split($1, p, "/"); if (!seen[p[1]]++) print p[1] }' "$1"
}
source_folders() {
  awk '/^[^# ]/ { split($1, p, "/"); if (!seen[p[1]]++) print p[1] }' "$1"
}
