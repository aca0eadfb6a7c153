#!/bin/sh
# Runs the fuzz targets reproducibly over their committed seed corpora: a
# fixed seed and a fixed number of runs each (about a minute for the lexer,
# less for the entry points). The corpora are copied first, so that what a
# run finds does not change the committed ones. A unit slower than the
# timeout fails the run: the lexer also reads the long hostile inputs of
# fuzz/corpus-slow (inputs that once took quadratic time, up to 64 KB) and
# mutations of them, each of which must stay far below it. The host-level
# target first replays every input that once found a fault
# (fuzz/regress-host), then fuzzes from its seeds for about a minute.
# Usage: fuzz/run-ci.sh BUILD_DIR   (configured with -DHF_FUZZ=ON and clang)
set -eu
build=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run TARGET CORPUS RUNS MAX_LEN TIMEOUT
run() {
  target="$build/fuzz/$1"
  [ -x "$target" ] || { echo "$target not built (configure with -DHF_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)" >&2; exit 2; }
  name="$1-$2"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp "$here/$2"/* "$work/$name/corpus/"
  log="$work/$name/log"
  "$target" -seed=20240 -runs="$3" -max_len="$4" -timeout="$5" -rss_limit_mb=2048 \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 "$work/$name/corpus" >"$log" 2>&1 || {
    status=$?
    tail -60 "$log" >&2
    echo "fuzzing $1 over $2 failed; the input that failed:" >&2
    ls -l "$work/$name/artifacts" >&2
    for f in "$work/$name"/artifacts/*; do [ -f "$f" ] && od -An -c "$f" | head -20 >&2; done
    exit $status
  }
  grep -E '^(Done|stat::)' "$log" || tail -3 "$log"
}

run hf_lexer_fuzz corpus 35000 1024 5
run hf_lexer_fuzz corpus-slow 60 65536 5
run hf_entry_fuzz corpus-entry 30000 2048 5

# replay TARGET FOLDER: runs each committed input once.
replay() {
  target="$build/fuzz/$1"
  [ -x "$target" ] || { echo "$target not built (configure with -DHF_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)" >&2; exit 2; }
  log="$work/$1-replay.log"
  "$target" -timeout=5 -rss_limit_mb=2048 "$here/$2"/* >"$log" 2>&1 || {
    status=$?
    tail -60 "$log" >&2
    echo "replaying $2 with $1 failed" >&2
    exit $status
  }
  echo "replayed $(ls "$here/$2" | wc -l) inputs of $2"
}

replay hf_host_fuzz regress-host
run hf_host_fuzz corpus-host 20000 65536 5
