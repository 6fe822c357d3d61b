#!/usr/bin/env bash
# Sets up, builds and starts the sample client in a real window (SDL2 on the host's display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
cd "$root/build"
# Without a display (over SSH, say) the sample runs headless: say so, and how to reach it.
display_choice=${PLATFORM_DISPLAY:-auto}
if [[ $display_choice == none || ($display_choice == auto && -z "${DISPLAY:-}" &&
    -z "${WAYLAND_DISPLAY:-}") ]]; then
    export PLATFORM_MACHINE=${PLATFORM_MACHINE:-sample-$$}
    ctl="$root/build/bin/platformctl --machine $PLATFORM_MACHINE"
    cat >&2 <<EOF_HEADLESS
sample: no display found (DISPLAY and WAYLAND_DISPLAY are unset, or PLATFORM_DISPLAY=none),
sample: so the sample runs headless on machine "$PLATFORM_MACHINE". From another shell:
sample:   save what it shows:  $ctl screenshot shot.png
sample:   end it (Esc):        $ctl key 1
sample:   other inputs:        $ctl --help
EOF_HEADLESS
fi
exec "$root/build/bin/tindrel" "$@"
