# Installs the build directory BUILD into PREFIX, emptied first, so that
# nothing an earlier install left behind can stand in for a missing file.
#   cmake -DBUILD=<build> -DPREFIX=<prefix> -P InstallFresh.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD} into ${PREFIX} failed")
endif()
