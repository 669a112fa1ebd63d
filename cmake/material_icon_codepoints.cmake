# Turns the codepoints file of Debian's Material Icons font package into a C++ table of
# icon names and codepoints (src/app/material_icons.h).
#   cmake -DINPUT=<_variables.scss> -DOUTPUT=<file.cpp> -P material_icon_codepoints.cmake
file(STRINGS "${INPUT}" lines REGEX "^[ \t]*\"[a-z0-9_]+\": [0-9a-f]+,?$")
list(LENGTH lines count)
if(count EQUAL 0)
    message(FATAL_ERROR "No icon codepoints in ${INPUT}")
endif()
set(entries "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-f]+),?$" "    {\"\\1\", 0x\\2},\n" entry
           "${line}")
    string(APPEND entries "${entry}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"app/material_icons.h\"

namespace zv {

const MaterialIconCodepoint materialIconCodepoints[] = {
${entries}};
const int materialIconCodepointCount = ${count};

} // namespace zv
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
