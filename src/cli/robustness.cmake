# The robustness tests of lirra-cli. They run the real executable as a child
# process, since a blocked open, a replaced device or a kill in the middle of a
# write only shows from outside. Included from src/cli/CMakeLists.txt after
# lirra-cli is defined.
include_guard(GLOBAL)

# Hostile files: device and FIFO targets, failed writes, empty and absurd WAV
# files, FIFO inputs, awkward paths.
lirra_add_test(NAME cli_hostile_files_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_hostile_files.cpp
  LIBS Qt6::Core)
target_include_directories(cli_hostile_files_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../signal/core/tests)
target_compile_definitions(cli_hostile_files_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_hostile_files_tests lirra-cli)

# Hostile site names, kill -9 in the middle of a write, a read-only program folder.
lirra_add_test(NAME cli_robustness_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_robustness.cpp LIBS Qt6::Sql)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_robustness_tests lirra-cli)

# The crash-test build of lirra-cli: the same program, plus LIRRA_CRASH_AT,
# which kills it (SIGKILL) at a named point in the middle of a write. Built
# for the tests only; the shipped lirra-cli never reads the variable.
add_executable(lirra-cli-crashtest ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/ShippedData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/CrashPointsFromEnv.h ${CMAKE_CURRENT_LIST_DIR}/tests/CrashPointsFromEnv.cpp)
target_compile_definitions(lirra-cli-crashtest PRIVATE LIRRA_CRASH_POINTS)
target_link_libraries(lirra-cli-crashtest PRIVATE ${LIRRA_CLI_COMMAND_LIBS})
set_target_properties(lirra-cli-crashtest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(cli_robustness_tests PRIVATE LIRRA_CRASH_CLI_PATH="$<TARGET_FILE:lirra-cli-crashtest>")
add_dependencies(cli_robustness_tests lirra-cli-crashtest)
