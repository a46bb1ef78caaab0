# Install rules: headers under include/brindle/, the library, the CMake
# package (brindleConfig.cmake, its version file and the exported target
# brindle::brindle) and brindle.pc. A build-tree export lets a project use a
# build directory directly, with brindle_DIR set to it.

include(CMakePackageConfigHelpers)

set(BRINDLE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/brindle")

install(TARGETS brindle EXPORT brindleTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${BRINDLE_PUBLIC_HEADERS}
              "${BRINDLE_GENERATED_INCLUDE}/brindle/brindle_export.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/brindle")

install(EXPORT brindleTargets NAMESPACE brindle:: DESTINATION "${BRINDLE_CMAKE_DIR}")
export(EXPORT brindleTargets NAMESPACE brindle::
       FILE "${PROJECT_BINARY_DIR}/brindleTargets.cmake")

configure_package_config_file(cmake/brindleConfig.cmake.in
  "${PROJECT_BINARY_DIR}/brindleConfig.cmake"
  INSTALL_DESTINATION "${BRINDLE_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/brindleConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/brindleConfig.cmake"
              "${PROJECT_BINARY_DIR}/brindleConfigVersion.cmake"
        DESTINATION "${BRINDLE_CMAKE_DIR}")

# Installed under /usr, as the Debian package is, brindle.pc names its system
# paths as they are, so pkg-config prints plain (or, for the system include
# directory, no) flags. Any other brindle.pc finds its prefix from its own
# place (${pcfiledir}), so the tree stays usable after
# `cmake --install --prefix`, a move or an unpacked archive.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(BRINDLE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH BRINDLE_PC_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig"
       "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" BRINDLE_PC_PREFIX "${BRINDLE_PC_PREFIX}")
  set(BRINDLE_PC_PREFIX "\${pcfiledir}/${BRINDLE_PC_PREFIX}")
endif()
if(BRINDLE_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY")
  set(BRINDLE_PC_CFLAGS " -DBRINDLE_STATIC_DEFINE")
endif()
configure_file(cmake/brindle.pc.in "${PROJECT_BINARY_DIR}/brindle.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/brindle.pc"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
