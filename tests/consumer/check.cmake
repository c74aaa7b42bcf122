# Builds the consumer of this folder against an installed VELKOR and runs
# both its programs (see CMakeLists.txt beside this file).
#
#   cmake -DPREFIX=TREE -DWORK_DIR=SCRATCH [-DINSTALL_FROM=BUILD_TREE]
#         [-DTOOLCHAIN_FILE=FILE] [-DEMULATOR=PROGRAM] [-DEXPECTED_VERSION=X.Y.Z]
#         -P check.cmake
#
# TREE is what the consumer builds against: an unpacked package, or, with
# INSTALL_FROM, a fresh `cmake --install` of that build tree. SCRATCH is
# made anew; natively the programs keep their registry in it. A cross build
# names its toolchain file, and the program (Wine) that runs its programs.
cmake_minimum_required(VERSION 3.21)
foreach(var PREFIX WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${result}")
  endif()
endfunction()

if(INSTALL_FROM)
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${PREFIX})
endif()

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
set(options -DCMAKE_PREFIX_PATH=${PREFIX})
set(suffix "")
if(TOOLCHAIN_FILE)
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  set(suffix .exe)
endif()
if(EXPECTED_VERSION)
  list(APPEND options -DVELKOR_EXPECTED_VERSION=${EXPECTED_VERSION})
endif()
# velkor.pc is in lib/pkgconfig, or in the multiarch folder below lib.
file(GLOB pc_dirs LIST_DIRECTORIES true ${PREFIX}/lib/pkgconfig ${PREFIX}/lib/*/pkgconfig)
string(REPLACE ";" ":" pc_path "${pc_dirs}")
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_path}
    ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G Ninja ${options})
run(${CMAKE_COMMAND} --build ${build})
# Under Wine the registry is the prefix's, shared with the tests before:
# each program starts from an empty desktop root, as natively.
foreach(program velkor_consumer velkor_consumer_flags)
  if(EMULATOR)
    execute_process(COMMAND ${EMULATOR} reg delete "HKCU\\Software\\Norvale\\Orvik Desktop" /f OUTPUT_QUIET
                    ERROR_QUIET)
  endif()
  run(${CMAKE_COMMAND} -E env VELKOR_REGISTRY=${WORK_DIR}/registry.db ${EMULATOR} ${build}/${program}${suffix})
endforeach()
