# The server input translation's test, included from library/input.
zentravo_test(server_input_test ${CMAKE_CURRENT_LIST_DIR}/server_input_test.cpp)
target_link_libraries(server_input_test PRIVATE zentravo_objects platform)
target_include_directories(server_input_test PRIVATE ${PROJECT_SOURCE_DIR}/library)
