# cmake -DIN=FILE -DOUT=SOURCE -DNAME=SYMBOL -P EmbedFile.cmake: writes a C++
# source defining borx::NAME, FILE's bytes, and borx::NAME_size.
file(READ "${IN}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Made by the build from ${IN}.\n#include <cstddef>\nnamespace borx {\n"
  "extern const unsigned char ${NAME}[] = {${bytes}};\n"
  "extern const std::size_t ${NAME}_size = ${size};\n}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
