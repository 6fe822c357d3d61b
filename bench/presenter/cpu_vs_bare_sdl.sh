#!/usr/bin/env bash
# The sample in its host window beside a bare SDL2 loop, both at 30 frames per second on a
# 1024x768 screen, under a private Xvfb: the process CPU of each over SECONDS (default 10),
# measured one after the other in this run, and their ratio. The sample also runs without a
# display, which shows what the library's own frame loop and blits take apart from the
# presenter; the figure is the presenter's part against the bare loop. The X server's CPU over
# the same time is shown beside each (what a program sends it, the server copies).
# It runs twice: with the renderer SDL picks, and with SDL's software renderer as a host without
# GL has it. Where the host has GL, SDL would show a software renderer's window surface through
# a GL texture of its own (a second render of each frame); SDL_FRAMEBUFFER_ACCELERATION=0 keeps
# both programs off that road in the software run, as on a host without GL.
# Usage: bench/presenter/cpu_vs_bare_sdl.sh [BUILD_FOLDER] [SECONDS]
# SDL_RENDER_DRIVER set by the caller gives one run with that renderer instead.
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

source "$root/bench/private_xvfb.sh"
start_private_xvfb
ticks=$(getconf CLK_TCK)

# User plus system CPU ticks of a whole process (every thread), from /proc/PID/stat.
process_ticks() {
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
# CPU seconds that the process uses over the measuring time, after a second to settle; the X
# server's over the same time goes to $work/server.
measure() {
    sleep 1
    local before after xBefore xAfter
    before=$(process_ticks "$1")
    xBefore=$(process_ticks "$xvfb")
    sleep "$seconds"
    after=$(process_ticks "$1")
    xAfter=$(process_ticks "$xvfb")
    awk -v t="$((xAfter - xBefore))" -v hz="$ticks" 'BEGIN { printf "%.3f", t / hz }' >"$work/server"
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
# One run with the renderer in SDL_RENDER_DRIVER (SDL's pick when unset), titled $1.
run_once() {
    measure_sample sdl
    local sample_cpu=$measured sample_server
    sample_server=$(cat "$work/server")
    measure_sample none
    local headless_cpu=$measured headless_server
    headless_server=$(cat "$work/server")

    # The bare loop, on the same server.
    "$bin/bench_bare_sdl_stream" 1024x768 30 >"$work/bare.log" 2>&1 &
    bare=$!
    for _ in $(seq 100); do grep -q '^ready' "$work/bare.log" && break; sleep 0.1; done
    grep -q '^ready' "$work/bare.log" || { echo "the bare loop did not start" >&2; cat "$work/bare.log" >&2; exit 1; }
    local bare_cpu bare_server
    bare_cpu=$(measure "$bare")
    bare_server=$(cat "$work/server")
    kill "$bare" 2>/dev/null || true
    wait "$bare" 2>/dev/null || true
    bare=""

    awk -v s="$sample_cpu" -v h="$headless_cpu" -v b="$bare_cpu" -v xs="$sample_server" \
        -v xh="$headless_server" -v xb="$bare_server" -v t="$seconds" -v title="$1" \
        -v r="$(head -n1 "$work/bare.log")" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
        printf "%s: over %d s at 30 fps, 1024x768 (bare loop: %s; load average %s)\n", title, t, r, load
        printf "    sample (tindrel + presenter): %.2f s CPU = %4.1f%% of a core   (X server %.2f s)\n", s, 100 * s / t, xs
        printf "    sample without a display:     %.2f s CPU = %4.1f%% of a core   (X server %.2f s: the library alone)\n", h, 100 * h / t, xh
        printf "    bare SDL2 loop:               %.2f s CPU = %4.1f%% of a core   (X server %.2f s)\n", b, 100 * b / t, xb
        printf "    ratio sample / bare: %.2f\n", (b > 0 ? s / b : 0)
        part = b > 0 ? (s - h) / b : 0
        printf "    presenter part (sample - without a display) / bare: %.2f (target: at most 1.10): %s\n", part, part <= 1.10 ? "met" : "NOT met"
    }'
}

if [[ -n "${SDL_RENDER_DRIVER:-}" ]]; then
    run_once "renderer $SDL_RENDER_DRIVER"
else
    run_once "the renderer SDL picks"
    echo
    export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
    run_once "software renderer, as on a host without GL"
fi
