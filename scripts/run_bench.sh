#!/usr/bin/env bash
# Builds (optimised, in build-bench/ or $BW_BENCH_BUILD_DIR) and runs every
# benchmark program: each executable target named bench_* that the bench/
# folders define. Each prints its figures and its ratios against the targets;
# the script fails when any of them misses a target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BW_BENCH_BUILD_DIR:-$root/build-bench}
bash "$root/scripts/install_deps.sh"
# nginx-light and wrk, for the preview bench only (no service is started).
bash "$root/bench/preview_http/install_bench_tools.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBW_BUILD_TESTS=OFF -DBW_BUILD_FUZZ=OFF -DBW_BUILD_BENCH=ON

# Executables linked into bin/ whose name starts with bench_.
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's|^bin/\(bench_[A-Za-z0-9_]*\): CXX_EXECUTABLE_LINKER.*|\1|p' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "No benchmark programs (bench_*) are defined."
    exit 0
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" bw_installed_data

missed=()
for t in "${targets[@]}"; do
    echo "== $t"
    if ! (cd "$build/bin" && QT_QPA_PLATFORM=offscreen "./$t"); then
        missed+=("$t")
    fi
done
if [ ${#missed[@]} -gt 0 ]; then
    echo "Benchmarks that missed a target or failed: ${missed[*]}"
    exit 1
fi
echo "Every benchmark met its targets."
