#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a normal build (build/) and an ASan+UBSan build
# (build-asan/); then each fuzzer for a bounded time in a clang build (build-fuzz/), and the
# threaded and cross-process tests in a TSan build (build-tsan/, only the programs they need).
# The builds run one after another, each with every core. TSAN=0 or FUZZ=0 leaves one out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export PLATFORM_DISPLAY=none
jobs=$(nproc)

run() {
    local folder=$1
    shift
    "$root/scripts/build.sh" "$folder" "$@"
    # The whole run goes to a log; the summary is shown, and a failing test's own output too.
    local log="$root/$folder/ctest.log"
    if ctest --test-dir "$root/$folder" --output-on-failure --timeout 300 -j "$jobs" ${CTEST_ARGS:-} \
        >"$log" 2>&1; then
        tail -n 3 "$log"
    else
        grep -E -A 200 "^[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*" "$log" | head -n 400
        tail -n 12 "$log"
        echo "(the whole run: $log)"
        return 1
    fi
}

echo "== normal build"
run build
echo "== ASan+UBSan build"
# The long load runs (label "load") run once, in the normal build above.
CTEST_ARGS="${CTEST_ARGS:-} -LE load" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run build-asan -DZENTRAVO_SANITIZE=address,undefined
echo "== the sample command (README) in a window under Xvfb"
DISPLAY= PLATFORM_DISPLAY= bash "$root/scripts/check-sample.sh"
if [[ "${FUZZ:-1}" == 1 ]]; then
    echo "== fuzzers (clang, libFuzzer), each for a bounded time"
    BUILD_TARGETS=fuzzers CTEST_ARGS="-L fuzz" \
        run build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DZENTRAVO_SANITIZE=address,undefined -DZENTRAVO_FUZZ=ON
fi
if [[ "${TSAN:-1}" == 1 ]]; then
    echo "== TSan build of the threaded and cross-process tests"
    # Test names; each is the name of its program, except the second runs of two programs
    # (session_window_test_direct, session_palette_test_direct), which the pattern takes with
    # them. The sessions may start the server, so it is built too, and the client process that
    # the recovery runs kill. brisvel_e2e_test runs the C sample, a game whose palette changes
    # every frame while it switches, captures and closes from the library's threads.
    threaded=(platform_dos_test message_queue_test mgl_session_test timer_thread_test
        frame_pacing_test kavrith_link_test kavrith_input_test link_session_test
        link_recovery_test link_game_test session_window_test session_no_window_test
        session_palette_test dive_palette_test brisvel_e2e_test)
    pattern="^($(IFS='|'; echo "${threaded[*]}"))(_direct)?\$"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt" \
        BUILD_TARGETS="${threaded[*]} kavrith kavrith_test_client" CTEST_ARGS="-R $pattern" \
        run build-tsan -DZENTRAVO_SANITIZE=thread
fi
