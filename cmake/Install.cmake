# What `cmake --install` puts in place, in components: runtime (the library),
# dev (import libraries on Windows, the .so link natively, the headers, the
# CMake package velkor with target velkor::velkor, velkor.pc), tool (the
# velkor command, its man page and bash completion; on Windows the page as
# text) and doc (README, licence). CPack makes the win32 ZIP of all of them;
# natively scripts/package.sh makes the Debian packages from the components
# (packaging/debian). Included after every target is defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velkor EXPORT velkor-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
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

set(VELKOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor)
install(EXPORT velkor-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/velkor-config.cmake.in velkor-config.cmake
                              INSTALL_DESTINATION ${VELKOR_CMAKE_DIR})
write_basic_package_version_file(velkor-config-version.cmake COMPATIBILITY SameMajorVersion)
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

if(WIN32)
  set(CPACK_PACKAGE_NAME velkor)
  set(CPACK_PACKAGE_VENDOR "VELKOR")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_GENERATOR ZIP)
  include(CPack)
endif()
