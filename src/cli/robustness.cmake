# The robustness tests of lirra-cli: hostile site names, kill -9 in the middle
# of a write, a read-only program folder. They run the real executable as a
# child process.
include_guard(GLOBAL)

lirra_add_test(NAME cli_robustness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_robustness.cpp LIBS Qt6::Sql)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_robustness_tests lirra-cli)
