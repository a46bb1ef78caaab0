# What every consumer project shares: the program `consumer` built from one
# source with the flags the test asks for. The test sets these variables:
#
#   CONSUMER_SOURCE            the program; main.cpp beside this file if unset
#   CONSUMER_FLAGS             compile options, separated by blanks
#   CONSUMER_REJECTED_HEADER   instead of a program, a file that includes only
#                              this header, which must not compile
#
# The compiler and the language standard come as CMAKE_CXX_COMPILER and
# CMAKE_CXX_STANDARD.

function(add_consumer)
  if(CONSUMER_REJECTED_HEADER)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/rejected.cpp")
    file(WRITE "${source}"
         "#include \"${CONSUMER_REJECTED_HEADER}\"\nint main() { return 0; }\n")
  elseif(CONSUMER_SOURCE)
    set(source "${CONSUMER_SOURCE}")
  else()
    set(source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main.cpp")
  endif()
  add_executable(consumer "${source}")
  separate_arguments(flags UNIX_COMMAND "${CONSUMER_FLAGS}")
  target_compile_options(consumer PRIVATE ${flags})
endfunction()

# Adds brindle from `source_dir` as a part of this project (`how`:
# add_subdirectory or FetchContent) and checks that it stays out of the
# project's way: no flag of this project changed, no compile option passed on
# to its users, and nothing built but the library.
function(add_brindle_subproject how source_dir)
  set(flags_before "${CMAKE_CXX_FLAGS}")
  if(how STREQUAL "add_subdirectory")
    add_subdirectory("${source_dir}" brindle)
  else()
    include(FetchContent)
    # The checkout stands in for the GIT_REPOSITORY and GIT_TAG a user names.
    FetchContent_Declare(brindle SOURCE_DIR "${source_dir}")
    FetchContent_MakeAvailable(brindle)
  endif()

  if(NOT CMAKE_CXX_FLAGS STREQUAL flags_before)
    message(FATAL_ERROR "brindle changed CMAKE_CXX_FLAGS")
  endif()
  get_target_property(options brindle INTERFACE_COMPILE_OPTIONS)
  if(options)
    message(FATAL_ERROR "brindle passes compile options on: ${options}")
  endif()
  foreach(target brindle-demo ViewTest docs)
    if(TARGET ${target})
      message(FATAL_ERROR "brindle built ${target} as a subproject")
    endif()
  endforeach()
endfunction()
