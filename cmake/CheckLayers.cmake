# Run by the test "layers" (cmake -P): every probe of a layer including a header of a layer it must
# not see fails to find that header; every probe including the headers a layer sees compiles.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${RIGHT_TARGETS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A layer cannot include the headers of the layers it links:\n${output}")
endif()
# -k: every wrong probe is compiled, each failing on its own.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${WRONG_TARGETS} -- -k
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(failures "")
foreach(source ${WRONG_SOURCES})
  string(REGEX MATCH "${source}:1:10: fatal error: [^\n]*No such file or directory" refused "${output}")
  if(NOT refused)
    string(APPEND failures "  ${source} found a header of a layer above it\n")
  endif()
endforeach()
list(LENGTH WRONG_SOURCES probes)
if(failures)
  message(FATAL_ERROR "The layers do not hold:\n${failures}\n${output}")
endif()
message(STATUS "Every one of ${probes} includes of a higher layer's header failed, as it must.")
