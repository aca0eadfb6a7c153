#!/usr/bin/env bash
# The Windows side, cross-built with mingw-w64 and run under wine:
#  - the public header in C modes close to MSVC's: strict ISO C without GNU
#    extensions, as a compiler that is not GCC sees it (no __attribute__,
#    __declspec and __cdecl chosen), and with the mingw-w64 compilers;
#  - the i686 and x86-64 DLLs, whose export tables (read with objdump) must be
#    exactly the names of src/frame/htmlfilter.def, undecorated, and which
#    need nothing but system DLLs and the host's qrvfa.dll;
#  - under wine, the x86-64 build: the trace cases runner, and the stand-in
#    host htmlfilter.exe, whose traces of the test documents and of a sample
#    of the real pages must be byte for byte those of the Linux build.
# Usage: scripts/check-windows.sh LINUX_BUILD_DIR   (a built release tree);
# HF_JOBS sets the number of parallel jobs (default: the number of cores).
# Build folders: build-win32/, build-win64/ (with the wine prefix in
# build-win64/wine). The closing line counts the checks that passed.
set -euo pipefail
linux=$(cd "${1:?usage: $0 LINUX_BUILD_DIR}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
jobs=${HF_JOBS:-$(nproc)}
work=$(mktemp -d)
passed=0
started=$SECONDS
phase=$SECONDS

export WINEPREFIX=$repo/build-win64/wine
export WINEDEBUG=-all
# No display, and no offer to install wine's Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine_started=""
cleanup() {
  # Only the wine server of this script's own prefix.
  [ -z "$wine_started" ] || wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

ok() {
  passed=$((passed + 1))
  echo "ok $passed - $*"
}
fail() {
  echo "FAILED: $*" >&2
  echo "windows: $passed passed, 1 failed"
  exit 1
}
# The seconds a phase took, for the CI log.
took() {
  echo "   ($1: $((SECONDS - phase)) s)"
  phase=$SECONDS
}

# --- The public header --------------------------------------------------------
header=$repo/include/htmlfilter.h
# A compiler that is not GCC: no predefined macro of GCC's or of the system's,
# only those of the compiler being imitated, and minimal system headers of
# its own. Any __attribute__ left in the header is a syntax error there.
mkdir -p "$work/sys"
cat >"$work/sys/stdint.h" <<'EOF'
typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef short int16_t;
typedef unsigned short uint16_t;
typedef int int32_t;
typedef unsigned int uint32_t;
EOF
cat >"$work/sys/stddef.h" <<'EOF'
typedef unsigned int size_t;
#define NULL ((void *)0)
#define offsetof(type, member) __builtin_offsetof(type, member)
EOF
printf '#include "htmlfilter.h"\nint main(void) { return VW_SAVEDATA_SIZE == 552 ? 0 : 1; }\n' >"$work/use.c"
msvc=(-undef -nostdinc -isystem "$work/sys" -I "$repo/include" -D_WIN32 -D_MSC_VER=1930 -D_M_IX86=600)
for std in c89 c99 c11; do
  gcc -std=$std -pedantic-errors -Wall -Wextra -Werror "${msvc[@]}" -fsyntax-only \
    '-D__declspec(x)=' -D__cdecl= '-D__attribute__(x)=__attribute__is_not_here' "$work/use.c" ||
    fail "the header does not compile as $std for a compiler that is not GCC"
done
gcc -std=c99 "${msvc[@]}" -E -P "$work/use.c" >"$work/msvc.i"
grep -q '__declspec(dllimport) VwRoutine \*__cdecl VwGetRtns(' "$work/msvc.i" ||
  fail "for such a compiler on Windows the entry points are not __declspec(dllimport) and __cdecl"
gcc -std=c99 "${msvc[@]}" -DHTMLFILTER_STATIC -E -P "$work/use.c" | grep -q '__declspec' &&
  fail "HTMLFILTER_STATIC still gives __declspec"
ok "the header compiles as C89, C99 and C11 without GNU extensions for a Windows compiler that is not GCC"
for cc in i686-w64-mingw32-gcc x86_64-w64-mingw32-gcc gcc; do
  for std in c89 c99 c11; do
    $cc -std=$std -pedantic-errors -Wall -Wextra -Werror -I "$repo/include" -fsyntax-only "$work/use.c" ||
      fail "the header does not compile with $cc -std=$std -pedantic-errors"
  done
done
ok "the header compiles with the mingw-w64 compilers and gcc as C89, C99 and C11, -pedantic-errors"
took "header"

# --- Builds and export tables ---------------------------------------------------
# The names the export table must hold: those after EXPORTS in the .def.
def=$repo/src/frame/htmlfilter.def
sed -e 's/;.*//' "$def" | awk '/^[[:space:]]*EXPORTS[[:space:]]*$/ {on = 1; next} on && NF {print $1}' |
  sort >"$work/expected"
[ -s "$work/expected" ] || fail "$def lists no export"

# Checks the export table of DLL (read with OBJDUMP) against the .def, and
# that the DLL imports from system DLLs and qrvfa.dll only.
check_dll() {
  local objdump=$1 dll=$2 label=$3
  "$objdump" -p "$dll" >"$work/dump"
  awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^[[:space:]]*\[/ {print $NF; next} on {exit}' \
    "$work/dump" | sort >"$work/exported"
  [ -s "$work/exported" ] || fail "$label: no export table in $dll"
  diff -u "$work/expected" "$work/exported" >"$work/exports.diff" ||
    { cat "$work/exports.diff"; fail "$label: the export table differs from $def (- the .def, + the DLL)"; }
  grep -qE "^Name[[:space:]].*[[:space:]]htmlfilter\.dll$" "$work/dump" || fail "$label: the export table does not name htmlfilter.dll"
  local imports
  imports=$(awk '/DLL Name:/ {print tolower($3)}' "$work/dump" | sort -u | grep -vxE 'kernel32.dll|msvcrt.dll|qrvfa.dll' || true)
  [ -z "$imports" ] || fail "$label: htmlfilter.dll needs DLLs beside the system's and qrvfa.dll: $imports"
}

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_TESTS=OFF -DHF_INSTALL=OFF >"$work/win32.log" 2>&1 &&
  ninja -C build-win32 -j "$jobs" >>"$work/win32.log" 2>&1 || { cat "$work/win32.log"; fail "the i686 build"; }
check_dll i686-w64-mingw32-objdump build-win32/htmlfilter.dll i686
ok "i686: htmlfilter.dll exports exactly the $(wc -l <"$work/expected") names of the .def, undecorated"
took "i686 build"

cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_INSTALL=OFF >"$work/win64.log" 2>&1 &&
  ninja -C build-win64 -j "$jobs" >>"$work/win64.log" 2>&1 || { cat "$work/win64.log"; fail "the x86-64 build"; }
check_dll x86_64-w64-mingw32-objdump build-win64/htmlfilter.dll x86-64
ok "x86-64: htmlfilter.dll exports exactly the names of the .def"
took "x86-64 build"

# --- Under wine -------------------------------------------------------------------
# The prefix is made once per build folder (the slow first start). One wine
# server serves every program of the run: it is made persistent before
# anything starts it (the prefix folder must exist for that) and ends by
# itself a minute after the last program should the cleanup not run. wineboot
# makes the prefix when it is new and starts wine's background processes here,
# away from the programs' output: they would hold a pipe open after a program
# has ended, so the programs write into files, never into a pipe.
wine_started=yes
mkdir -p "$WINEPREFIX"
wineserver -p 60 </dev/null >/dev/null 2>&1 || fail "another wine server is running on $WINEPREFIX"
wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wine does not start"; }
took "wine start"

# (GoogleTest writes its report with Windows line ends. A run that printed
# nothing never started, see scripts/compare-traces.sh.)
for try in 1 2 3; do
  status=0
  wine build-win64/hf_cases.exe </dev/null >"$work/cases.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ ! -s "$work/cases.out" ] || break
done
[ "$status" -eq 0 ] || { cat "$work/cases.out"; fail "the trace cases under wine (status $status)"; }
tr -d '\r' <"$work/cases.out" >"$work/cases.log"
summary=$(grep -E '^\[  PASSED  \] [0-9]+ tests?\.$' "$work/cases.log") ||
  { cat "$work/cases.log"; fail "the trace cases under wine"; }
grep -qE '^\[  (FAILED|SKIPPED) +\]' "$work/cases.log" && { cat "$work/cases.log"; fail "the trace cases under wine"; }
ok "under wine the trace cases pass: $summary"
took "trace cases"

# The traces of the test documents and of every eighth real page.
line=$(scripts/compare-traces.sh 8 "$linux/htmlfilter" -- wine build-win64/htmlfilter.exe) ||
  fail "traces under wine differ from Linux's"
ok "under wine, htmlfilter.exe against Linux's htmlfilter: $line"
pages=$(sed -n 's/.* and \([0-9]*\) real pages.*/\1/p' <<<"$line")
took "traces compared"

if [ -n "${CI:-}" ] && [ -d ../shared/corpus ] && [ "$pages" -eq 0 ]; then
  fail "CI has the shared pages, yet no real page was compared"
fi
echo "== windows checks in $((SECONDS - started)) s"
echo "windows: $passed passed, 0 failed"
