#!/usr/bin/env bash
# Sets up, builds and starts the sample client in a real window (SDL2 on the host's display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
cd "$root/build"
if [[ -x "$root/build/bin/tindrel" ]]; then
    exec "$root/build/bin/tindrel" "$@"
fi
# Until the sample client is part of the build, show what the platform can: its machines.
echo "The sample client is not part of this build yet; the platform's machines:"
exec "$root/build/bin/platformctl" machines
