#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a normal build (build/) and an ASan+UBSan build
# (build-asan/). With TSAN=1 the threaded tests also run in a TSan build (build-tsan/).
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
if [[ "${TSAN:-0}" == 1 ]]; then
    echo "== TSan build"
    CTEST_ARGS="${CTEST_ARGS:-} -LE load" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt" \
        run build-tsan -DZENTRAVO_SANITIZE=thread
fi
echo "== the sample command (README) in a window under Xvfb"
DISPLAY= PLATFORM_DISPLAY= bash "$root/scripts/check-sample.sh"
