#!/usr/bin/env bash
# Runs the seeded synchronisation simulation on new seeds for the given number
# of minutes, the editor also killed at timed moments, and prints the
# executions and the findings (each with its seed and the steps to replay it:
# build/bin/sync_simulation --seed SEED). The script fails when anything was
# found. The test suite runs a fixed set of seeds (tst_sync_simulation).
#   bash scripts/run_sync_simulation.sh --minutes N
set -euo pipefail
[ "${1:-}" = "--minutes" ] && [ -n "${2:-}" ] || { echo "usage: run_sync_simulation.sh --minutes N" >&2; exit 2; }
minutes=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target sync_simulation

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The editor's logs and folders go to a home of their own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log="$build/sync_simulation.log"
echo "== sync simulation: ${minutes} min, findings also in $log"
if HOME="$home" "$build/bin/sync_simulation" --minutes "$minutes" --timed-kills | tee "$log"; then
    echo "The sync simulation found nothing in ${minutes} min."
else
    echo "The sync simulation found faults: see the FINDING lines in $log"
    exit 1
fi
