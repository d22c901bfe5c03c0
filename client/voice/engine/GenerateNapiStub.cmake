# Writes OUTPUT: a C file defining every napi_* function that ENGINE imports. The engine is built as a
# Node.js addon and is bound at load time (BIND_NOW), so these must exist; outside Node.js nothing calls
# them, and each answers napi_generic_failure. The set differs between engine versions, hence generated.
#   cmake -DENGINE=<library> -DNM=<nm> -DOUTPUT=<file.c> -P GenerateNapiStub.cmake
execute_process(COMMAND "${NM}" -D --undefined-only "${ENGINE}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the imports of ${ENGINE}: ${errors}")
endif()
string(REGEX MATCHALL "U napi_[A-Za-z0-9_]+" imports "${listing}")
list(TRANSFORM imports REPLACE "^U " "")
list(REMOVE_DUPLICATES imports)
list(SORT imports)
if(NOT imports)
  message(FATAL_ERROR "${ENGINE} imports no napi_* functions; is it the LiveKit engine library?")
endif()

set(source "/* Generated from the imports of ${ENGINE}; do not edit. */\n#include <stdlib.h>\n\n")
string(APPEND source "enum { murmela_napi_generic_failure = 9 };\n\n")
foreach(name IN LISTS imports)
  if(name STREQUAL "napi_fatal_error")
    string(APPEND source "void ${name}(void) { abort(); }\n")
  else()
    string(APPEND source "int ${name}(void) { return murmela_napi_generic_failure; }\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
