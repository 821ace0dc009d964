#!/usr/bin/env bash
# Installs Debian's nginx-light and wrk for the preview bench, when missing.
# nginx is there for the bench only: service starts are denied while the
# packages install (policy-rc.d), and the bench runs its own nginx on a free
# loopback port with a configuration in its run folder.
set -euo pipefail
missing=()
for p in nginx-light wrk; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# No service starts while the bench tools install.\nexit 101\n' | $sudo_cmd tee "$policy" >/dev/null
    $sudo_cmd chmod 755 "$policy"
    made_policy=1
fi
remove_policy() { [ "$made_policy" -eq 1 ] && $sudo_cmd rm -f "$policy"; return 0; }
trap remove_policy EXIT
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
# Should the system have a service manager, the service stays off.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    $sudo_cmd systemctl disable --now nginx >/dev/null 2>&1 || true
fi
