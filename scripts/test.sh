#!/usr/bin/env bash
# The whole test suite: the layer order of the sources, the release build and
# its tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the 32-bit layout check of the library, and a
# reproducible fuzzing run over the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest in a build directory and keeps its summary line for the total.
run_ctest() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure | tee -a "$summary"
}

echo "== layer order (no source includes a header of a layer above its own)"
python3 scripts/check-layers.py

echo "== release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$jobs"
run_ctest build

echo "== sanitizer build and tests (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHF_SANITIZE=ON -DHF_BENCH=OFF >/dev/null
ninja -C build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

echo "== 32-bit layout check (library only, -m32)"
cmake -S . -B build-m32 -G Ninja -DHF_LIB_ONLY=ON -DHF_TESTS=OFF -DHF_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32 >/dev/null
ninja -C build-m32 -j "$jobs" htmlfilter

if [ -x fuzz/run-ci.sh ]; then
  echo "== fuzzing (fixed seed, fixed runs, committed corpus)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_FUZZ=ON -DHF_TESTS=OFF \
    -DHF_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  ninja -C build-fuzz -j "$jobs"
  fuzz/run-ci.sh build-fuzz
fi
total=$(awk '/tests passed, 0 tests failed out of/ {n += $NF} END {print n + 0}' "$summary")
echo "== all passed"
echo "tests: ${total} passed, 0 failed"
