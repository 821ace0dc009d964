#!/usr/bin/env bash
# Configures and builds into build/ (or $BW_BUILD_DIR): everything, or only
# the targets named in BW_BUILD_TARGETS (space-separated).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
targets=()
for t in ${BW_BUILD_TARGETS:-}; do
    targets+=(--target "$t")
done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
