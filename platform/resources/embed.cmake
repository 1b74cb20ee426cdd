# Writes the bytes of INPUT as a C++ array to OUTPUT (see embedded.h).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keep the generated file readable.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
    "// Generated from the compiled resource script; do not edit.\n"
    "#include \"embedded.h\"\n\n"
    "// Four-byte aligned, as the entries of the file are.\n"
    "alignas(4) extern const unsigned char ranquil_resource_data[] = {\n    ${bytes}\n};\n"
    "extern const size_t ranquil_resource_size = ${size};\n")
