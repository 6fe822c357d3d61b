#!/usr/bin/env bash
# The sample client's frame loop at 30 frames per second, headless, for SECONDS (default 10):
# CPU time per frame, and the share of it spent outside the client's own thread (the presents).
# Usage: bench/sample/frame_loop.sh [BUILD_FOLDER] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/${1:-build}/bin"
seconds=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PLATFORM_MACHINE="bench-sample-$$" PLATFORM_DISPLAY=none
ticks=$(getconf CLK_TCK)

(cd "$work" && exec "$bin/tindrel") &
pid=$!
for _ in $(seq 100); do
    "$bin/platformctl" windows 2>/dev/null | grep -q 'Zentravo Library Test' && break
    sleep 0.1
done

# CPU ticks (user + system) of each thread, by thread id.
thread_ticks() {
    for stat in /proc/"$pid"/task/*/stat; do
        awk '{ sub(/.*\) /, ""); print $12 + $13 }' "$stat"
    done
}
# Every thread but the client's: the display thread does the presents; the others (the
# machine's death monitor, the idle timer thread in DosSleep mode) sleep.
display_ticks() {
    local client
    client=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$pid"/task/"$pid"/stat)
    echo $(($(thread_ticks | awk "{ s += \$1 } END { print s }") - client))
}
total_before=$(thread_ticks | awk "{ s += \$1 } END { print s }")
display_before=$(display_ticks)
sleep "$seconds"
total_after=$(thread_ticks | awk "{ s += \$1 } END { print s }")
display_after=$(display_ticks)
"$bin/platformctl" key 1 >/dev/null 2>&1 || true
wait "$pid" || true

frames=$((seconds * 30))
total=$((total_after - total_before))
display=$((display_after - display_before))
awk -v t="$total" -v d="$display" -v f="$frames" -v hz="$ticks" 'BEGIN {
    printf "frames: %d\nCPU per frame: %.3f ms\nshare outside the client thread (presents on the display thread): %.0f%%\n",
        f, t * 1000.0 / hz / f, t ? d * 100.0 / t : 0
}'
