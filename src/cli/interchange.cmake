# lirra_cli_interchange: lirra-cli's commands that time syllables and carry a
# survey out to Praat and CLDF and back. Included by the command-line
# companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_interchange STATIC
  ${CMAKE_CURRENT_LIST_DIR}/InterchangeCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/InterchangeCommands.cpp
)
target_include_directories(lirra_cli_interchange PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_interchange PUBLIC lirra_cli_output lirra_phonology lirra_store Qt6::Core)

lirra_add_test(NAME cli_interchange_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_interchange_commands.cpp
  LIBS lirra_phonology lirra_store lirra_signal_analysis)
target_include_directories(cli_interchange_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../signal/core/tests)
target_compile_definitions(cli_interchange_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_interchange_tests lirra-cli)
