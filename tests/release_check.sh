#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the release in DIST (tools/release.sh) as its users meet it: the
# checksums; lintian on both Debian packages, with their files (the README
# and its doc pages among them), their Depends against the symbols their
# engines use and their Static-Built-Using; each archive's files, its README
# the release's own (tools/release_readme.py); the
# Linux engines' glibc needs (no symbol version above 2.34, no library
# beyond glibc); and every engine run: the amd64 one with an empty
# environment and library path and on an emulated x86-64 processor of before
# POPCNT, the arm64 one under qemu-aarch64, the Windows one under Wine (and
# its code searched for POPCNT instructions), with
# the bench node count of tests/bench_nodes.txt, and the cross checks of
# tools/cross_check.py (threads stopped during a search, the tablebases
# linked in) against the build machine's engine in HOST_BUILD.
#
# Usage: tests/release_check.sh DIST HOST_BUILD
# (WINEPREFIX, when set, names a Wine prefix to reuse.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$(realpath "$1")
host=$(realpath "$2")
expected=$(head -n 1 "$root/tests/bench_nodes.txt")
version=$(sed -n 's/^project(troskav VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The release's README and the doc/ pages it links to, which the archives
# and the .debs carry beside it.
python3 "$root/tools/release_readme.py" "$root" > "$work/README.md"
mapfile -t docs < <(python3 "$root/tools/release_readme.py" --docs "$root")
[ ${#docs[@]} -gt 0 ] || { echo "FAIL: the release README links to no doc/ page"; exit 1; }
debDocs=(/usr/share/doc/troskav/README.md.gz)
for page in "${docs[@]}"; do debDocs+=("/usr/share/doc/troskav/$(basename "$page").gz"); done
failed=0
fail() { echo "FAIL: $*"; failed=1; }
pass() { echo "ok: $*"; }

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS" || fail "SHA256SUMS does not match"

nodes() { "$@" bench 2>/dev/null | sed -n 's/^\([0-9]*\) nodes .*/\1/p' | tail -n 1; }
bench() {  # what, command...
  local what=$1 count
  shift
  count=$(nodes "$@")
  [ "$count" = "$expected" ] && pass "$what: bench $count nodes" || fail "$what: bench gave '${count}' nodes, not $expected"
}
ceiling() { objdump -T "$1" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1; }
# A Linux engine asks for glibc only, at version 2.34 at most.
linux_needs() {  # what, binary
  local out
  if out=$(cmake -DENGINE="$2" -DOBJDUMP=objdump -DCEILING=2.34 -P "$root/tests/glibc_check.cmake" 2>&1); then
    pass "$1: ${out#-- }"
  else
    fail "$1: $out"
  fi
}
# The files of an archive, one a line, as its listing shows them.
same_list() {  # what, listing file, expected names...
  local what=$1 listing=$2
  shift 2
  if diff <(sort "$listing") <(printf '%s\n' "$@" | sort) >"$work/diff"; then
    pass "$what: files $(tr '\n' ' ' < "$listing")"
  else
    fail "$what: other files than expected:"; cat "$work/diff"
  fi
}

for arch in amd64 arm64; do
  deb=$(ls "$dist"/troskav_*_"$arch".deb)
  if lintian --fail-on error,warning "$deb" > "$work/lintian" 2>&1; then
    pass "lintian $(basename "$deb") $(grep -v 'root privileges' "$work/lintian" | tr '\n' ' ')"
  else
    fail "lintian $(basename "$deb"):"; cat "$work/lintian"
  fi
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's,^\./,/,' | grep -v '/$' > "$work/deb-files"
  same_list "$(basename "$deb")" "$work/deb-files" /usr/games/troskav /usr/share/man/man6/troskav.6.gz \
    /usr/games/troskav-annotate /usr/share/man/man1/troskav-annotate.1.gz \
    /usr/share/doc/troskav/copyright /usr/share/doc/troskav/changelog.Debian.gz /usr/share/lintian/overrides/troskav \
    "${debDocs[@]}"
  mkdir -p "$work/deb-$arch"
  dpkg-deb -x "$deb" "$work/deb-$arch"
  gzip -dc "$work/deb-$arch/usr/share/doc/troskav/README.md.gz" | cmp -s - "$work/README.md" \
    && pass "$arch .deb: the release README" || fail "$arch .deb: README.md.gz is not the release README"
  # The tablebase library and the C++ runtime are linked in: both source
  # packages are named, with their versions.
  static=$(dpkg-deb -f "$deb" Static-Built-Using)
  if [[ "$static" =~ ^fathom\ \(=\ [^\)]+\),\ gcc-[0-9]+(-cross)?\ \(=\ [^\)]+\)$ ]]; then
    pass "$arch .deb: Static-Built-Using: $static"
  else
    fail "$arch .deb: Static-Built-Using: '$static', not the tablebase library and the C++ runtime"
  fi
  depends=$(dpkg-deb -f "$deb" Depends)
  top=$(ceiling "$work/deb-$arch/usr/games/troskav")
  [ "$depends" = "libc6 (>= $top), nodejs (>= 18)" ] && pass "$arch .deb: Depends: $depends" \
    || fail "$arch .deb: Depends: $depends, the engine needs glibc $top and the annotator nodejs"

  name=troskav-$version-linux-$arch
  tar -tzf "$dist/$name.tar.gz" > "$work/tar-files"
  same_list "$name.tar.gz" "$work/tar-files" "$name/" "$name/troskav" "$name/troskav.6" "$name/README.md" \
    "$name/troskav-annotate" "$name/troskav-annotate.1" \
    "$name/LICENSE" "$name/THIRD-PARTY-NOTICES" "$name/doc/" "${docs[@]/#/$name/}"
  tar -xzf "$dist/$name.tar.gz" -C "$work"
  cmp -s "$work/$name/README.md" "$work/README.md" && pass "$name: the release README" \
    || fail "$name: README.md is not the release README"
  engine=$work/$name/troskav
  cmp -s "$engine" "$work/deb-$arch/usr/games/troskav" && pass "$arch: the archive and the .deb hold the same engine" \
    || fail "$arch: the archive's engine differs from the .deb's"
  linux_needs "$name" "$engine"
  tail -n +"$(( $(grep -n -m1 '^-----' "$work/$name/LICENSE" | cut -d: -f1) + 2 ))" "$work/$name/LICENSE" \
    | cmp -s - /usr/share/common-licenses/GPL-3 && pass "$name: LICENSE holds the GPL-3 text" || fail "$name: LICENSE lacks the GPL-3 text"
  grep -q 'Ronald de Man' "$work/$name/THIRD-PARTY-NOTICES" && pass "$name: the tablebase library's notice" \
    || fail "$name: no tablebase library notice"
  if [ "$arch" = amd64 ]; then
    bench "amd64 archive, empty environment" env -i LD_LIBRARY_PATH= "$engine"
    # The archive's annotator finds the engine beside it.
    printf '[Event "check"]\n[Result "*"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 *\n' > "$work/check.pgn"
    if "$work/$name/troskav-annotate" -q --nodes 2000 -j 2 "$work/check.pgn" > "$work/check.out" && grep -q 'Nf6 \$4' "$work/check.out"; then
      pass "$name: troskav-annotate marks 3... Nf6 with the engine beside it"
    else
      fail "$name: troskav-annotate:"; cat "$work/check.out"
    fi
    bench "amd64 archive, Core 2 (no POPCNT)" qemu-x86_64 -cpu core2duo "$engine"
    runner="qemu-x86_64 -cpu core2duo"
  else
    bench "arm64 archive under qemu" qemu-aarch64 -L /usr/aarch64-linux-gnu "$engine"
    runner="qemu-aarch64 -L /usr/aarch64-linux-gnu"
  fi
  python3 "$root/tools/cross_check.py" --exe "$engine" --host-build "$host" --runner "$runner" threads syzygy \
    && pass "$arch archive: threads and tablebases agree with the build machine's engine" \
    || fail "$arch archive: cross checks"
done

name=troskav-$version-windows-x86_64
unzip -Z1 "$dist/$name.zip" > "$work/zip-files"
same_list "$name.zip" "$work/zip-files" "$name/" "$name/troskav.exe" "$name/README.md" "$name/LICENSE.txt" \
  "$name/THIRD-PARTY-NOTICES.txt" "$name/doc/" "${docs[@]/#/$name/}"
unzip -q "$dist/$name.zip" -d "$work"
sed 's/\r$//' "$work/$name/README.md" | cmp -s - "$work/README.md" && pass "$name: the release README" \
  || fail "$name: README.md is not the release README"
for text in README.md LICENSE.txt THIRD-PARTY-NOTICES.txt "${docs[@]}"; do
  file=$work/$name/$text
  if [ "$(grep -c $'\r$' "$file")" = "$(wc -l < "$file")" ]; then pass "$name/$text: CRLF line ends"; else fail "$name/$text: lines without CRLF"; fi
done
grep -q 'Lockless Inc' "$work/$name/THIRD-PARTY-NOTICES.txt" && grep -q 'Ronald de Man' "$work/$name/THIRD-PARTY-NOTICES.txt" \
  && pass "$name: winpthreads and tablebase library notices" || fail "$name: notices missing"
# No emulator runs the Windows engine on an older processor: its code is
# searched for the one instruction beyond the baseline that the compiler
# would emit for the engine's bit counts.
if x86_64-w64-mingw32-objdump -d "$work/$name/troskav.exe" | grep -qw popcnt; then
  fail "$name: troskav.exe uses the POPCNT instruction"
else
  pass "$name: troskav.exe has no POPCNT instruction"
fi
# The Windows build's own prefix, when there is one: a new one takes a while.
if [ -z "${WINEPREFIX:-}" ] && [ -d "$root/build-windows/wineprefix/drive_c" ]; then
  export WINEPREFIX=$root/build-windows/wineprefix
fi
python3 "$root/tools/cross_check.py" --exe "$work/$name/troskav.exe" --host-build "$host" --windows prefix bench \
  && pass "$name: bench under Wine" || fail "$name: bench under Wine"

[ "$failed" = 0 ] && echo "release check: every artefact passed" || echo "release check: failures above"
exit "$failed"
