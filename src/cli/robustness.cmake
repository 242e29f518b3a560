# The hostile-input probes of lirra-cli kept as tests: device and FIFO targets,
# failed writes, empty and absurd WAV files, FIFO inputs, awkward paths. They
# run the real executable, since a blocked open or a replaced device only shows
# from outside. Included from src/cli/CMakeLists.txt.
include_guard(GLOBAL)

lirra_add_test(NAME cli_robustness_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_robustness.cpp
  LIBS Qt6::Core)
target_include_directories(cli_robustness_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../signal/core/tests)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_robustness_tests lirra-cli)
