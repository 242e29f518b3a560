# lirra_cli_output: how every command of lirra-cli prints its results and
# errors (one-line JSON, the message on stderr, the exit codes) and reads its
# option values (numbers in the C locale). Included by
# the command-line companion's CMakeLists and by each command file's cmake.
include_guard(GLOBAL)

add_library(lirra_cli_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CliOutput.h
  ${CMAKE_CURRENT_LIST_DIR}/CliOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CliArgs.h
  ${CMAKE_CURRENT_LIST_DIR}/CliArgs.cpp)
target_include_directories(lirra_cli_output PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_output PUBLIC Qt6::Core Qt6::Sql)
