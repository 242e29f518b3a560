# lirra_cli_documents: the document commands of lirra-cli (describe: the
# phonological description of sites as .docx). Included by the command-line
# companion's CMakeLists; linked into lirra-cli.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/output.cmake)

add_library(lirra_cli_documents STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DocumentCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/DocumentCommands.cpp
)
target_include_directories(lirra_cli_documents PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(lirra_cli_documents PUBLIC lirra_cli_output lirra_cli_core lirra_site_documents Qt6::Core)

lirra_add_test(NAME cli_documents_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_document_commands.cpp
  LIBS lirra_docx Qt6::Sql)
target_compile_definitions(cli_documents_tests PRIVATE LIRRA_CLI_PATH="$<TARGET_FILE:lirra-cli>")
add_dependencies(cli_documents_tests lirra-cli)
