# lirra_cli_analysis: the lirra-cli commands of the speech analyses (f0,
# readout), with no window system: the spectrogram's picture is drawn by
# lirra_cli_plot. Included from the top-level CMakeLists; lirra-cli links it.
add_library(lirra_cli_analysis STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AnalysisCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/AnalysisCommands.cpp
)
target_include_directories(lirra_cli_analysis PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_analysis PUBLIC lirra_cli_output lirra_signal_analysis lirra_signal_core lirra_signal_views Qt6::Core)
# The formant commands (formants, readout --kind formants|formant-stats).
target_sources(lirra_cli_analysis PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FormantCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/FormantCommands.cpp
)
