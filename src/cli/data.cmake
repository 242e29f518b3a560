# lirra_cli_data: the data-management commands of lirra-cli (export, old-sites,
# convert, vacuum). Included by the command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DataCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/DataCommands.cpp
)
target_include_directories(lirra_cli_data PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_data PUBLIC lirra_cli_output lirra_cli_core lirra_sites Qt6::Core)

lirra_add_test(NAME cli_data_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_data_commands.cpp LIBS lirra_sites)
target_compile_definitions(cli_data_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>"
  LIRRA_PYTHON="${LIRRA_DEBIAN_PYTHON}")
add_dependencies(cli_data_tests lirra-cli)
