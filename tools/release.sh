#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the release in dist/: the Debian packages for amd64 and arm64, the
# portable Linux archives of both, the Windows zip and SHA256SUMS.
#
# Usage: tools/release.sh [--dist DIR] [--amd64 DIR] [--arm64 DIR] [--windows DIR] [--only-debs]
#
# Each engine is built in its own folder (build-release for amd64,
# build-arm64 and build-windows for the cross builds, where their checks
# run too) with Debian's hardening flags (dpkg-buildflags), the tablebase
# library compiled in from build-fathom/source (tools/setup.sh --cross), and
# for Linux no glibc symbol version above 2.34; the x86-64 engines assume
# only the x86-64 baseline. The one binary of an architecture goes into its
# .deb and its archive. Every time stamp is that of the last commit
# (SOURCE_DATE_EPOCH), so two runs on the same commit give the same files.
# --only-debs makes just the two .debs (the reproducibility check).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

dist=$root/dist
amd64=$root/build-release
arm64=$root/build-arm64
windows=$root/build-windows
onlyDebs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    --amd64) amd64=$(realpath -m "$2"); shift 2 ;;
    --arm64) arm64=$(realpath -m "$2"); shift 2 ;;
    --windows) windows=$(realpath -m "$2"); shift 2 ;;
    --only-debs) onlyDebs=1; shift ;;
    *) echo "usage: tools/release.sh [--dist DIR] [--amd64 DIR] [--arm64 DIR] [--windows DIR] [--only-debs]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-4}
fathom=$root/build-fathom/source
[ -f "$fathom/src/tbprobe.c" ] || { echo "release: no tablebase library source in build-fathom/source: run tools/setup.sh --cross" >&2; exit 1; }
for f in /usr/share/common-licenses/GPL-3 /usr/share/doc/libfathom-dev/copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright; do
  [ -f "$f" ] || { echo "release: $f is missing: run tools/setup.sh --cross" >&2; exit 1; }
done

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
version=$(sed -n 's/^project(troskav VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
debVersion=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "${debVersion%-*}" = "$version" ] || {
  echo "release: packaging/changelog is at $debVersion, CMakeLists.txt at $version: add a changelog entry" >&2; exit 1; }
# The release's own README (packaging/release-README.md, filled in by
# tools/release_readme.py) says what the files hold and how to run and add
# the engine; the pages of doc/ that it links to go beside it into the
# archives, so that its links lead somewhere there too, and into the .debs.
mapfile -t docs < <(tools/release_readme.py --docs)

# Configures and builds the engine of one architecture (DEB_HOST_ARCH) in
# its folder, with the hardening of dpkg-buildflags; the optimisation level
# stays the build type's and no debug information is made (the hardened
# engine's bench speed is the plain build's within the noise). Source paths
# are mapped to "."
# (-ffile-prefix-map, from dpkg-buildflags) so no build folder shows.
build() {  # arch, folder, extra cmake arguments...
  local arch=$1 dir=$2
  shift 2
  flags() { DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed 's/\(^\| \)-g\( \|$\)/ /; s/\(^\| \)-O2\( \|$\)/ /'; }
  local cppflags
  cppflags=$(flags CPPFLAGS)
  # The cross builds' checks compare with the build machine's engine.
  local host=()
  [ -x "$root/build/troskav" ] && host=(-DTROSKAV_HOST_BUILD="$root/build")
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTROSKAV_FATHOM_SOURCE="$fathom" \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "${host[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target troskav troskav_manual
}

# The glibc a Linux binary needs at least: its highest GLIBC_x.y symbol.
glibc_needed() { objdump -T "$1" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1; }

# The LICENSE file of an archive: the notice of the repository's LICENSE,
# then the licence's full text as Debian ships it.
license() { sed '/^-----/q' LICENSE; echo; cat /usr/share/common-licenses/GPL-3; }
# The third-party notices of an archive: the repository's overview, then each
# library's notices from the copyright file of its Debian package.
notices() {  # windows or linux
  cat THIRD-PARTY-NOTICES
  printf '\n\nFathom (from /usr/share/doc/libfathom-dev/copyright)\n-----------------------------------------------------\n\n'
  tools/notices.py /usr/share/doc/libfathom-dev/copyright --files '*'
  if [ "$1" = windows ]; then
    printf '\n\nwinpthreads (from /usr/share/doc/mingw-w64-x86-64-dev/copyright)\n------------------------------------------------------------------\n\n'
    tools/notices.py /usr/share/doc/mingw-w64-x86-64-dev/copyright --files mingw-w64-libraries/winpthreads/ \
      --exclude mingw-w64-libraries/winpthreads/tests_pthread/
  fi
}
# Gives every file of a staged tree the release's time stamp.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools/release_readme.py > "$work/README.md"
# troskav-annotate: the page's review for Debian's nodejs, one script with
# the libraries of web/package-lock.json bundled (web/build.js), beside
# the engine in the package and the Linux archives.
[ -d web/node_modules ] || npm --prefix web ci --no-audit --no-fund >/dev/null
node web/build.js --annotate-only >/dev/null
annotate=$root/web/dist-annotate
# dist/ holds one release: the files of an earlier one go.
mkdir -p "$dist"
rm -f "$dist"/troskav_*.deb "$dist"/troskav-*.tar.gz "$dist"/troskav-*.zip "$dist/SHA256SUMS"

# The source packages whose code a Linux engine links in statically, as
# Static-Built-Using names them: the tablebase library, from the Debian
# source package unpacked in build-fathom/source, and the C++ runtime
# (libstdc++ and libgcc), from the source package of the libstdc++.a that
# the build's compiler links.
static_built_using() {  # build folder
  local library compiler runtime package
  library="$(dpkg-parsechangelog -l "$fathom/debian/changelog" -S Source) (= $(dpkg-parsechangelog -l "$fathom/debian/changelog" -S Version))"
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
  runtime=$(realpath "$("$compiler" -print-file-name=libstdc++.a)")
  package=$(dpkg -S "$runtime" | head -n 1 | sed 's/: .*//')
  [ -n "$package" ] || { echo "release: no Debian package holds $runtime" >&2; return 1; }
  echo "$library, $(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$package")"
}

# The Debian package of one architecture, staged and built with dpkg-deb.
debian_package() {  # arch, build folder, strip program
  local arch=$1 dir=$2 strip=$3 stage=$work/deb-$1
  rm -rf "$stage"
  install -d "$stage/DEBIAN" "$stage/usr/games" "$stage/usr/share/man/man6" "$stage/usr/share/man/man1" "$stage/usr/share/doc/troskav"
  install -m 0755 "$dir/troskav" "$stage/usr/games/troskav"
  "$strip" --remove-section=.comment --remove-section=.note "$stage/usr/games/troskav"
  install -m 0644 "$dir/troskav.6.gz" "$stage/usr/share/man/man6/troskav.6.gz"
  # The annotator runs with Debian's node, named as Debian's policy wants.
  sed '1s|^#!/usr/bin/env node$|#!/usr/bin/node|' "$annotate/troskav-annotate" > "$stage/usr/games/troskav-annotate"
  chmod 0755 "$stage/usr/games/troskav-annotate"
  install -m 0644 "$dir/troskav-annotate.1.gz" "$stage/usr/share/man/man1/troskav-annotate.1.gz"
  { cat packaging/copyright.in; echo
    tools/notices.py /usr/share/doc/libfathom-dev/copyright --files '*' --as 'build-fathom/source/*'
    echo; cat "$annotate/copyright.dep5"
  } > "$stage/usr/share/doc/troskav/copyright"
  chmod 0644 "$stage/usr/share/doc/troskav/copyright"
  gzip -9nc packaging/changelog > "$stage/usr/share/doc/troskav/changelog.Debian.gz"
  # The README and the pages it links to, compressed as Debian's policy
  # wants for documentation of more than 4 kB (all of them are).
  gzip -9nc "$work/README.md" > "$stage/usr/share/doc/troskav/README.md.gz"
  local page
  for page in "${docs[@]}"; do gzip -9nc "$page" > "$stage/usr/share/doc/troskav/$(basename "$page").gz"; done
  chmod 0644 "$stage"/usr/share/doc/troskav/*.gz
  install -D -m 0644 packaging/lintian-overrides "$stage/usr/share/lintian/overrides/troskav"
  # The C library version from the symbols the binary uses: dpkg-shlibdeps
  # where the machine has the architecture's symbol files, else the highest
  # symbol version objdump finds (the same rule: Debian's libc6 symbols file
  # maps each symbol to the version that brought it).
  local depends
  if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    mkdir -p "$work/shlibs-$arch/debian"
    printf 'Source: troskav\n\nPackage: troskav\nArchitecture: any\n' > "$work/shlibs-$arch/debian/control"
    depends=$(cd "$work/shlibs-$arch" && dpkg-shlibdeps -O "$stage/usr/games/troskav" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
  else
    depends="libc6 (>= $(glibc_needed "$stage/usr/games/troskav"))"
  fi
  local size
  size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
  local static
  static=$(static_built_using "$dir") || exit 1
  sed -e "s/@VERSION@/$debVersion/; s/@ARCH@/$arch/; s/@SIZE@/$size/; s/@DEPENDS@/$depends, nodejs (>= 18)/; s/@STATIC@/$static/" \
    packaging/control.in > "$stage/DEBIAN/control"
  (cd "$stage" && find usr -type f | sort | xargs md5sum > DEBIAN/md5sums)
  chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
  stamp "$stage"
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/troskav_${debVersion}_$arch.deb" >/dev/null
  echo "release: $dist/troskav_${debVersion}_$arch.deb (Depends: $depends)"
}

# A portable archive: troskav-VERSION-SYSTEM-ARCH/ with the engine, its
# manual page (Linux), README with its doc/ pages, LICENSE and the notices.
archive_linux() {  # arch, build folder, strip program
  local name=troskav-$version-linux-$1
  local stage=$work/$name
  install -d "$stage"
  install -m 0755 "$2/troskav" "$stage/troskav"
  "$3" --remove-section=.comment --remove-section=.note "$stage/troskav"
  install -m 0644 "$2/troskav.6" "$stage/troskav.6"
  install -m 0755 "$annotate/troskav-annotate" "$stage/troskav-annotate"
  install -m 0644 "$2/troskav-annotate.1" "$stage/troskav-annotate.1"
  install -m 0644 "$work/README.md" "$stage/README.md"
  install -d "$stage/doc"
  install -m 0644 "${docs[@]}" "$stage/doc/"
  license > "$stage/LICENSE"
  { notices linux; printf '\n\n'; sed 's/(LICENSE\.txt)/(LICENSE)/' "$annotate/THIRD-PARTY-NOTICES.txt"; } > "$stage/THIRD-PARTY-NOTICES"
  chmod 0644 "$stage/LICENSE" "$stage/THIRD-PARTY-NOTICES"
  stamp "$stage"
  tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -C "$work" -cf - "$name" | gzip -9n > "$dist/$name.tar.gz"
  echo "release: $dist/$name.tar.gz"
}

# The Windows zip: the text files with CRLF line ends and .txt names, which
# Windows opens with a double click.
archive_windows() {  # build folder
  local name=troskav-$version-windows-x86_64
  local stage=$work/$name
  install -d "$stage"
  install -m 0755 "$1/troskav.exe" "$stage/troskav.exe"
  x86_64-w64-mingw32-strip "$stage/troskav.exe"
  sed 's/$/\r/' "$work/README.md" > "$stage/README.md"
  install -d "$stage/doc"
  for page in "${docs[@]}"; do sed 's/$/\r/' "$page" > "$stage/$page"; done
  license | sed 's/$/\r/' > "$stage/LICENSE.txt"
  notices windows | sed 's/$/\r/' > "$stage/THIRD-PARTY-NOTICES.txt"
  chmod 0644 "$stage"/*.md "$stage"/doc/*.md "$stage"/*.txt
  stamp "$stage"
  (cd "$work" && find "$name" | sort | zip -X -q -9 "$dist/$name.zip" -@)
  echo "release: $dist/$name.zip"
}

build amd64 "$amd64" -DTROSKAV_PORTABLE=ON -DTROSKAV_TESTS=OFF
build arm64 "$arm64" -DTROSKAV_PORTABLE=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
debian_package amd64 "$amd64" strip
debian_package arm64 "$arm64" aarch64-linux-gnu-strip
[ "$onlyDebs" = 1 ] && exit 0
archive_linux amd64 "$amd64" strip
archive_linux arm64 "$arm64" aarch64-linux-gnu-strip
# The Windows engine keeps the cross build's own flags (dpkg-buildflags is
# Debian's); it links everything in.
host=()
[ -x "$root/build/troskav" ] && host=(-DTROSKAV_HOST_BUILD="$root/build")
cmake -S "$root" -B "$windows" -DCMAKE_BUILD_TYPE=Release -DTROSKAV_FATHOM_SOURCE="$fathom" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${host[@]}" >/dev/null
cmake --build "$windows" -j"$jobs" --target troskav
archive_windows "$windows"
(cd "$dist" && rm -f SHA256SUMS && sha256sum -- *.deb *.tar.gz *.zip > SHA256SUMS)
echo "release: $dist/SHA256SUMS"
