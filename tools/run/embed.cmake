# Writes a header that holds a case file's text, for the built-in example.
#   cmake -DINPUT=case.json -DOUTPUT=builtin_case.h -DNAME=examples/case.json -P embed.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")tobrix_case\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME} at build time; do not edit.
#pragma once
#include <string_view>
namespace tobrix::run {
inline constexpr std::string_view kBuiltinName = \"built-in example (${NAME})\";
inline constexpr std::string_view kBuiltinCase = R\"tobrix_case(${text})tobrix_case\";
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
