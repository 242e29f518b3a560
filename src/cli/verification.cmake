# lirra_cli_verification: the verification commands of lirra-cli (inventory,
# element, mark, mark-all, set-mc, minimal-pairs). Included by the
# command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_verification STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VerificationCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/VerificationCommands.cpp
)
target_include_directories(lirra_cli_verification PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_verification PUBLIC lirra_cli_output lirra_phonology Qt6::Core)

lirra_add_test(NAME cli_verification_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_verification_commands.cpp
  LIBS lirra_cli_verification lirra_store)
