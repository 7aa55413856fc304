#!/usr/bin/env bash
# Installs what building and testing the engine needs on a Debian machine,
# and only what is missing: nothing is downloaded when all is there.
#
# Usage: tools/setup.sh          cmake, g++, GoogleTest, the tablebase library
#        tools/setup.sh --fuzz   the same, and clang with its fuzzing runtime
set -euo pipefail

fuzz=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    *) echo "usage: tools/setup.sh [--fuzz]" >&2; exit 2 ;;
  esac
done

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
[ ${#need[@]} -gt 0 ] || exit 0

echo "setup: installing ${need[*]}"
sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${need[@]}"
