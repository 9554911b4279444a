#!/usr/bin/env bash
# Installs every Debian package the project needs, or only those named as arguments
# (the Windows cross build names its own).
set -euo pipefail

packages=("$@")
((${#packages[@]})) || packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libgtest-dev libbenchmark-dev libebur128-dev libfftw3-dev
    xvfb xauth fonts-dejavu-core
    clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO=sudo

# Another package installation may hold the package manager's locks: wait for it,
# for up to five minutes in all, instead of failing. apt waits for dpkg's lock
# itself; the lock of the package lists (apt-get update) it only reports, so that
# call is tried again.
lock_wait_until=$((SECONDS + 300))
apt_get() {
    local log status
    log=$(mktemp)
    while true; do
        status=0
        $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=$((lock_wait_until > SECONDS ? lock_wait_until - SECONDS : 0)) "$@" 2>&1 |
            tee "$log" || status=$?
        if ((status == 0)) || ! grep -q "^E: Could not get lock" "$log" || ((SECONDS >= lock_wait_until)); then
            rm -f "$log"
            return $status
        fi
        echo "setup: another package installation is running; waiting for it"
        sleep 5
    done
}

if ((${#missing[@]})); then
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
