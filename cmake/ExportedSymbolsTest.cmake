# Test ExportedSymbols: the shared library exports only the documented
# interface, so `nm -DC` lists no internal (detail) symbol of it. A static
# build checks a shared library made from the same objects.

get_target_property(BRINDLE_EXPORTED_SYMBOLS_TYPE brindle TYPE)
if(BRINDLE_EXPORTED_SYMBOLS_TYPE STREQUAL "SHARED_LIBRARY")
  set(BRINDLE_EXPORTED_SYMBOLS_LIBRARY brindle)
else()
  add_library(brindle-exported-symbols SHARED $<TARGET_OBJECTS:brindle-objects>)
  set(BRINDLE_EXPORTED_SYMBOLS_LIBRARY brindle-exported-symbols)
endif()

add_test(NAME ExportedSymbols
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
          -DLIBRARY=$<TARGET_FILE:${BRINDLE_EXPORTED_SYMBOLS_LIBRARY}>
          -P ${CMAKE_CURRENT_LIST_DIR}/FailOnInternalExports.cmake)
