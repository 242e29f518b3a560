# lirra_cli_query: the search command of lirra-cli. Included by the
# command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_query STATIC
  ${CMAKE_CURRENT_LIST_DIR}/QueryCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/QueryCommands.cpp
)
target_include_directories(lirra_cli_query PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_query PUBLIC lirra_cli_output lirra_query Qt6::Core)

lirra_add_test(NAME cli_query_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_query_commands.cpp
  LIBS lirra_cli_query lirra_sites lirra_phonology)
