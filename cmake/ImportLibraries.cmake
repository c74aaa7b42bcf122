# Import libraries of VELKOR.dll for its callers: libvelkor.dll.a (MinGW) and
# VELKOR.lib (the MSVC linker), both made by dlltool from the export list.
#
# The export list names the functions undecorated, as the DLL exports them;
# a 32-bit caller's compiler references each __stdcall function as _Name@N,
# N being the bytes of its arguments. Each name's N is taken from an object
# compiled from the public header that references every exported function,
# so the import libraries resolve exactly what a caller of velkor.h asks for
# and import it by the name and ordinal of the export list. On 64-bit
# Windows there is one calling convention and no decoration: a caller's
# reference is the name itself, and the object only checks that the header
# declares every name of the list.
#
# velkor_import_libraries(TARGET DEF_FILE MSVC_LIBRARY): after each link of
# TARGET, its import library (the linker's own names the functions as the
# export list does) is made anew that way, and MSVC_LIBRARY beside it.
#
# Run with cmake -P, with NM, DLLTOOL, MACHINE (dlltool's: i386 or
# i386:x86-64), DEF_FILE, REFERENCES (the object), DLL_NAME, DECORATED_DEF
# and LIBRARIES (the import libraries to write). dlltool runs in a scratch
# folder of its own with a fixed temporary prefix, so that the libraries
# hold no path and no process number of the build.

function(velkor_export_names def_file out_var)
  file(STRINGS ${def_file} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+@[0-9]+")
  set(entries)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)" _ "${line}")
    list(APPEND entries "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  endforeach()
  set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  velkor_export_names(${DEF_FILE} entries)
  execute_process(COMMAND ${NM} --undefined-only ${REFERENCES} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  set(def "LIBRARY ${DLL_NAME}\nEXPORTS\n")
  foreach(entry IN LISTS entries)
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 ordinal)
    if(MACHINE STREQUAL "i386")
      if(NOT symbols MATCHES "[ \t]_${name}(@[0-9]+)\n")
        message(FATAL_ERROR "${name} of ${DEF_FILE} is not a __stdcall function of the public header")
      endif()
      string(APPEND def "    ${name}${CMAKE_MATCH_1} @${ordinal}\n")
    else()
      if(NOT symbols MATCHES "[ \t]${name}\n")
        message(FATAL_ERROR "${name} of ${DEF_FILE} is not a function of the public header")
      endif()
      string(APPEND def "    ${name} @${ordinal}\n")
    endif()
  endforeach()
  file(WRITE ${DECORATED_DEF} "${def}")
  get_filename_component(def_dir ${DECORATED_DEF} DIRECTORY)
  set(scratch ${def_dir}/dlltool-scratch)
  foreach(library IN LISTS LIBRARIES)
    file(REMOVE_RECURSE ${scratch})
    file(MAKE_DIRECTORY ${scratch})
    get_filename_component(def_name ${DECORATED_DEF} NAME)
    file(COPY ${DECORATED_DEF} DESTINATION ${scratch})
    execute_process(COMMAND ${DLLTOOL} --machine ${MACHINE} --kill-at --input-def ${def_name}
                            --dllname ${DLL_NAME} --temp-prefix velkor --output-lib imports.a
                    WORKING_DIRECTORY ${scratch} COMMAND_ERROR_IS_FATAL ANY)
    file(COPY_FILE ${scratch}/imports.a ${library})
  endforeach()
  file(REMOVE_RECURSE ${scratch})
  return()
endif()

function(velkor_import_libraries target def_file msvc_library)
  velkor_export_names(${def_file} entries)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  set(source "/* References to every exported function, as a caller makes them. */\n#include \"velkor.h\"\n\n")
  string(APPEND source "typedef void (*velkor_function)(void);\nvelkor_function velkor_references[] = {\n")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "=.*" "" name ${entry})
    string(APPEND source "    (velkor_function)${name},\n")
  endforeach()
  string(APPEND source "};\n")
  set(references_source ${CMAKE_CURRENT_BINARY_DIR}/${target}-references.c)
  file(CONFIGURE OUTPUT ${references_source} CONTENT "${source}" @ONLY)
  add_library(${target}_references OBJECT ${references_source})
  target_include_directories(${target}_references PRIVATE ${PROJECT_SOURCE_DIR}/include)
  add_dependencies(${target} ${target}_references)

  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "dlltool was not found: install the MinGW-w64 binutils (scripts/install-deps.sh test)")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DMACHINE=${VELKOR_DLLTOOL_MACHINE}
            -DDEF_FILE=${def_file}
            "-DREFERENCES=$<TARGET_OBJECTS:${target}_references>" -DDLL_NAME=$<TARGET_FILE_NAME:${target}>
            -DDECORATED_DEF=${CMAKE_CURRENT_BINARY_DIR}/${target}-imports.def
            "-DLIBRARIES=$<TARGET_LINKER_FILE:${target}>$<SEMICOLON>${msvc_library}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Import libraries of $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
