# Sourced by the simulation scripts: their options and their build.
#   simulation_options "USAGE" NAME DEFAULT "$@"
# reads --minutes N (required) and --NAME V (DEFAULT when absent) into
# $minutes and $option; anything else prints USAGE and exits with status 2.
#   build_simulation TARGET...
# sets $root and $build (BW_BUILD_DIR, else build/ of the checkout) and
# builds the targets there.
simulation_options() {
    local usage_text=$1 name=$2
    option=$3
    shift 3
    minutes=
    while [ $# -gt 0 ]; do
        case "$1" in
            --minutes) [ -n "${2:-}" ] || break; minutes=$2; shift 2 ;;
            "--$name") [ -n "${2:-}" ] || break; option=$2; shift 2 ;;
            *) break ;;
        esac
    done
    if [ $# -gt 0 ] || [ -z "$minutes" ]; then
        echo "usage: $usage_text" >&2
        exit 2
    fi
}

build_simulation() {
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=${BW_BUILD_DIR:-$root/build}
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "$@"
}
