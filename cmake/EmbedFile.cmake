# cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedFile.cmake
# Writes a C++ source that returns the input file's bytes as a text.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "namespace voradoriva::core {\nconst char* ${SYMBOL}()\n{\n    static const char data[] = {${body} '\\0'};\n    return data;\n}\n}  // namespace voradoriva::core\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
