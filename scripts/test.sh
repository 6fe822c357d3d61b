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
    ctest --test-dir "$root/$folder" --output-on-failure -j "$jobs" ${CTEST_ARGS:-} | tail -n 3
}

echo "== normal build"
run build
echo "== ASan+UBSan build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run build-asan -DZENTRAVO_SANITIZE=address,undefined
if [[ "${TSAN:-0}" == 1 ]]; then
    echo "== TSan build"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        run build-tsan -DZENTRAVO_SANITIZE=thread
fi
