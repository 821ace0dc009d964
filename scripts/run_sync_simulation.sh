#!/usr/bin/env bash
# Runs the seeded synchronisation simulation on new seeds for the given number
# of minutes, the editor also killed at timed moments, in J processes side by
# side (each on seeds of its own), and prints the executions and the findings,
# each with its seed, its steps and the exact command that replays it (a timed
# kill replays at the message it came after). The script fails when anything
# was found. The test suite runs a fixed set of seeds (tst_sync_simulation).
#   bash scripts/run_sync_simulation.sh --minutes N [--jobs J]
set -euo pipefail
source "$(dirname "$0")/simulation_options.sh"
simulation_options "run_sync_simulation.sh --minutes N [--jobs J]" jobs 1 "$@"
jobs=$option
build_simulation sync_simulation

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The editor's logs and folders go to homes of their own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log="$build/sync_simulation.log"
echo "== sync simulation: ${minutes} min, ${jobs} process(es), findings also in $log"
pids=()
for j in $(seq 1 "$jobs"); do
    mkdir -p "$home/$j"
    HOME="$home/$j" "$build/bin/sync_simulation" --minutes "$minutes" --timed-kills --latest-shapes --mid-request --settings-changes >"$log.$j" 2>&1 &
    pids+=("$!")
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done
for j in $(seq 1 "$jobs"); do
    cat "$log.$j"
    rm -f "$log.$j"
done >"$log"
grep -v '^REPLAY \|^CHOICE	' "$log" || true
# What the whole run reached, added up over the processes: a choice played
# fewer than 100 times is marked.
echo "== choices: played, and the editor killed while one was on its way"
awk -F'\t' '/^CHOICE\t/{ if (!($2 in p)) order[n++]=$2; p[$2]+=$3; k[$2]+=$4 }
    END{ for (i=0;i<n;i++) printf "%-76s %8d %8d%s\n", order[i], p[order[i]], k[order[i]], (p[order[i]]<100 ? "  (fewer than 100)" : "") }' "$log"
executions=$(awk '/^executions: /{n++; s+=$2} END{if (n) print s}' "$log")
findings=$(grep -c '^FINDING ' "$log" || true)
echo "== ${executions:-0} executions, ${findings} findings in ${minutes} min"
if [ "$findings" -eq 0 ] && [ -n "$executions" ]; then
    echo "The sync simulation found nothing in ${minutes} min."
    exit 0
fi
echo "The sync simulation found faults (FINDING lines in $log). Each replays with:"
grep '^REPLAY ' "$log" | sed 's/^REPLAY /  /'
exit 1
