# The robustness tests of lirra-cli: hostile site names, kill -9 in the middle
# of a write, a read-only program folder. They run the real executable as a
# child process.
include_guard(GLOBAL)

lirra_add_test(NAME cli_robustness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_robustness.cpp LIBS Qt6::Sql)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_robustness_tests lirra-cli)

# The crash-test build of lirra-cli: the same program, plus LIRRA_CRASH_AT,
# which kills it (SIGKILL) at a named point in the middle of a write. Built
# for the tests only; the shipped lirra-cli never reads the variable.
add_executable(lirra-cli-crashtest ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/ShippedData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/CrashPointsFromEnv.h ${CMAKE_CURRENT_LIST_DIR}/tests/CrashPointsFromEnv.cpp)
target_compile_definitions(lirra-cli-crashtest PRIVATE LIRRA_CRASH_POINTS)
target_link_libraries(lirra-cli-crashtest PRIVATE lirra_cli_core lirra_cli_refdata lirra_cli_signal lirra_cli_phonology
  lirra_cli_plot lirra_cli_analysis lirra_cli_recording lirra_refdata)
set_target_properties(lirra-cli-crashtest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CRASH_CLI_PATH="$<TARGET_FILE:lirra-cli-crashtest>")
add_dependencies(cli_robustness_tests lirra-cli-crashtest)
