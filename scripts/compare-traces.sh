#!/usr/bin/env bash
# Traces the test documents (tests/cases) and the real pages beside the
# checkout (../shared/corpus/realworld, every Nth of them in name order) in
# file types 0x44D and 0x456 with two builds of the stand-in host, and fails
# unless every trace, message and exit status is the same byte for byte.
# Usage: scripts/compare-traces.sh N REFERENCE_TOOL -- COMMAND [ARGS...]
#   REFERENCE_TOOL  the htmlfilter command of the reference build
#   COMMAND ARGS    how to run the other build's htmlfilter command (for
#                   example: wine build-win64/htmlfilter.exe)
# Prints one line: what was compared. Runs from the top of the checkout.
set -euo pipefail
usage="usage: $0 N REFERENCE_TOOL -- COMMAND [ARGS...]"
every=${1:?$usage}
reference=${2:?$usage}
[ "${3:-}" = "--" ] && [ $# -ge 4 ] || { echo "$usage" >&2; exit 2; }
shift 3
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find tests/cases -name '*.html' | sort >"$work/documents"
tests=$(wc -l <"$work/documents")
pages=0
if [ -d ../shared/corpus/realworld ]; then
  find ../shared/corpus/realworld -name '*.html' | sort | awk -v n="$every" 'NR % n == 1 || n == 1' >"$work/pages"
  pages=$(wc -l <"$work/pages")
  cat "$work/pages" >>"$work/documents"
fi

# Traces DOCUMENT in file type TYPE with both builds, into reference/ and
# other/, each trace beside its messages and exit status. The programs write
# into files, never into a pipe (under wine, background processes of wine's
# own could hold a pipe open).
trace_both() {
  local type=$1 doc=$2 name
  name=$(printf '%s' "$doc" | tr '/' '_').$type
  "$HF_REFERENCE" trace --type "$type" "$doc" </dev/null >"$HF_WORK/reference/$name" \
    2>"$HF_WORK/reference/$name.err" || echo "status $?" >>"$HF_WORK/reference/$name.err"
  # A run that ends with a failure and prints nothing at all never started:
  # the command always prints the trace or a message. Under wine that
  # happens now and then (the loader ends with status 1 before the program
  # runs); such a start is tried again, twice at most, and counted.
  local tries=0 status
  while :; do
    status=0
    "${HF_OTHER[@]}" trace --type "$type" "$doc" </dev/null >"$HF_WORK/other/$name" \
      2>"$HF_WORK/other/$name.err" || status=$?
    if [ "$status" -ne 0 ] && [ ! -s "$HF_WORK/other/$name" ] && [ ! -s "$HF_WORK/other/$name.err" ] &&
      [ "$tries" -lt 2 ]; then
      tries=$((tries + 1))
      echo "$name" >>"$HF_WORK/restarted"
      continue
    fi
    [ "$status" -eq 0 ] || echo "status $status" >>"$HF_WORK/other/$name.err"
    break
  done
}
export -f trace_both
export HF_REFERENCE=$reference HF_WORK=$work
# An array does not pass through the environment: the command goes as one
# line and is split again on its spaces.
export HF_OTHER_LINE="$*"
mkdir -p "$work/reference" "$work/other"
for type in 0x44D 0x456; do
  xargs -P "${HF_JOBS:-$(nproc)}" -I{} bash -c 'read -ra HF_OTHER <<<"$HF_OTHER_LINE"; trace_both "$0" "$1"' "$type" {} \
    <"$work/documents"
done

if ! diff -rq "$work/reference" "$work/other" >"$work/diff"; then
  echo "$(wc -l <"$work/diff") traces differ, among them:" >&2
  head -10 "$work/diff" >&2
  first=$(awk '{print $2}' "$work/diff" | head -1)
  diff "$first" "${first/\/reference\//\/other\/}" | head -20 >&2 || true
  echo "(< $reference, > $*)" >&2
  exit 1
fi
restarted=""
[ ! -s "$work/restarted" ] || restarted=" ($(wc -l <"$work/restarted") runs that did not start were started again)"
echo "$tests test documents and $pages real pages in file types 0x44D and 0x456: identical traces$restarted"
