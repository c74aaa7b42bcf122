# What `cmake --install` puts in place, in components: runtime (the library),
# dev (import libraries on Windows, the .so link natively, the headers, the
# CMake package velkor with target velkor::velkor, velkor.pc), tool (the
# velkor command, its man page and bash completion; on Windows the page as
# text) and doc (README, licence). scripts/package.sh makes the Debian
# packages from the components (packaging/debian) and the Windows ZIP
# (packaging/zip). Included after every target is defined.
#
# With VELKOR_ZIP_X64 (the 64-bit build of the ZIP) the runtime and dev
# components are the 64-bit DLL and its import libraries in the x64 folders
# beside the 32-bit ones (bin/x64, lib/x64) and its CMake targets in
# lib/cmake/velkor/x64, which the 32-bit build's package configuration
# chooses for a 64-bit caller; header, tool and documentation come from the
# 32-bit build.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(VELKOR_ZIP_X64 "Install the 64-bit DLL into the x64 folders of the ZIP" OFF)
set(VELKOR_BIN_DIR ${CMAKE_INSTALL_BINDIR})
set(VELKOR_LIB_DIR ${CMAKE_INSTALL_LIBDIR})
set(VELKOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor)
if(VELKOR_ZIP_X64)
  set(VELKOR_BIN_DIR ${CMAKE_INSTALL_BINDIR}/x64)
  set(VELKOR_LIB_DIR ${CMAKE_INSTALL_LIBDIR}/x64)
  set(VELKOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor/x64)
endif()

install(TARGETS velkor EXPORT velkor-targets
  RUNTIME DESTINATION ${VELKOR_BIN_DIR} COMPONENT runtime
  LIBRARY DESTINATION ${VELKOR_LIB_DIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${VELKOR_LIB_DIR} COMPONENT dev)
if(VELKOR_ZIP_X64)
  install(FILES ${VELKOR_MSVC_IMPORT_LIBRARY} DESTINATION ${VELKOR_LIB_DIR} COMPONENT dev)
  install(EXPORT velkor-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR} COMPONENT dev)
  return()
endif()
if(WIN32)
  install(FILES ${VELKOR_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES include/velkor.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
else()
  install(FILES include/velkor.h include/velkor_global.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
endif()

# The velkor command, when the tree has it, and its documentation.
if(TARGET velkor_tool)
  velkor_version_resource(velkor_tool "VELKOR command-line tool")
  install(TARGETS velkor_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  include(${CMAKE_CURRENT_LIST_DIR}/ToolDocs.cmake)
endif()

# The README, and the licence once the tree has one: at the top of the ZIP,
# in the documentation folder natively.
set(docs README.md)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND docs LICENSE)
endif()
if(WIN32)
  install(FILES ${docs} DESTINATION . COMPONENT doc)
else()
  install(FILES ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
endif()

install(EXPORT velkor-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/velkor-config.cmake.in velkor-config.cmake
                              INSTALL_DESTINATION ${VELKOR_CMAKE_DIR})
# On Windows one package serves callers of both bitnesses when the x64
# targets are beside it (the configuration says when they are not).
set(version_options)
if(WIN32)
  set(version_options ARCH_INDEPENDENT)
endif()
write_basic_package_version_file(velkor-config-version.cmake COMPATIBILITY SameMajorVersion ${version_options})
install(FILES ${PROJECT_BINARY_DIR}/velkor-config.cmake ${PROJECT_BINARY_DIR}/velkor-config-version.cmake
        DESTINATION ${VELKOR_CMAKE_DIR} COMPONENT dev)

# velkor.pc finds its prefix from its own place, so that an unpacked tree
# serves as well as an installed one.
if(NOT WIN32)
  file(RELATIVE_PATH VELKOR_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" VELKOR_PC_PREFIX "${VELKOR_PC_PREFIX}")
  configure_file(cmake/velkor.pc.in velkor.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/velkor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endif()
