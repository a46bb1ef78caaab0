# `docs`: the HTML API reference from the public headers' comments, with the
# README as its main page. Every public member must carry a comment: a missing
# one is a doxygen warning, and with BRINDLE_WERROR (on in the presets) a
# warning fails the build. Without doxygen the target says what to install.

find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo
            "docs: doxygen is not installed; install it (Debian: apt-get install doxygen) and configure again"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()

set(DOXYGEN_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/docs")
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE README.md)
# The comment's first sentence is the member's summary line.
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
# Class pages show the include line a user writes: <brindle/ZString.h>.
set(DOXYGEN_STRIP_FROM_PATH "${PROJECT_SOURCE_DIR}")
set(DOXYGEN_STRIP_FROM_INC_PATH "${PROJECT_SOURCE_DIR}/include")
set(DOXYGEN_PREDEFINED BRINDLE_EXPORT=)
set(DOXYGEN_EXTRACT_ALL NO)
# No listing of the headers' source: below their banners they hold the
# inline bodies and the implementer's notes, which are not the reference.
set(DOXYGEN_VERBATIM_HEADERS NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
if(BRINDLE_WERROR)
  set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
endif()
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_QUIET YES)
# The benchmark table is a page of its own, which the README links to.
# HACKING.md, for maintainers, is no page of the reference: the README links
# to its sections (HACKING.md#...), which doxygen leaves as plain links, since
# a bare link to a Markdown file that is not an input is an error.
doxygen_add_docs(docs ${BRINDLE_PUBLIC_HEADERS} README.md docs/benchmarks.md
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Building the API reference in ${DOXYGEN_OUTPUT_DIRECTORY}/html")
