#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs "go perft" on every position of an EPD file up to a depth and compares
# with the counts there; prints nodes, seconds and nodes per second.
# Usage: tools/perft_check.sh [engine] [epd] [max-depth] [960]
# With 960 the positions are read under Chess960 rules
# (tools/perft_check.sh build/troskav tests/data/perft960.epd 5 960).
set -u
engine=${1:-build/troskav}
epd=${2:-tests/data/perft.epd}
max=${3:-5}
setup=""
[ "${4:-}" = 960 ] && setup="setoption name UCI_Chess960 value true"
status=0
while IFS= read -r line; do
  case "$line" in \#*|"") continue ;; esac
  fen=${line%% ;*}
  fields=$(echo "${line#* ;}" | tr ';' '\n' | awk 'NF == 2 { sub(/^D/, "", $1); print $1 ":" $2 }')
  for field in $fields; do
    depth=${field%%:*}
    expected=${field#*:}
    [ "$depth" -le "$max" ] || continue
    start=$(date +%s.%N)
    got=$(printf '%s\nposition fen %s\ngo perft %s\nquit\n' "$setup" "$fen" "$depth" | "$engine" | sed -n 's/^Nodes searched: //p')
    end=$(date +%s.%N)
    secs=$(echo "$end - $start" | bc -l)
    nps=$(echo "$got / $secs" | bc)
    mark=ok; [ "$got" = "$expected" ] || { mark=MISMATCH; status=1; }
    printf '%-8s depth %d nodes %12s (expected %12s) %7.2fs %10s nps  %s\n' "$mark" "$depth" "$got" "$expected" "$secs" "$nps" "$fen"
  done
done < "$epd"
exit $status
