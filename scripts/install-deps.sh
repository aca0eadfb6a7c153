#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (listed in
# packages.txt), when any is missing. Runs apt-get only as root; otherwise it says what to install.
set -euo pipefail

mapfile -t PACKAGES < "$(dirname "$0")/packages.txt"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root: apt-get install -y ${missing[*]})" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update </dev/null
apt-get install -y "${missing[@]}" </dev/null
