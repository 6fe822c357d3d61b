zentravo_test(window_input_test ${CMAKE_CURRENT_LIST_DIR}/window_input_test.cpp)
# The library's own file is loaded too (its code runs from the objects), so that
# DosQueryModuleHandle finds the module that the dialog templates come from.
target_link_libraries(window_input_test PRIVATE zentravo_objects platform
                      -Wl,--no-as-needed zentravo -Wl,--as-needed)
target_include_directories(window_input_test PRIVATE ${PROJECT_SOURCE_DIR}/library)
