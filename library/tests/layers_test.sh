#!/usr/bin/env bash
# The library's layers, from the bottom up:
#   1 state/                           the session's state, which everything shares
#   2 blitters/, device_input/, link/  pixels, the devices' tables, the server link
#   3 input/                           the game's input, from the window, the server and devices
#   4 timing/                          frame pacing, which plays key definitions
#   5 window/                          the window and the display thread, which use all of them
# A folder includes only folders of a lower layer. Tests may drive a whole session and are left
# out. Usage: layers_test.sh LIBRARY_SOURCE
set -euo pipefail
cd "$1"
declare -A layer=([state]=1 [blitters]=2 [device_input]=2 [link]=2 [input]=3 [timing]=4 [window]=5)
failed=0
for folder in "${!layer[@]}"; do
    # Every library folder on this folder's layer or above, other than itself.
    forbidden=()
    for other in "${!layer[@]}"; do
        if [[ $other != "$folder" && ${layer[$other]} -ge ${layer[$folder]} ]]; then
            forbidden+=("$other")
        fi
    done
    pattern=$(IFS='|'; echo "${forbidden[*]}")
    found=$(find "$folder" -path '*/tests' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
                -print | xargs grep -n -E "^#include \"($pattern)/" || true)
    if [[ -n $found ]]; then
        echo "$found"
        echo "  $folder/ (layer ${layer[$folder]}) may include only folders of a lower layer"
        failed=1
    fi
done
# A folder of the library that the table does not place.
for dir in */; do
    dir=${dir%/}
    case $dir in include | resources | tests) continue ;; esac
    if [[ -z ${layer[$dir]+set} ]]; then
        echo "library/$dir/ has no layer in layers_test.sh"
        failed=1
    fi
done
exit "$failed"
