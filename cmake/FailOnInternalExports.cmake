# Fails when the shared library LIBRARY exports an internal symbol, one in a
# `detail` namespace, or when it exports no ZString member at all (so that a
# build that hid everything does not pass unseen).
#
#   cmake -DNM=<nm> -DLIBRARY=<shared library> -P FailOnInternalExports.cmake

execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

string(REGEX MATCHALL "[^\n]*detail[^\n]*" internal "${symbols}")
if(internal)
  list(JOIN internal "\n  " internal)
  message(FATAL_ERROR "${LIBRARY} exports internal symbols:\n  ${internal}")
endif()
if(NOT symbols MATCHES "brindle::ZString::")
  message(FATAL_ERROR "${LIBRARY} exports no member of brindle::ZString")
endif()
message(STATUS "${LIBRARY} exports no internal symbol")
