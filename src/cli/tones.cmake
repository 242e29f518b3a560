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
