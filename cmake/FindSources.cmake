# velkor_find_sources(VAR WHAT MARKER ADVICE FOLDER...): the source tree of a
# library that the win32 build compiles itself, found in $ENV{VAR} or the
# first FOLDER holding MARKER and kept in the cache variable VAR; when there
# is none, configuring stops with ADVICE on how to get it.
function(velkor_find_sources var what marker advice)
  find_path(${var} NAMES ${marker} PATHS ENV ${var} ${ARGN} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "${what}'s source tree, compiled for the win32 build")
  if(NOT ${var} OR NOT EXISTS ${${var}}/CMakeLists.txt)
    message(FATAL_ERROR "${what}'s sources were not found: ${advice}, or set ${var} to their folder.")
  endif()
endfunction()
