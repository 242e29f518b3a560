# lirra_cli_correction: the correction commands of lirra-cli (correct,
# correct-entry, undo) and the export of the sound-system tables
# (export-phonology). Included by the command-line companion's CMakeLists;
# linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_correction STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CorrectionCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/CorrectionCommands.cpp
)
target_include_directories(lirra_cli_correction PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_correction PUBLIC lirra_cli_output lirra_phonology lirra_phonology_export lirra_store Qt6::Core)

lirra_add_test(NAME cli_correction_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_correction_commands.cpp
  LIBS lirra_cli_correction lirra_store lirra_workbook)
# The kill test runs the real executable.
target_compile_definitions(cli_correction_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_correction_tests lirra-cli)
