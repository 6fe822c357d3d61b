#!/usr/bin/env bash
# The library's layers: state/ at the bottom includes no other folder of the library; the
# modules above it (blitters, timing, input, device_input, link) never include window/, the top.
# Their tests may drive a whole session and are left out. Usage: layers_test.sh LIBRARY_SOURCE
set -euo pipefail
cd "$1"
sources() { find "$@" -path '*/tests' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print; }
failed=0
# Prints the include lines of the files that name one of the forbidden folders.
check() {
    local forbidden=$1
    shift
    local found
    found=$(sources "$@" | xargs grep -n -E "^#include \"($forbidden)/" || true)
    if [[ -n $found ]]; then
        echo "$found"
        failed=1
    fi
}
check 'window|blitters|timing|input|device_input|link' state
check window blitters timing input device_input link
if [[ $failed -ne 0 ]]; then
    echo "these includes reach a layer above their own (state/ < blitters, timing, input, device_input, link < window/)"
    exit 1
fi
