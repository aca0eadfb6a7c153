#!/usr/bin/env bash
# The whole test suite: the layer order of the sources, the release build and
# its tests, the browser test of the html command (headless Chromium), the
# same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, the host kit (install,
# package, examples), the 32-bit x86 build with the whole suite and its traces,
# the Windows DLLs with their export tables and the traces under wine, and a
# reproducible fuzzing run of the three targets over the committed corpora, after
# a replay of the inputs that once found faults.
# The closing line counts what passed, failed and was skipped; in CI (CI set)
# every optional input is there, so a skipped test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
start=$SECONDS

# Runs ctest in a build directory and keeps its closing lines (the count and
# the list of tests that did not run) for the total.
run_ctest() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure | tee -a "$summary"
}

echo "== layer order (no source includes a header of a layer above its own)"
python3 scripts/check-layers.py

echo "== release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$jobs"
run_ctest build

echo "== browser test (pages of htmlfilter html in headless Chromium; screenshots in build/browser)"
scripts/browser-test.sh build | tee -a "$summary"

echo "== sanitizer build and tests (ASan + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHF_SANITIZE=ON -DHF_BENCH=OFF >/dev/null
ninja -C build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

echo "== ThreadSanitizer build and tests (instances on several threads at once)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_TSAN=ON -DHF_BENCH=OFF >/dev/null
ninja -C build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan

echo "== host kit: install, CMake package, pkg-config, examples"
scripts/check-hostkit.sh build | tee -a "$summary"

echo "== 32-bit x86 build and tests (-m32: the 32-bit record layouts, the whole suite, the traces)"
step=$SECONDS
cmake -S . -B build-m32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_M32=ON >/dev/null
ninja -C build-m32 -j "$jobs"
run_ctest build-m32
scripts/compare-traces.sh 1 build/htmlfilter -- build-m32/htmlfilter
echo "   (32-bit x86: $((SECONDS - step)) s)"

echo "== Windows: the header, the DLLs' export tables, the traces under wine"
step=$SECONDS
scripts/check-windows.sh build | tee -a "$summary"
echo "   (Windows: $((SECONDS - step)) s)"

if [ -x fuzz/run-ci.sh ]; then
  echo "== fuzzing (the regression inputs replayed; fixed seed, fixed runs, committed corpora)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_FUZZ=ON -DHF_TESTS=OFF \
    -DHF_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  ninja -C build-fuzz -j "$jobs"
  fuzz/run-ci.sh build-fuzz
fi
# ctest counts a skipped test among those that passed and lists it after
# its count; the host kit, the Windows checks and the browser test close with
# their own counts.
read -r total skipped kit < <(awk '
  /tests passed, 0 tests failed out of/ {n += $NF}
  /^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$/ {s++}
  /^(host kit|windows): [0-9]+ passed, 0 failed$/ {k += $(NF - 3)}
  /^browser test: [0-9]+ of [0-9]+ pages passed$/ {k += $3}
  END {print n + 0, s + 0, k + 0}' "$summary")
passed=$((total - skipped + kit))
if [ "$skipped" -gt 0 ]; then
  echo "== tests that did not run:"
  grep -E '^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$' "$summary"
  # The optional inputs are the shared pages beside the checkout; where CI
  # has them, a test that did not run is a failure.
  if [ -n "${CI:-}" ] && [ -d ../shared/corpus ]; then
    echo "CI provides every input a test needs, yet ${skipped} did not run" >&2
    echo "tests: ${passed} passed, ${skipped} failed, 0 skipped"
    exit 1
  fi
fi
echo "== all passed in $((SECONDS - start)) s"
echo "tests: ${passed} passed, 0 failed, ${skipped} skipped"
