zentravo_test(window_input_test ${CMAKE_CURRENT_LIST_DIR}/window_input_test.cpp)
target_link_libraries(window_input_test PRIVATE zentravo)
target_include_directories(window_input_test PRIVATE ${PROJECT_SOURCE_DIR}/library)
