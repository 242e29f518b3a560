# lirra_cli_signal: the lirra-cli commands on WAV files (wav-info, wav-cut),
# reached through dispatchSignalCommand() in SignalCommands.h. Included from
# src/cli/CMakeLists.txt; the guard lets it be included once whoever comes first.
include_guard(GLOBAL)

add_library(lirra_cli_signal STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SignalCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/SignalCommands.cpp)
target_include_directories(lirra_cli_signal PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_signal PUBLIC lirra_cli_output Qt6::Core lirra_signal_core)
set_target_properties(lirra_cli_signal PROPERTIES AUTOMOC OFF)

lirra_add_test(NAME cli_signal_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_signal_commands.cpp
  LIBS lirra_cli_signal)
target_include_directories(cli_signal_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../signal/core/tests)
