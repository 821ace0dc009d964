#!/usr/bin/env bash
# Runs the seeded simulations of several administrators on new seeds for the
# given number of minutes, in batches of seeds drawn at random, taking turns:
# the two-editor one on one record (tst_two_editors_loopback, "simulation")
# and the one of two or three editors over every control of the four pages
# (tst_many_editors_loopback, "simulation"). It prints how often each kind of
# step and each crossing in flight was played and every finding with its seed
# and steps. A finding replays with BW_TWO_EDITORS_SEEDS=<seed> or
# BW_MANY_EDITORS_SEEDS=<seed> on its test. The script fails when anything
# was found. The suite runs a fixed set of seeds of each.
#   bash scripts/run_two_editor_simulation.sh --minutes N [--batch B]
set -euo pipefail
source "$(dirname "$0")/simulation_options.sh"
simulation_options "run_two_editor_simulation.sh --minutes N [--batch B]" batch 20 "$@"
batch=$option
build_simulation tst_two_editors_loopback tst_many_editors_loopback

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log="$build/two_editor_simulation.log"
: >"$log"
echo "== two-editor simulation: ${minutes} min, batches of ${batch} seeds, findings also in $log"
many_log="$build/many_editor_simulation.log"
: >"$many_log"
end=$(( $(date +%s) + minutes * 60 ))
turn=0
while [ "$(date +%s)" -lt "$end" ]; do
    seeds=$(for _ in $(seq 1 "$batch"); do echo $(( (RANDOM << 15 | RANDOM) + 100 )); done | paste -sd,)
    if [ $((turn % 2)) -eq 0 ]; then
        HOME="$home" BW_TWO_EDITORS_SEEDS="$seeds" \
            "$build/bin/tst_two_editors_loopback" simulation -maxwarnings 0 >>"$log" 2>&1 || true
    else
        # Each of these seeds plays the four pages: a quarter of the batch takes as long.
        HOME="$home" BW_MANY_EDITORS_SEEDS="$(echo "$seeds" | cut -d, -f1-$(( (batch + 3) / 4 )))" \
            "$build/bin/tst_many_editors_loopback" simulation -maxwarnings 0 >>"$many_log" 2>&1 || true
    fi
    turn=$((turn + 1))
done
status=0
for test in tst_two_editors_loopback tst_many_editors_loopback; do
    file=$log
    variable=BW_TWO_EDITORS_SEEDS
    if [ "$test" = tst_many_editors_loopback ]; then
        file=$many_log
        variable=BW_MANY_EDITORS_SEEDS
    fi
    echo "== $test"
    # What was played, summed over the batches.
    grep -o 'simulation played: .*' "$file" | sed 's/^simulation played: //' | tr ',' '\n' |
        awk -F': ' 'NF == 2 { gsub(/^ +/, "", $1); n[$1] += $2 } END { for (k in n) printf "  %-40s %d\n", k, n[k] }' | sort
    seeds_run=$(grep -c "^PASS   : $test::simulation(\|^FAIL!  : $test::simulation(" "$file" || true)
    findings=$(grep -c "^FAIL!  : $test::simulation(" "$file" || true)
    echo "== $test: ${seeds_run} seed runs, ${findings} findings in ${minutes} min"
    if [ "$findings" -eq 0 ] && [ "$seeds_run" -gt 0 ]; then
        echo "$test found nothing."
        continue
    fi
    status=1
    echo "Findings (each replays with $variable=<seed> build/bin/$test simulation):"
    grep -A60 "^FAIL!  : $test::simulation(" "$file" | grep -v '^QDEBUG\|^QWARN'
done
[ "$status" -eq 0 ] && echo "The simulations found nothing in ${minutes} min."
exit "$status"
