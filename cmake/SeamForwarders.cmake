# velkor_seam_forwarders(OUT INC...): writes OUT, the seam's forwarders
# (platform/seam.cpp includes it), one plain function for each row of the
# seam's lists INC (platform/*_calls.inc), so that a reader, "go to
# definition" and a debugger find each forwarder as written code. A row
#   VELKOR_SEAM(result, name, (parameters), (arguments), fault, count)
# becomes
#   result name(parameters) {
#     VELKOR_FAULT_fault
#     return VELKOR_COUNT_count(impl::name(arguments));
#   }
# (a count with arguments, KEY_OPENED(...), is applied to the call's result).
# The file is written again whenever a list changes: configuring depends on
# the lists.
function(velkor_seam_forwarders out)
  set(text "// Made by cmake/SeamForwarders.cmake from the seam's lists: do not edit.\n")
  set(rows 0)
  foreach(list IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(READ ${list} source)
    # Comment lines out, then one row a line.
    string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" source "${source}")
    string(REGEX REPLACE "\n[ \t]+" " " source "${source}")
    string(REPLACE "\n" ";" lines "${source}")
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${list})
    string(APPEND text "\n// ${shown}\n")
    foreach(line IN LISTS lines)
      if(line STREQUAL "")
        continue()
      endif()
      if(NOT line MATCHES "^VELKOR_SEAM\\(([^,]+), ([A-Za-z]+), (\\([^)]*\\)), (\\([^)]*\\)), ([A-Z_]+(\\([^)]*\\))?), ([A-Z_]+(\\([^)]*\\))?)\\)$")
        message(FATAL_ERROR "${shown}: not a seam row: ${line}")
      endif()
      set(result "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      set(parameters "${CMAKE_MATCH_3}")
      set(arguments "${CMAKE_MATCH_4}")
      set(fault "${CMAKE_MATCH_5}")
      set(count "${CMAKE_MATCH_7}")
      string(APPEND text "${result} ${name}${parameters} {\n"
                         "  VELKOR_FAULT_${fault}\n"
                         "  return VELKOR_COUNT_${count}(impl::${name}${arguments});\n"
                         "}\n")
      math(EXPR rows "${rows} + 1")
    endforeach()
  endforeach()
  if(rows EQUAL 0)
    message(FATAL_ERROR "the seam's lists hold no row")
  endif()
  # Written only when it changes, so that a configure rebuilds nothing else.
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
