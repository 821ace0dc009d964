#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor; with no display it
# runs under a virtual X server (Xvfb) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install_deps.sh"
# The programs and their data only (the tests' build is four times longer),
# with the hand-test server of the README's first walk.
BW_BUILD_TARGETS="bw4editor bw4build bw4image bw_pdb_seed_data bw_test_server_app" bash "$root/scripts/build.sh"
build=${BW_BUILD_DIR:-$root/build}
editor="$build/bin/bw4editor"
if [ ! -x "$editor" ]; then
    echo "The build did not produce $editor." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the editor under Xvfb (a virtual X server you cannot see)."
    exec xvfb-run -a -s "-screen 0 1400x1000x24" "$editor"
fi
exec "$editor"
