#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (headless).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install_deps.sh"
bash "$root/scripts/build.sh"
# The browser tests' node package, pinned by its lock file; no browser download.
(cd "$root/tests/browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
build=${BW_BUILD_DIR:-$root/build}
cd "$build"
export QT_QPA_PLATFORM=offscreen
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 900 || status=$?
if [ "$status" -ne 0 ]; then
    # Parallel output buries the failed checks; repeat them last, each with
    # its location (at most 20 lines a check).
    echo "== Failed checks"
    awk '/^FAIL!|^XPASS|Subprocess aborted|Timeout|SEGFAULT/ {n = 20} n > 0 {print; n--} /^   Loc: / {n = 0}' \
        Testing/Temporary/LastTest.log | head -400
fi
exit "$status"
