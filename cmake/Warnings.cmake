# Warnings are errors on our own code (never on third-party headers).
function(zentravo_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A GoogleTest program registered with CTest; each test runs on a machine of its own.
function(zentravo_test name)
    add_executable(${name} ${ARGN})
    zentravo_warnings(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads test_support)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
