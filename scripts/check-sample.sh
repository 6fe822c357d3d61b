#!/usr/bin/env bash
# Checks the README's first command: `bash scripts/sample.sh` must start the sample client in a
# real window. Runs it under a private X server (unless one is given in DISPLAY), waits for the
# host window, presses Esc on the host keyboard and expects the sample to end with status 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
    # -noreset: the server must not restart (refusing connections) when a client leaves.
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi

# Built first, so that the wait for the window below is the sample's own start-up.
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
machine="readme-sample-$$"
# Xvfb has no session bus; an address that fails at once keeps D-Bus from forking a launcher.
PLATFORM_MACHINE=$machine PLATFORM_DISPLAY=sdl SDL_RENDER_DRIVER=software \
    DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:} \
    bash "$root/scripts/sample.sh" &
pid=$!
stop() {
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

window=""
for _ in $(seq 1 150); do
    window=$(timeout 5 xdotool search --onlyvisible --name "^Machine $machine\$" 2>/dev/null |
        head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if [[ -z "$window" ]]; then
    echo "sample: no window titled \"Machine $machine\" appeared"
    stop
    exit 1
fi
sleep 1  # the sample's own frame window is up and has the focus
timeout 10 xdotool windowfocus --sync "$window" || true
timeout 10 xdotool key --delay 50 Escape

for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "sample: still running 30 s after Esc"
    stop
    exit 1
fi
status=0
wait "$pid" || status=$?
if [[ $status -ne 0 ]]; then
    echo "sample: ended with status $status"
    exit 1
fi
echo "sample: window shown, Esc ended it with status 0"
