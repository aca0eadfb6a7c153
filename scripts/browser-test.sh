#!/usr/bin/env bash
# The browser test of `htmlfilter html` (scripts/browser_check.py says what it
# checks): the pages made of the bundled sample and of three real pages of
# ../shared/corpus/realworld, opened in headless Chromium. Screenshots and
# pages are kept in BUILD/browser/. As root it creates an unprivileged user
# for the browser; CI installs Chromium (the chromium package), so the test
# runs there every time, and a browser that does not start fails it.
# Usage: scripts/browser-test.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$build/browser
rm -rf "$out"
mkdir -p "$out"

docs=(samples/sample.html)
corpus=../shared/corpus/realworld
real=(libxslt/html/intro.html valgrind/QuickStart.html rust-book/ch01-01-installation.html)
if [ -d "$corpus" ]; then
  for d in "${real[@]}"; do docs+=("$corpus/$d"); done
elif [ -n "${CI:-}" ]; then
  echo "browser test: $corpus is missing" >&2
  exit 1
else
  echo "browser test: $corpus is missing; only the sample is checked"
fi

user_args=()
if [ "$(id -u)" -eq 0 ]; then
  user=hf-browser
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --create-home --home-dir /var/lib/$user --shell /usr/sbin/nologin "$user"
  fi
  user_args=(--user "$user")
fi
exec python3 scripts/browser_check.py --tool "$build/htmlfilter" --out "$out" "${user_args[@]}" "${docs[@]}"
