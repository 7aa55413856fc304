#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing the engine needs on a Debian machine,
# and only what is missing: nothing is downloaded when all is there.
#
# Usage: tools/setup.sh          cmake, g++, GoogleTest, the tablebase library
#        tools/setup.sh --fuzz   the same, and clang with its fuzzing runtime
#        tools/setup.sh --cross  the same, and the cross builds' tools: the
#                                MinGW-w64 and ARM64 compilers, Wine, qemu-user,
#                                Debian's packaging tools with lintian, zip and
#                                unzip, and the tablebase library's Debian source
#                                package, unpacked in build-fathom/source for the
#                                cross builds and the release
#        tools/setup.sh --web    the same, and Emscripten, Chromium and npm for
#                                the browser build and its page, and GNU
#                                parallel with ssh and sshd for
#                                troskav-annotate's test across hosts
set -euo pipefail

fuzz=0
cross=0
web=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    --cross) cross=1 ;;
    --web) web=1 ;;
    *) echo "usage: tools/setup.sh [--fuzz] [--cross] [--web]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
installed libfathom-dev || need+=(libfathom-dev)
if [ "$fuzz" = 1 ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
fi
if [ "$cross" = 1 ]; then
  for p in g++-mingw-w64-x86-64-posix wine wine64 qemu-user g++-aarch64-linux-gnu dpkg-dev lintian zip unzip python3; do
    installed "$p" || need+=("$p")
  done
fi
if [ "$web" = 1 ]; then
  command -v emcc >/dev/null || need+=(emscripten)
  command -v chromium >/dev/null || need+=(chromium)
  command -v npm >/dev/null || need+=(npm)
  # troskav-annotate's test across hosts: GNU parallel over ssh to sshd.
  command -v parallel >/dev/null || need+=(parallel)
  [ -x /usr/sbin/sshd ] || need+=(openssh-server)
  command -v ssh >/dev/null || need+=(openssh-client)
fi

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${need[@]}"
  updated=1
fi

# The cross builds compile the tablebase library from Debian's own source
# package, which apt-get fetches only with a deb-src line for the archive the
# machine installs from: one is added for the release and archive of the
# first deb line when none is there.
if [ "$cross" = 1 ] && [ ! -f "$root/build-fathom/source/src/tbprobe.c" ]; then
  if ! grep -qrs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    [ -n "$uri" ] || uri=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\).*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "setup: adding the source archive $uri $release"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$release" | "${sudo[@]}" tee /etc/apt/sources.list.d/troskav-deb-src.sources >/dev/null
    updated=0
  fi
  [ "$updated" = 1 ] || "${sudo[@]}" apt-get update -qq
  rm -rf "$root/build-fathom"
  mkdir -p "$root/build-fathom"
  (cd "$root/build-fathom" && apt-get source -qq fathom 2>/dev/null)
  unpacked=$(find "$root/build-fathom" -mindepth 1 -maxdepth 1 -type d -name 'fathom-*' | head -n 1)
  [ -f "$unpacked/src/tbprobe.c" ] || { echo "setup: apt-get source fathom gave no src/tbprobe.c" >&2; exit 1; }
  ln -s "$(basename "$unpacked")" "$root/build-fathom/source"
  echo "setup: the tablebase library's source is in build-fathom/source"
fi
