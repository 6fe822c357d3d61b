#!/usr/bin/env bash
# Configures and builds one build folder. Usage: build.sh FOLDER [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
shift
if [[ ! -f "$root/$folder/build.ninja" ]]; then
    cmake -S "$root" -B "$root/$folder" -G Ninja "$@" >/dev/null
fi
ninja -C "$root/$folder" --quiet
