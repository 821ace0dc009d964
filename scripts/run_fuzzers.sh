#!/usr/bin/env bash
# Runs every real fuzzer (libFuzzer, clang-14) for the given number of seconds
# each, starting from its committed seed corpus. New inputs go to a work corpus
# in the build folder; crashes are kept there and make the script fail. An input
# that runs longer than BW_FUZZ_INPUT_TIMEOUT seconds (default 10) is a fault
# too, the committed ones included. A target may set its own time-out and
# memory limits (bw_add_fuzz OPTIONS), which come after these and hold.
#   bash scripts/run_fuzzers.sh SECONDS
set -euo pipefail
seconds=${1:?usage: run_fuzzers.sh SECONDS}
input_timeout=${BW_FUZZ_INPUT_TIMEOUT:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_FUZZ_BUILD_DIR:-$root/build-fuzz}
bash "$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DBW_LIBFUZZER=ON -DBW_BUILD_TESTS=OFF -DBW_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target bw_fuzzers

# The page targets make widgets: headless unless a display is asked for.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

failed=()
while read -r name corpus options; do
    [ -n "$name" ] || continue
    work="$build/fuzz_work/$name"
    mkdir -p "$work/corpus" "$work/crashes"
    echo "== $name: ${seconds}s"
    if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 \
            LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
            "$build/bin/$name" -max_total_time="$seconds" -timeout="$input_timeout" -print_final_stats=1 \
            -artifact_prefix="$work/crashes/" ${options:-} "$work/corpus" "$corpus"); then
        failed+=("$name")
    fi
done < "$build/fuzzers.txt"

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzers that found a fault: ${failed[*]} (inputs under $build/fuzz_work/<name>/crashes/)"
    exit 1
fi
echo "Every fuzzer ran ${seconds}s without a fault."
