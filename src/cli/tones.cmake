# lirra_cli_tones: lirra-cli's `tones` command (measured tone values and their
# chart). Included by the command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/plot.cmake)

add_library(lirra_cli_tones STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ToneCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/ToneCommands.cpp
)
target_include_directories(lirra_cli_tones PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_tones PUBLIC lirra_cli_output lirra_cli_plot lirra_phonology lirra_phonology_chart lirra_store Qt6::Core Qt6::Gui)

lirra_add_test(NAME cli_tone_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_tone_commands.cpp
  LIBS lirra_phonology lirra_store Qt6::Gui)
target_include_directories(cli_tone_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../)
target_compile_definitions(cli_tone_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_tone_tests lirra-cli)
