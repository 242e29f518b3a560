# lirra_cli_phonology: the transcription-analysis commands of lirra-cli
# (split, segment-text, segment). Included by the command-line companion's
# CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_phonology STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PhonologyCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/PhonologyCommands.cpp
)
target_include_directories(lirra_cli_phonology PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_phonology PUBLIC lirra_cli_output lirra_phonology Qt6::Core)

lirra_add_test(NAME cli_phonology_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_phonology_commands.cpp
  LIBS lirra_cli_phonology lirra_store)
