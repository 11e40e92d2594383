# Writes a header that holds a file's text as a string constant, embedded at build time: the
# built-in example, the HTML page's style sheet and script.
#   cmake -DINPUT=file -DOUTPUT=header.h -DSYMBOL=kText [-DNAME=examples/case.json] -P embed.cmake
# With NAME, the header also names the built-in example it holds (kBuiltinName).
file(READ "${INPUT}" text)
string(FIND "${text}" ")tobrix_embed\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
set(label "")
if(DEFINED NAME)
    set(label "inline constexpr std::string_view kBuiltinName = \"built-in example (${NAME})\";\n")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; do not edit.
#pragma once
#include <string_view>
namespace tobrix::run {
${label}inline constexpr std::string_view ${SYMBOL} = R\"tobrix_embed(${text})tobrix_embed\";
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
