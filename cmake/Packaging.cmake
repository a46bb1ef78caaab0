# CPack: `cpack -G DEB` gives the Debian package libbrindle-dev (headers,
# library, CMake package and brindle.pc); `cpack -G TGZ` gives an archive of
# the same tree. Configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's
# multiarch library directory.

set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VENDOR brindle)
set(CPACK_PACKAGE_CONTACT "brindle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "ZString views bytes that somebody else owns and takes them apart with a \
parsing cursor: sections, tokens, lines, containers, search and conversion, \
each piece another view into the same bytes. Exception, Log and File stand \
around it.")
set(CPACK_GENERATOR TGZ DEB)

set(CPACK_DEBIAN_PACKAGE_NAME libbrindle-dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
if(BRINDLE_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # A static library: dpkg-shlibdeps has no binary to read, so name the
  # runtime a program linked with it needs.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

include(CPack)
