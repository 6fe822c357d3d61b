# Fuzz targets (libFuzzer), built when the compiler is clang and the build is not a TSan one.
# The fuzz build instruments all code for coverage, so the fuzzers see into the libraries they
# link, and runs each fuzzer for a bounded time as a test labelled "fuzz":
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DZENTRAVO_SANITIZE=address,undefined -DZENTRAVO_FUZZ=ON
#   ninja -C build-fuzz fuzzers && ctest --test-dir build-fuzz -L fuzz
# A longer run of one of them: build-fuzz/bin/<fuzzer> -max_total_time=600 <its seed folder>.
option(ZENTRAVO_FUZZ "Instrument all code for the fuzzers' coverage" OFF)
set(ZENTRAVO_FUZZ_SECONDS 20 CACHE STRING "How long each fuzzer runs as a test")

set(ZENTRAVO_FUZZERS_BUILT OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT ZENTRAVO_SANITIZE MATCHES "thread")
    set(ZENTRAVO_FUZZERS_BUILT ON)
    add_custom_target(fuzzers)
    if(ZENTRAVO_FUZZ)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()

# zentravo_fuzzer(name SOURCES file... [LINK target...] [SEEDS folder] [DICT file]): a fuzzer
# and its bounded run, which starts from the seed folder and keeps what it finds in a corpus
# folder of the build.
function(zentravo_fuzzer name)
    if(NOT ZENTRAVO_FUZZERS_BUILT)
        return()
    endif()
    cmake_parse_arguments(FUZZ "" "SEEDS;DICT" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${FUZZ_SOURCES})
    zentravo_warnings(${name})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE test_support)
    if(FUZZ_LINK)
        target_link_libraries(${name} PRIVATE ${FUZZ_LINK})
    endif()
    add_dependencies(fuzzers ${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(args -max_total_time=${ZENTRAVO_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=20)
    if(FUZZ_DICT)
        list(APPEND args -dict=${FUZZ_DICT})
    endif()
    list(APPEND args ${corpus})
    if(FUZZ_SEEDS)
        list(APPEND args ${FUZZ_SEEDS})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${args} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    math(EXPR limit "${ZENTRAVO_FUZZ_SECONDS} * 4 + 120")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()
