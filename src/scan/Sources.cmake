# The scan layer's sources, added to BRINDLE_SOURCES. Each instruction-set
# family has a folder that lists its units and the options they compile
# with; a new family's folder is included below. HACKING.md lists every
# step of adding a level.

# brindle_scan_sources(<source>... [OPTIONS <option>...] [DEFINITIONS <def>...])
# Adds sources of the calling folder, compiled with OPTIONS in every target
# made by brindle_add_objects; DEFINITIONS hold for all of the library's
# sources, so that the choice of level sees which levels the build has.
function(brindle_scan_sources)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "OPTIONS;DEFINITIONS")
  foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
    set(path "${CMAKE_CURRENT_LIST_DIR}/${source}")
    list(APPEND BRINDLE_SOURCES ${path})
    set_property(GLOBAL PROPERTY BRINDLE_SOURCE_OPTIONS_${path} ${arg_OPTIONS})
  endforeach()
  set(BRINDLE_SOURCES ${BRINDLE_SOURCES} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY BRINDLE_SCAN_DEFINITIONS ${arg_DEFINITIONS})
endfunction()

brindle_scan_sources(ScanLevel.cpp Split.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/portable/Sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/x86/Sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/arm/Sources.cmake)
