#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing the engine needs on a Debian machine,
# and only what is missing: nothing is downloaded when all is there.
#
# Usage: tools/setup.sh          cmake, make, g++, GoogleTest, the tablebase
#                                library, and what some tests need besides:
#                                Python 3 and qemu-user
#        tools/setup.sh --fuzz   the same, and clang with its fuzzing runtime
#        tools/setup.sh --cross  the same, and the cross builds' tools: the
#                                MinGW-w64 and ARM64 compilers, Wine,
#                                Debian's packaging tools with lintian, zip and
#                                unzip, and the tablebase library's Debian source
#                                package, unpacked in build-fathom/source for the
#                                cross builds and the release
#        tools/setup.sh --web    the same, and Emscripten, Chromium and npm for
#                                the browser build and its page, and GNU
#                                parallel with ssh and sshd for
#                                troskav-annotate's test across hosts
#        tools/setup.sh --format the same, and clang-format and npm for
#                                tools/format.sh (then `npm --prefix web ci` for
#                                its web tools)
#
# It installs as root, or through sudo. A user who has neither is told the
# command to run as root, and which tests the build leaves out until then.
set -euo pipefail

fuzz=0
cross=0
web=0
format=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    --cross) cross=1 ;;
    --web) web=1 ;;
    --format) format=1 ;;
    *) echo "usage: tools/setup.sh [--fuzz] [--cross] [--web] [--format]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || command -v ninja >/dev/null || need+=(make)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
installed libfathom-dev || need+=(libfathom-dev)
# Tests that CMake leaves out without their tool (CMakeLists.txt says so
# when it configures): the package, then the tests and why.
optional=()
command -v python3 >/dev/null || optional+=("python3:thread_gain_pool, tools_uci_driver, elo_agreement and doc_links, which run Python scripts")
command -v qemu-x86_64 >/dev/null || optional+=("qemu-user:bench_baseline_cpu, which runs the engine on an emulated processor without POPCNT")
for o in "${optional[@]}"; do need+=("${o%%:*}"); done
if [ "$fuzz" = 1 ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
fi
if [ "$cross" = 1 ]; then
  for p in g++-mingw-w64-x86-64-posix wine wine64 g++-aarch64-linux-gnu dpkg-dev lintian zip unzip; do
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
if [ "$format" = 1 ]; then
  command -v clang-format >/dev/null || need+=(clang-format)
  [ "$web" = 1 ] || command -v npm >/dev/null || need+=(npm)
fi

# Runs a command as root: directly when the user is root, else through sudo;
# fails at once where there is no sudo (the caller says what to do).
asRoot() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    return 127
  fi
}
# Tells a user who cannot install what to run as root, and what the build
# lacks until then.
cannotInstall() {  # what to run as root
  echo "setup: installing needs root rights, and this user is not root and has no sudo." >&2
  echo "setup: run this as root (for instance with su -), then run tools/setup.sh again:" >&2
  echo "    $1" >&2
  for o in "${optional[@]}"; do
    echo "setup: without ${o%%:*}, CTest leaves out ${o#*:}." >&2
  done
}

export DEBIAN_FRONTEND=noninteractive
updated=0
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ] && ! command -v sudo >/dev/null; then
    cannotInstall "apt-get update && apt-get install -y ${need[*]}"
    # What only some tests need does not stop the build: it goes on without
    # them, as the lines above say.
    [ ${#need[@]} -eq ${#optional[@]} ] || exit 1
  else
    echo "setup: installing ${need[*]}"
    asRoot apt-get update -qq
    asRoot apt-get install -y -qq "${need[@]}"
    updated=1
  fi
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
      "$uri" "$release" | asRoot tee /etc/apt/sources.list.d/troskav-deb-src.sources >/dev/null || {
      cannotInstall "echo 'deb-src $uri $release main' > /etc/apt/sources.list.d/troskav-deb-src.list && apt-get update"
      exit 1
    }
    updated=0
  fi
  [ "$updated" = 1 ] || asRoot apt-get update -qq || { cannotInstall "apt-get update"; exit 1; }
  rm -rf "$root/build-fathom"
  mkdir -p "$root/build-fathom"
  (cd "$root/build-fathom" && apt-get source -qq fathom 2>/dev/null)
  unpacked=$(find "$root/build-fathom" -mindepth 1 -maxdepth 1 -type d -name 'fathom-*' | head -n 1)
  [ -f "$unpacked/src/tbprobe.c" ] || { echo "setup: apt-get source fathom gave no src/tbprobe.c" >&2; exit 1; }
  ln -s "$(basename "$unpacked")" "$root/build-fathom/source"
  echo "setup: the tablebase library's source is in build-fathom/source"
fi
