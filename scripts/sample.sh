#!/usr/bin/env bash
# Sets up, builds and starts the sample client in a real window (SDL2 on the host's display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
cd "$root/build"
exec "$root/build/bin/tindrel" "$@"
