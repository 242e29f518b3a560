# lirra_cli_recording: the recording commands of lirra-cli (check-recordings).
# Included by the command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_recording STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RecordingCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/RecordingCommands.cpp
)
target_include_directories(lirra_cli_recording PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_recording PUBLIC lirra_cli_output lirra_recording_settings Qt6::Core)

lirra_add_test(NAME cli_recording_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_recording_commands.cpp
  LIBS lirra_cli_recording lirra_sites)
