# The velkor command's man page, made from the program's own help at build
# time by help2man (cmake/tool-docs.sh): natively also its bash completion,
# for Windows also the page as plain text, which the ZIP carries. The Windows
# program runs under the build's emulator (Wine).
find_program(VELKOR_HELP2MAN help2man)
find_program(VELKOR_GROFF groff)
# Without them (a machine set up for the native build alone) the command is
# built without its page; the packages and the test command need it.
if(NOT VELKOR_HELP2MAN OR NOT VELKOR_GROFF)
  if(VELKOR_REQUIRE_TOOL_DOCS)
    message(FATAL_ERROR "the velkor man page needs help2man and groff (groff-base): scripts/install-deps.sh test")
  endif()
  message(STATUS "help2man or groff missing: velkor is built without its man page (scripts/install-deps.sh test)")
  return()
endif()

set(VELKOR_TOOL_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(docs_outputs ${VELKOR_TOOL_DOCS_DIR}/velkor.1)
set(docs_options)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND docs_options --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --wine-prefix ${CMAKE_BINARY_DIR}/wineprefix)
endif()
if(WIN32)
  list(APPEND docs_options --text)
  list(APPEND docs_outputs ${VELKOR_TOOL_DOCS_DIR}/velkor.1.txt)
else()
  list(APPEND docs_options --completion ${PROJECT_SOURCE_DIR}/cmake/velkor-completion.bash.in)
  list(APPEND docs_outputs ${VELKOR_TOOL_DOCS_DIR}/velkor.bash)
endif()
add_custom_command(
  OUTPUT ${docs_outputs}
  COMMAND ${CMAKE_COMMAND} -E env VELKOR_BUILD_DIR=${CMAKE_BINARY_DIR}
          ${PROJECT_SOURCE_DIR}/cmake/tool-docs.sh --tool $<TARGET_FILE:velkor_tool> --version ${PROJECT_VERSION}
          --out ${VELKOR_TOOL_DOCS_DIR} --include ${PROJECT_SOURCE_DIR}/cmake/velkor.h2m ${docs_options}
  DEPENDS velkor_tool ${PROJECT_SOURCE_DIR}/cmake/tool-docs.sh ${PROJECT_SOURCE_DIR}/cmake/velkor.h2m
          ${PROJECT_SOURCE_DIR}/cmake/velkor-completion.bash.in
  COMMENT "Man page of velkor"
  VERBATIM)
add_custom_target(velkor_tool_docs ALL DEPENDS ${docs_outputs})

if(WIN32)
  install(FILES ${VELKOR_TOOL_DOCS_DIR}/velkor.1.txt DESTINATION . COMPONENT tool)
else()
  install(FILES ${VELKOR_TOOL_DOCS_DIR}/velkor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${VELKOR_TOOL_DOCS_DIR}/velkor.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME velkor COMPONENT tool)
endif()

# The man page and completion against the program's own command table.
if(VELKOR_TESTS)
  add_test(NAME ToolDocs.ManPageAndCompletion
           COMMAND ${PROJECT_SOURCE_DIR}/tests/tool_docs_test.sh ${VELKOR_TOOL_DOCS_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velkor_tool>)
  set_tests_properties(ToolDocs.ManPageAndCompletion PROPERTIES ENVIRONMENT VELKOR_BUILD_DIR=${CMAKE_BINARY_DIR})
  if(WIN32)
    # Under Wine, on the run's one server, as the suite's other tests.
    set_tests_properties(ToolDocs.ManPageAndCompletion PROPERTIES RUN_SERIAL TRUE FIXTURES_REQUIRED wine_server)
  endif()
endif()
