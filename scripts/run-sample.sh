#!/usr/bin/env bash
# Newcomer's first command: installs what is missing, builds the filter and
# the stand-in host, and prints the trace of the bundled sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build htmlfilter htmlfilter_tool
build/htmlfilter trace "${1:-samples/hello.html}"
