#!/usr/bin/env bash
# The sample in its host window beside a bare SDL2 loop, both at 30 frames per second on a
# 1024x768 screen, under a private Xvfb: the process CPU of each over SECONDS (default 10),
# measured one after the other in this run, and their ratio. The sample also runs without a
# display, which shows what the library's own frame loop and blits take apart from the
# presenter.
# Usage: bench/presenter/cpu_vs_bare_sdl.sh [BUILD_FOLDER] [SECONDS]
# SDL picks its renderer as it would for a user; set SDL_RENDER_DRIVER to compare one (the
# setting reaches both programs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/${1:-build}/bin"
seconds=${2:-10}
for program in tindrel platformctl bench_bare_sdl_stream; do
    [[ -x "$bin/$program" ]] || { echo "missing $bin/$program: build it first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
sample=""
bare=""
# Ends what this script started, by process id.
cleanup() {
    for pid in $bare $sample $xvfb; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A server of our own on the first free display number (Xvfb writes it to the descriptor).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# Xvfb has no session bus; without an address SDL would try to start one.
export DBUS_SESSION_BUS_ADDRESS=disabled:
ticks=$(getconf CLK_TCK)

# User plus system CPU ticks of a whole process (every thread), from /proc/PID/stat.
process_ticks() {
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
# CPU seconds that the process uses over the measuring time, after a second to settle.
measure() {
    sleep 1
    local before after
    before=$(process_ticks "$1")
    sleep "$seconds"
    after=$(process_ticks "$1")
    awk -v t="$((after - before))" -v hz="$ticks" 'BEGIN { printf "%.3f", t / hz }'
}

# The sample's process CPU with PLATFORM_DISPLAY set to $1 (sdl: its frame window on the
# desktop, shown by the presenter in a host window; none: no presenter, the library's own frame
# loop and blits alone), each run on a machine of its own; the result goes to `measured`.
measure_sample() {
    export PLATFORM_MACHINE="bench-presenter-$1-$$" PLATFORM_DISPLAY=$1
    (cd "$work" && exec "$bin/tindrel") >"$work/sample.log" 2>&1 &
    sample=$!
    local shown=""
    for _ in $(seq 200); do
        if "$bin/platformctl" windows 2>/dev/null | grep -q 'Zentravo Library Test'; then
            shown=1
            break
        fi
        sleep 0.1
    done
    [[ -n "$shown" ]] || { echo "the sample's window did not appear" >&2; cat "$work/sample.log" >&2; exit 1; }
    measured=$(measure "$sample")
    "$bin/platformctl" key 1 >/dev/null 2>&1 || true  # Esc ends the sample
    for _ in $(seq 100); do kill -0 "$sample" 2>/dev/null || break; sleep 0.1; done
    kill "$sample" 2>/dev/null || true
    wait "$sample" 2>/dev/null || true
    sample=""
    unset PLATFORM_MACHINE PLATFORM_DISPLAY
}
measure_sample sdl
sample_cpu=$measured
measure_sample none
headless_cpu=$measured

# The bare loop, on the same server.
"$bin/bench_bare_sdl_stream" 1024x768 30 >"$work/bare.log" 2>&1 &
bare=$!
for _ in $(seq 100); do grep -q '^ready' "$work/bare.log" && break; sleep 0.1; done
grep -q '^ready' "$work/bare.log" || { echo "the bare loop did not start" >&2; cat "$work/bare.log" >&2; exit 1; }
bare_cpu=$(measure "$bare")
kill "$bare" 2>/dev/null || true
wait "$bare" 2>/dev/null || true
bare=""

awk -v s="$sample_cpu" -v h="$headless_cpu" -v b="$bare_cpu" -v t="$seconds" -v r="$(head -n1 "$work/bare.log")" 'BEGIN {
    printf "over %d s at 30 fps, 1024x768 (bare loop: %s)\n", t, r
    printf "sample (tindrel + presenter): %.2f s CPU = %.1f%% of a core\n", s, 100 * s / t
    printf "sample without a display:     %.2f s CPU = %.1f%% of a core (the library alone)\n", h, 100 * h / t
    printf "bare SDL2 loop:               %.2f s CPU = %.1f%% of a core\n", b, 100 * b / t
    printf "presenter part (sample - without a display) / bare: %.2f\n", (b > 0 ? (s - h) / b : 0)
    printf "ratio sample / bare: %.2f (target: at most 1.10)\n", (b > 0 ? s / b : 0)
}'
