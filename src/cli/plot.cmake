# lirra_cli_plot: the lirra-cli commands that draw signals into pictures
# (plot, spectrogram), reached through dispatchPlotCommand() in
# PlotCommands.h; the only command library that links Qt Gui. Included
# from src/cli/CMakeLists.txt; the guard lets it be included once.
include_guard(GLOBAL)

add_library(lirra_cli_plot STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlotCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/PlotCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpectrogramCommand.h
  ${CMAKE_CURRENT_LIST_DIR}/SpectrogramCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngFile.h
  ${CMAKE_CURRENT_LIST_DIR}/PngFile.cpp)
target_include_directories(lirra_cli_plot PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_plot PUBLIC lirra_cli_output Qt6::Core Qt6::Gui lirra_signal_wavedraw lirra_signal_views lirra_signal_analysis)
set_target_properties(lirra_cli_plot PROPERTIES AUTOMOC OFF)

lirra_add_test(NAME cli_plot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_plot_commands.cpp
  LIBS lirra_cli_plot)
target_include_directories(cli_plot_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../signal/core/tests)
