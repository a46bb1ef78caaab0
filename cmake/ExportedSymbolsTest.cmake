# Test ExportedSymbols: the shared library exports only the documented
# interface, so `nm -DC` lists no internal (detail) symbol of it. A static
# build checks a shared library made from the same objects.

get_target_property(BRINDLE_EXPORT_CHECK_TYPE brindle TYPE)
if(BRINDLE_EXPORT_CHECK_TYPE STREQUAL "SHARED_LIBRARY")
  set(BRINDLE_EXPORT_CHECK_TARGET brindle)
else()
  add_library(brindle-export-check SHARED $<TARGET_OBJECTS:brindle-objects>)
  set(BRINDLE_EXPORT_CHECK_TARGET brindle-export-check)
endif()

add_test(NAME ExportedSymbols
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
          -DLIBRARY=$<TARGET_FILE:${BRINDLE_EXPORT_CHECK_TARGET}>
          -P ${CMAKE_CURRENT_LIST_DIR}/FailOnInternalExports.cmake)
