#!/usr/bin/env bash
# Input to picture under a private Xvfb: bench_latency with the renderer SDL picks, then with
# SDL's software renderer (what a machine without GL gets: SDL_FRAMEBUFFER_ACCELERATION=0 keeps
# SDL from showing the software renderer's window surface through a GL texture of its own, for
# both programs). Extra arguments go to bench_latency
# (--presses N, --rounds R, --rhythm-seconds S, --only window|fullscreen).
# Usage: bench/latency/latency.sh [BUILD_FOLDER] [bench_latency options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/${1:-build}/bin"
shift || true
for program in bench_latency bench_latency_client bench_latency_bare kavrith; do
    [[ -x "$bin/$program" ]] || {
        echo "missing $bin/$program: build it first (it needs libxtst-dev and libxdamage-dev)" >&2
        exit 1
    }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/private_xvfb.sh"
start_private_xvfb

status=0
unset SDL_RENDER_DRIVER
"$bin/bench_latency" "$@" "$bin" || status=1
echo
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$bin/bench_latency" "$@" "$bin" || status=1
exit $status
