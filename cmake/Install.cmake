# What `cmake --install` puts in place, and the archive CPack makes of it (a
# ZIP for the win32 build, a .deb natively): the library, its import
# libraries (win32), the header, the velkor tool, the README, the CMake
# package velkor (target velkor::velkor) and, natively, velkor.pc.
# Included after every target is defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VENDOR "VELKOR")
set(CPACK_PACKAGE_CONTACT "VELKOR developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")

install(TARGETS velkor EXPORT velkor-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(WIN32)
  install(FILES ${VELKOR_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES include/velkor.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
else()
  install(FILES include/velkor.h include/velkor_global.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# The velkor command, when the tree has it.
if(TARGET velkor_tool)
  velkor_version_resource(velkor_tool "VELKOR command-line tool")
  install(TARGETS velkor_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The README, and the licence once the tree has one: at the top of the ZIP,
# in the documentation folder natively.
set(docs README.md)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND docs LICENSE)
endif()
if(WIN32)
  install(FILES ${docs} DESTINATION .)
else()
  install(FILES ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(VELKOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor)
install(EXPORT velkor-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR})
configure_package_config_file(cmake/velkor-config.cmake.in velkor-config.cmake
                              INSTALL_DESTINATION ${VELKOR_CMAKE_DIR})
write_basic_package_version_file(velkor-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velkor-config.cmake ${PROJECT_BINARY_DIR}/velkor-config-version.cmake
        DESTINATION ${VELKOR_CMAKE_DIR})

# velkor.pc finds its prefix from its own place, so that an unpacked tree
# serves as well as an installed one.
if(NOT WIN32)
  file(RELATIVE_PATH VELKOR_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" VELKOR_PC_PREFIX "${VELKOR_PC_PREFIX}")
  configure_file(cmake/velkor.pc.in velkor.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/velkor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
