#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh FOLDER [extra cmake arguments...]
# BUILD_TARGETS (a space-separated list) builds only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
shift
if [[ ! -f "$root/$folder/build.ninja" ]]; then
    cmake -S "$root" -B "$root/$folder" -G Ninja "$@" >/dev/null
fi
# Quiet when there is nothing to do; errors still show and fail the build.
ninja -C "$root/$folder" --quiet ${BUILD_TARGETS:-} | { grep -v "^ninja: no work to do\.$" || true; }
