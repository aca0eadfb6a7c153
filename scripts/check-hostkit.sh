#!/usr/bin/env bash
# The host kit as a host engineer meets it: installs a built tree into a
# temporary prefix, checks what landed there, builds the example hosts
# against the installed package (CMake's find_package and pkg-config, shared
# and static) and against the source tree (add_subdirectory, FetchContent),
# runs them on the bundled sample and on a real page and compares their text
# with the trace of the same page.
# Usage: scripts/check-hostkit.sh BUILD_DIR   (a built release tree)
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
jobs=$(nproc)
passed=0

ok() {
  passed=$((passed + 1))
  echo "ok $passed - $*"
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

pages=("$repo/samples/hello.html" "$repo/bench/data/utf8/rust-book-ch02.html")

# --- What the header says ----------------------------------------------------
header=$repo/include/htmlfilter.h
version=$(sed -n 's/^#define HTMLFILTER_VERSION_STRING "\(.*\)"$/\1/p' "$header")
numbers=$(sed -n 's/^#define HTMLFILTER_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' "$header" | paste -sd.)
soname=$(sed -n 's/^#define HTMLFILTER_SONAME "\(.*\)"$/\1/p' "$header")
[ -n "$version" ] && [ "$version" = "$numbers" ] ||
  fail "HTMLFILTER_VERSION_STRING ($version) is not MAJOR.MINOR.PATCH ($numbers)"
[ "$soname" = "libhtmlfilter.so.${version%%.*}" ] || fail "HTMLFILTER_SONAME $soname does not carry major ${version%%.*}"
ok "header version $version, soname $soname"

# --- Install ----------------------------------------------------------------
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
libdir=$(dirname "$(find "$prefix" -name 'libhtmlfilter.a' | head -1)")
for f in "$libdir/libhtmlfilter.so.$version" "$libdir/$soname" "$libdir/libhtmlfilter.so" "$libdir/libhtmlfilter.a" \
  "$libdir/libqrvfa.so" "$prefix/include/htmlfilter.h" "$prefix/include/qrvfa.h" "$prefix/bin/htmlfilter" \
  "$prefix/share/man/man1/htmlfilter.1" "$libdir/cmake/htmlfilter/htmlfilterConfig.cmake" \
  "$libdir/cmake/htmlfilter/htmlfilterConfigVersion.cmake" "$libdir/pkgconfig/htmlfilter.pc"; do
  [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ "$(readlink "$libdir/$soname")" = "libhtmlfilter.so.$version" ] || fail "$soname does not link to the library"
readelf -d "$libdir/libhtmlfilter.so.$version" | grep -q "Library soname: \[$soname\]" || fail "soname is not $soname"
cmp -s "$header" "$prefix/include/htmlfilter.h" || fail "installed header differs"
ok "installed: libraries, headers, command, manual page, CMake package, htmlfilter.pc"

warnings=$(groff -t -man -Tutf8 -ww -z "$prefix/share/man/man1/htmlfilter.1" 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
grep -q "htmlfilter $version" "$prefix/share/man/man1/htmlfilter.1" || fail "manual page does not carry $version"
ok "manual page formats without warnings"

# --- The installed command runs, from the prefix and from a copy of it -------
# It finds the library in the library folder beside its own (nothing on the
# loader's path points there), and prints what the build tree's command does.
libsub=${libdir#"$prefix"/}
check_command() {
  local prefix=$1 where=$2 shown page name
  shown=$(env -u LD_LIBRARY_PATH "$prefix/bin/htmlfilter" --version) || fail "$where: htmlfilter --version"
  [ "$shown" = "htmlfilter $version
filter library: $(cd "$prefix/$libsub" && pwd -P)/$soname" ] ||
    fail "$where: htmlfilter --version says: $shown"
  for page in "${pages[@]}"; do
    name=$(basename "$page" .html)
    for cmd in trace text; do
      env -u LD_LIBRARY_PATH "$prefix/bin/htmlfilter" $cmd "$page" >"$work/$name.installed.$cmd" ||
        fail "$where: htmlfilter $cmd $name"
      "$build/htmlfilter" $cmd "$page" | cmp -s - "$work/$name.installed.$cmd" ||
        fail "$where: htmlfilter $cmd $name differs from the build tree's"
    done
  done
  env -u LD_LIBRARY_PATH "$prefix/bin/htmlfilter" check-resume "${pages[0]}" >/dev/null ||
    fail "$where: htmlfilter check-resume"
  "$prefix/bin/htmlfilter" --help | grep -q "^  check-resume " || fail "$where: htmlfilter --help"
}
check_command "$prefix" "installed"
cp -a "$prefix" "$work/moved"
check_command "$work/moved" "moved prefix"
rm -rf "$work/moved"
ok "the installed command runs (also from a moved prefix) and prints what the build tree's prints"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion htmlfilter)" = "$version" ] || fail "pkg-config --modversion"
ok "pkg-config finds htmlfilter $version"

# The header alone, in strict C: the version macros agree with the package.
printf '%s\n' '#include <htmlfilter.h>' '#include <stdio.h>' \
  'int main(void) { printf("%d %s\n", HTMLFILTER_VERSION, HTMLFILTER_VERSION_STRING); return 0; }' >"$work/version.c"
cc -std=c99 -pedantic -Wall -Wextra -Werror $(pkg-config --cflags htmlfilter) "$work/version.c" -o "$work/version" ||
  fail "the installed header does not compile as C99"
IFS=. read -r major minor patch <<<"$version"
[ "$("$work/version")" = "$((major * 10000 + minor * 100 + patch)) $version" ] || fail "HTMLFILTER_VERSION"
ok "the installed header compiles as C99; HTMLFILTER_VERSION is $((major * 10000 + minor * 100 + patch))"

# --- The reference text: the trace of each page, read as the examples read it
for page in "${pages[@]}"; do
  name=$(basename "$page" .html)
  "$build/htmlfilter" trace "$page" | python3 "$repo/scripts/trace-text.py" >"$work/$name.expected"
  [ -s "$work/$name.expected" ] || fail "no text in the trace of $name"
done

# Runs the examples in DIR on every page: plaintext (and plaintext_static)
# must print the trace's text; jumpback's paragraphs, each reached by
# jumping to its saved point, must add up to that text in order, and give
# the same paragraphs when visited backwards.
run_examples() {
  local dir=$1 how=$2 page name list
  for page in "${pages[@]}"; do
    name=$(basename "$page" .html)
    for p in plaintext plaintext_static; do
      "$dir/$p" "$page" >"$work/$name.$p" || fail "$how: $p $name"
      cmp -s "$work/$name.expected" "$work/$name.$p" ||
        { diff "$work/$name.expected" "$work/$name.$p" | head -20; fail "$how: $p $name differs from the trace"; }
    done
    "$dir/jumpback" "$page" >"$work/$name.index" || fail "$how: jumpback index $name"
    list=$(awk '{print $1}' "$work/$name.index")
    [ -n "$list" ] || fail "$how: jumpback lists no paragraph in $name"
    # shellcheck disable=SC2086
    "$dir/jumpback" "$page" $list >"$work/$name.jumps" || fail "$how: jumpback $name"
    cmp -s "$work/$name.expected" "$work/$name.jumps" || fail "$how: jumpback's paragraphs of $name differ from the text"
    # A few paragraphs alone, then the same ones backwards in one run.
    local few one backwards=""
    few=$(echo "$list" | awk 'NR % 7 == 1' | head -12)
    : >"$work/$name.alone"
    for one in $few; do backwards="$one $backwards"; done
    for one in $backwards; do "$dir/jumpback" "$page" "$one" >>"$work/$name.alone"; done
    # shellcheck disable=SC2086
    "$dir/jumpback" "$page" $backwards >"$work/$name.backwards"
    cmp -s "$work/$name.alone" "$work/$name.backwards" || fail "$how: jumping backwards in $name"
  done
  ok "$how: plaintext, plaintext_static and jumpback match the trace on ${#pages[@]} pages"
}

cflags="-Wall -Wextra -Werror"

# --- CMake, find_package -----------------------------------------------------
cmake -S "$repo/examples" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags" \
  >"$work/cmake.log" 2>&1 && ninja -C "$work/cmake" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "examples with find_package"; }
grep -q "htmlfilter $version from $libdir/cmake/htmlfilter" "$work/cmake.log" || fail "find_package did not find the installed package"
run_examples "$work/cmake" "find_package"

# --- pkg-config and make, strict C99 ----------------------------------------
cp -r "$repo/examples" "$work/make"
make -C "$work/make" CFLAGS="-std=c99 -pedantic $cflags" >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "examples with pkg-config"; }
run_examples "$work/make" "pkg-config"

# --- add_subdirectory and FetchContent: the project inside another --------
cmake -S "$repo/examples" -B "$work/subdir" -G Ninja -DHTMLFILTER_SOURCE_DIR="$repo" -DCMAKE_C_FLAGS="$cflags" \
  >"$work/subdir.log" 2>&1 && ninja -C "$work/subdir" -j "$jobs" >>"$work/subdir.log" 2>&1 ||
  { cat "$work/subdir.log"; fail "examples with add_subdirectory"; }
[ ! -e "$work/subdir/htmlfilter/tests" ] || fail "add_subdirectory built the project's tests"
run_examples "$work/subdir" "add_subdirectory"

if commit=$(git -C "$repo" rev-parse --verify -q HEAD); then
  cmake -S "$repo/examples" -B "$work/fetch" -G Ninja -DHTMLFILTER_GIT_REPOSITORY="$repo" \
    -DHTMLFILTER_GIT_TAG="$commit" -DCMAKE_C_FLAGS="$cflags" >"$work/fetch.log" 2>&1 &&
    ninja -C "$work/fetch" -j "$jobs" >>"$work/fetch.log" 2>&1 || { cat "$work/fetch.log"; fail "examples with FetchContent"; }
  run_examples "$work/fetch" "FetchContent"
else
  fail "FetchContent needs the repository's history (not a git checkout?)"
fi

echo "host kit: $passed passed, 0 failed"
