#!/usr/bin/env bash
# Runs the seeded two-editor simulation (tst_two_editors_loopback, function
# "simulation") on new seeds for the given number of minutes, in batches of
# seeds drawn at random, and prints how often each kind of edit and each
# crossing in flight was played and every finding with its seed and steps.
# A finding replays with BW_TWO_EDITORS_SEEDS=<seed> on the same test. The
# script fails when anything was found. The suite runs a fixed set of seeds.
#   bash scripts/run_two_editor_simulation.sh --minutes N [--batch B]
set -euo pipefail
usage() { echo "usage: run_two_editor_simulation.sh --minutes N [--batch B]" >&2; exit 2; }
minutes=
batch=20
while [ $# -gt 0 ]; do
    case "$1" in
        --minutes) [ -n "${2:-}" ] || usage; minutes=$2; shift 2 ;;
        --batch) [ -n "${2:-}" ] || usage; batch=$2; shift 2 ;;
        *) usage ;;
    esac
done
[ -n "$minutes" ] || usage
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tst_two_editors_loopback

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log="$build/two_editor_simulation.log"
: >"$log"
echo "== two-editor simulation: ${minutes} min, batches of ${batch} seeds, findings also in $log"
end=$(( $(date +%s) + minutes * 60 ))
while [ "$(date +%s)" -lt "$end" ]; do
    seeds=$(for _ in $(seq 1 "$batch"); do echo $(( (RANDOM << 15 | RANDOM) + 100 )); done | paste -sd,)
    HOME="$home" BW_TWO_EDITORS_SEEDS="$seeds" \
        "$build/bin/tst_two_editors_loopback" simulation -maxwarnings 0 >>"$log" 2>&1 || true
done
# What was played, summed over the batches.
grep -o 'simulation played: .*' "$log" | sed 's/^simulation played: //' | tr ',' '\n' |
    awk -F': ' 'NF == 2 { gsub(/^ +/, "", $1); n[$1] += $2 } END { for (k in n) printf "  %-40s %d\n", k, n[k] }' | sort
seeds_run=$(grep -c '^PASS   : tst_two_editors_loopback::simulation(\|^FAIL!  : tst_two_editors_loopback::simulation(' "$log" || true)
findings=$(grep -c '^FAIL!  : tst_two_editors_loopback::simulation(' "$log" || true)
echo "== ${seeds_run} seed runs, ${findings} findings in ${minutes} min"
if [ "$findings" -eq 0 ] && [ "$seeds_run" -gt 0 ]; then
    echo "The two-editor simulation found nothing in ${minutes} min."
    exit 0
fi
echo "Findings (each replays with BW_TWO_EDITORS_SEEDS=<seed> build/bin/tst_two_editors_loopback simulation):"
grep -A40 '^FAIL!  : tst_two_editors_loopback::simulation(' "$log" | grep -v '^QDEBUG\|^QWARN'
exit 1
