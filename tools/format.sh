#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats the project's own sources: every C++ file with clang-format
# (.clang-format) and the page's JavaScript with prettier (web/.prettierrc),
# then lints the JavaScript with ESLint (web/eslint.config.js).
#
# Usage: tools/format.sh          formats the files in place, then lints
#        tools/format.sh --check  changes nothing: lists the files that are
#                                 not formatted and the linter's findings,
#                                 and exits 1 when there is any
#
# The files are those git knows or would add (the build folders, dist/ and
# web/node_modules are ignored there). clang-format comes from PATH (Debian's
# package clang-format, which tools/setup.sh --format installs); prettier and
# ESLint from web/node_modules, which `npm --prefix web ci` installs at the
# versions web/package-lock.json pins.
set -euo pipefail

check=0
case "${1-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."

# The tree is kept formatted by Debian 12's clang-format 14; other versions
# lay out some constructs otherwise.
WantedClangFormat=14

missing=()
command -v clang-format >/dev/null ||
  missing+=("clang-format: tools/setup.sh --format, or apt-get install clang-format")
for tool in prettier eslint; do
  [ -x "web/node_modules/.bin/$tool" ] ||
    missing+=("$tool: npm --prefix web ci (npm itself: tools/setup.sh --format)")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "tools/format.sh: missing, install it first:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 2
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$version" != "$WantedClangFormat" ]; then
  echo "tools/format.sh: warning: clang-format $version here; the tree is formatted with version $WantedClangFormat," \
    "and other versions may disagree on some lines" >&2
fi

# The project's files, tracked or new, without what .gitignore leaves out.
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "tools/format.sh: needs a git checkout of the source, to tell the project's files" >&2
  exit 2
fi
# A file deleted but not yet removed from git is left out.
list() {
  git ls-files -z --cached --others --exclude-standard -- "$@" |
    while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done
}
mapfile -d '' cpp < <(list '*.cpp' '*.h' '*.cc' '*.hpp' '*.c')
mapfile -d '' web < <(cd web && list '*.js' '*.mjs' '*.cjs')
jobs=$(nproc 2>/dev/null || echo 2)
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$check" = 1 ]; then
  # clang-format --dry-run warns at each place that it would change.
  if ! printf '%s\0' "${cpp[@]}" | xargs -0 -r -n 16 -P "$jobs" clang-format --dry-run 2> "$work/cpp"; then
    cat "$work/cpp" >&2
    echo "tools/format.sh: clang-format failed" >&2
    exit 2
  fi
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' "$work/cpp" | sort -u > "$work/unformatted"
  # prettier --list-different names the files it would change; 2 is an error.
  prettierStatus=0
  (cd web && node_modules/.bin/prettier --list-different "${web[@]}") > "$work/web" || prettierStatus=$?
  if [ "$prettierStatus" -gt 1 ]; then
    echo "tools/format.sh: prettier failed" >&2
    exit 2
  fi
  sed 's|^|web/|' "$work/web" >> "$work/unformatted"
  if [ -s "$work/unformatted" ]; then
    echo "tools/format.sh: not formatted (tools/format.sh formats them):"
    sed 's/^/  /' "$work/unformatted"
    status=1
  fi
else
  printf '%s\0' "${cpp[@]}" | xargs -0 -r -n 16 -P "$jobs" clang-format -i
  (cd web && node_modules/.bin/prettier --write --log-level warn "${web[@]}")
fi

# The linter's findings are faults to mend by hand: nothing fixes them here.
if ! (cd web && node_modules/.bin/eslint --max-warnings 0 "${web[@]}") > "$work/lint"; then
  echo "tools/format.sh: the linter's findings in web/:"
  cat "$work/lint"
  status=1
fi
if [ "$status" = 0 ]; then
  echo "tools/format.sh: ${#cpp[@]} C++ and ${#web[@]} JavaScript files formatted, no lint findings"
fi
exit $status
