# lirra_cli_refdata: the lirra-cli commands of the reference data (`mc`).
# Included from the cli folder's CMakeLists; guarded so that including it
# twice is harmless.
include_guard(GLOBAL)

add_library(lirra_cli_refdata STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RefdataCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/RefdataCommands.cpp)
target_include_directories(lirra_cli_refdata PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_refdata PUBLIC lirra_refdata Qt6::Core)

lirra_add_test(NAME cli_refdata_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_refdata_commands.cpp
  LIBS lirra_cli_refdata)
