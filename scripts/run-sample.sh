#!/usr/bin/env bash
# Newcomer's first command: installs what is missing, builds the filter and
# the stand-in host, and prints the bundled sample page as text
# (`scripts/run-sample.sh FILE` renders another document; the build log goes
# to standard error).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
ninja -C build htmlfilter htmlfilter_tool >&2
build/htmlfilter text "${1:-samples/sample.html}"
