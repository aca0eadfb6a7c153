#!/bin/sh
# Runs the fuzz targets reproducibly over their committed seed corpora: a
# fixed seed and a fixed number of runs each (about a minute for the lexer,
# less for the entry points). The corpora are copied first, so that what a
# run finds does not change the committed ones.
# Usage: fuzz/run-ci.sh BUILD_DIR   (configured with -DHF_FUZZ=ON and clang)
set -eu
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run TARGET CORPUS RUNS MAX_LEN
run() {
  target="$build/fuzz/$1"
  [ -x "$target" ] || { echo "$target not built (configure with -DHF_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)" >&2; exit 2; }
  mkdir -p "$work/$1/corpus" "$work/$1/artifacts"
  cp "$here/$2"/* "$work/$1/corpus/"
  log="$work/$1/log"
  "$target" -seed=20240 -runs="$3" -max_len="$4" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$1/artifacts/" -print_final_stats=1 "$work/$1/corpus" >"$log" 2>&1 || {
    status=$?
    tail -60 "$log" >&2
    echo "fuzzing $1 failed; the input that failed:" >&2
    ls -l "$work/$1/artifacts" >&2
    for f in "$work/$1"/artifacts/*; do [ -f "$f" ] && od -An -c "$f" | head -20 >&2; done
    exit $status
  }
  grep -E '^(Done|stat::)' "$log" || tail -3 "$log"
}

run hf_lexer_fuzz corpus 35000 1024
run hf_entry_fuzz corpus-entry 30000 2048
