# lirra_cli_survey_table: lirra-cli survey-table, the filled-in survey table
# documents. Included by the command-line companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_survey_table STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SurveyTableCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/SurveyTableCommands.cpp
)
target_include_directories(lirra_cli_survey_table PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_survey_table PUBLIC lirra_cli_output lirra_cli_core lirra_site_documents Qt6::Core)

lirra_add_test(NAME cli_survey_table_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_survey_table_cli.cpp
  LIBS lirra_site_documents lirra_phonology)
target_compile_definitions(cli_survey_table_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_survey_table_tests lirra-cli)
