# Sourced by the benchmark scripts that show programs on an X server: start_private_xvfb starts
# an Xvfb of their own on the first free display number (Xvfb writes it to the descriptor) with
# its files in $work, sets `xvfb` to its process id and exports DISPLAY for it.
start_private_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    # Xvfb has no session bus; without an address SDL would try to start one.
    export DBUS_SESSION_BUS_ADDRESS=disabled:
}
