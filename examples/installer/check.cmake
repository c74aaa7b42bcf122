# Builds the installer example with makensis and runs it and its uninstaller
# silently under Wine, then checks with velkor.exe what each left in the
# catalogue: everything after the install, nothing after the uninstall; a
# second install that fails on the installed conduit, and one that fails on
# a notifier registered before, each leave the catalogue as they found it.
#
#   cmake -DMAKENSIS=makensis -DSCRIPT=example.nsi -DVELKOR_DLL=VELKOR.dll
#         -DTOOL=velkor.exe -DWINE_RUN=scripts/wine-run.sh -DWORK_DIR=SCRATCH
#         -P check.cmake
cmake_minimum_required(VERSION 3.20)
foreach(var MAKENSIS SCRIPT VELKOR_DLL TOOL WINE_RUN WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(setup ${WORK_DIR}/velkor-example-setup.exe)
set(install_dir ${WORK_DIR}/installed)
# Wine's drive Z: is the Linux root.
string(REPLACE "/" "\\" win_dir "Z:${install_dir}")

# Runs a program under Wine; sets <prefix>_result, _out and _err.
function(wine prefix)
  execute_process(COMMAND ${WINE_RUN} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_result "${result}" PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

# velkor.exe --json ARGS, which must succeed; its output in <var>.
function(tool_json var)
  wine(tool ${TOOL} --json ${ARGN})
  if(NOT tool_result EQUAL 0)
    message(FATAL_ERROR "velkor ${ARGN}: ${tool_result}\n${tool_err}")
  endif()
  set(${var} "${tool_out}" PARENT_SCOPE)
endfunction()

# The data of a value in a JSON object of values, whether shown bare or
# as {"type": ..., "data": ...}.
function(value_data var json name)
  string(JSON type ERROR_VARIABLE missing TYPE "${json}" values ${name})
  if(missing)
    message(FATAL_ERROR "no value ${name} in\n${json}")
  endif()
  if(type STREQUAL "OBJECT")
    string(JSON data GET "${json}" values ${name} data)
  else()
    string(JSON data GET "${json}" values ${name})
  endif()
  set(${var} "${data}" PARENT_SCOPE)
endfunction()

function(expect_values json)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name expected)
    value_data(actual "${json}" ${name})
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "value ${name}: \"${actual}\", expected \"${expected}\"")
    endif()
  endwhile()
endfunction()

# The module texts of the notifier list.
function(notifier_modules var)
  tool_json(list notifier list)
  string(JSON count LENGTH "${list}")
  set(modules)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON module GET "${list}" ${i} module)
      list(APPEND modules "${module}")
    endforeach()
  endif()
  set(${var} "${modules}" PARENT_SCOPE)
endfunction()

function(expect_list_length what expected)
  tool_json(list ${what} list)
  string(JSON count LENGTH "${list}")
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${what} list: ${count} entries, expected ${expected}\n${list}")
  endif()
endfunction()

# NSIS takes /D= and _?= unquoted as the rest of the command line, and Wine
# quotes an argument with a space, so a path with spaces goes as one
# argument per word.
function(directory_words var option)
  string(REPLACE " " ";" words "${option}${win_dir}")
  set(${var} "${words}" PARENT_SCOPE)
endfunction()

# The installer, silent, into the scratch folder.
function(run_setup prefix)
  directory_words(words /D=)
  wine(${prefix} ${setup} /S ${words})
  set(${prefix}_result "${${prefix}_result}" PARENT_SCOPE)
  set(${prefix}_err "${${prefix}_err}" PARENT_SCOPE)
endfunction()

function(expect_failed_setup code name)
  run_setup(setup)
  if(NOT setup_result EQUAL 2)
    message(FATAL_ERROR "a failing installer exited with ${setup_result}, expected 2")
  endif()
  if(NOT setup_err MATCHES "${code} \\(${name}\\)")
    message(FATAL_ERROR "the installer's message does not name ${code} (${name}):\n${setup_err}")
  endif()
endfunction()

function(expect_installed)
  tool_json(conduit conduit show VkEx)
  string(JSON kind GET "${conduit}" kind)
  if(NOT kind STREQUAL "component")
    message(FATAL_ERROR "conduit VkEx of kind ${kind}")
  endif()
  expect_values("${conduit}" Creator 1449870712 Conduit "${win_dir}\\exconduit.dll" Name Example
                Directory Example File0 example.dat Remote0 ExampleDB Information "An example conduit" Priority 2
                Version 1)
  tool_json(install install-conduit show VkEx)
  expect_values("${install}" CreatorID 1449870712 Name "Example files" Module "${win_dir}\\exinstall.dll"
                Directory Example Extensions exa Mask 1 Prerequisites 0)
  notifier_modules(modules)
  if(NOT modules STREQUAL "${win_dir}\\exnotify.dll")
    message(FATAL_ERROR "notifiers: ${modules}")
  endif()
endfunction()

function(expect_empty)
  foreach(what conduit install-conduit notifier)
    expect_list_length(${what} 0)
  endforeach()
endfunction()

execute_process(COMMAND ${MAKENSIS} -V2 -WX -DVELKOR_DLL=${VELKOR_DLL} -DOUTFILE=${setup} ${SCRIPT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis: ${result}")
endif()

# Under Wine the registry is the prefix's, shared with the tests before.
wine(reg reg delete "HKCU\\Software\\Norvale\\Orvik Desktop" /f)

run_setup(setup)
if(NOT setup_result EQUAL 0)
  message(FATAL_ERROR "installer: ${setup_result}\n${setup_err}")
endif()
expect_installed()

# Installed once already: the second run stops at the conduit and leaves the
# first installation's entries as they were.
expect_failed_setup(-1005 ERR_CREATOR_ALREADY_INSTALLED)
expect_installed()

# The uninstaller in place (_?=), so that Wine waits for it.
directory_words(words _?=)
wine(uninstall ${install_dir}/uninstall.exe /S ${words})
if(NOT uninstall_result EQUAL 0)
  message(FATAL_ERROR "uninstaller: ${uninstall_result}\n${uninstall_err}")
endif()
expect_empty()

# A notifier of the same module registered before: the install stops there
# and takes back the conduit it had installed.
tool_json(ignored notifier add "${win_dir}\\exnotify.dll")
expect_failed_setup(-1019 ERR_NOTIFIER_ALREADY_REGISTERED)
expect_list_length(conduit 0)
expect_list_length(install-conduit 0)
notifier_modules(modules)
if(NOT modules STREQUAL "${win_dir}\\exnotify.dll")
  message(FATAL_ERROR "notifiers after a failed install: ${modules}")
endif()
wine(reg reg delete "HKCU\\Software\\Norvale\\Orvik Desktop" /f)
