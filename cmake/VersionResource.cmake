# velkor_version_resource(TARGET DESCRIPTION): gives a program or DLL of the
# win32 build a version resource (VERSIONINFO) with the project's version as
# its file and product version and DESCRIPTION as its file description.
# Natively it does nothing.
set(VELKOR_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(velkor_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VELKOR_RC_FILETYPE VFT_APP)
  else()
    set(VELKOR_RC_FILETYPE VFT_DLL)
  endif()
  set(VELKOR_RC_VERSION "${velkor_VERSION_MAJOR},${velkor_VERSION_MINOR},${velkor_VERSION_PATCH},0")
  set(VELKOR_RC_DESCRIPTION "${description}")
  set(VELKOR_RC_TARGET ${target})
  set(rc ${PROJECT_BINARY_DIR}/${target}-version.rc)
  configure_file(${VELKOR_VERSION_RC_TEMPLATE} ${rc}.in @ONLY)
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  target_sources(${target} PRIVATE ${rc})
endfunction()
