#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long fuzzing campaign of both harnesses (the command path and the parsers)
# on all cores: half of the workers run each target, every worker for the same
# time, all workers of a target sharing one growing corpus. Prints, per
# target, the inputs tried, the corpus size and the faults found (their
# inputs are kept in the campaign directory).
#
# Usage: tools/fuzz_campaign.sh [seconds (1800)] [workers (all cores)] [fuzz build dir (build-fuzz)] [campaign dir]
# Builds the harnesses first when the build directory lacks them.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-1800}
workers=${2:-$(nproc)}
build=${3:-build-fuzz}
dir=${4:-$build/campaign-$(date +%Y%m%d-%H%M%S)}

if [ ! -x "$build/troskav_fuzz" ] || [ ! -x "$build/troskav_fuzz_parse" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTROSKAV_FUZZ=ON -DTROSKAV_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
  cmake --build "$build" -j"$workers" --target troskav_fuzz troskav_fuzz_parse >/dev/null || exit 1
fi

targets=(troskav_fuzz troskav_fuzz_parse)
seeds=(tests/fuzz/corpus tests/fuzz/parse_corpus)
half=$(( workers / 2 )); [ "$half" -ge 1 ] || half=1
counts=("$half" "$(( workers - half > 0 ? workers - half : 1 ))")

echo "campaign: ${seconds}s, ${workers} workers, in $dir"
pids=()
for t in 0 1; do
  name=${targets[$t]}
  mkdir -p "$dir/$name/corpus" "$dir/$name/faults"
  for ((w = 0; w < counts[t]; ++w)); do
    "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/$name/faults/" "$dir/$name/corpus" "${seeds[$t]}" \
      > "$dir/$name/worker-$w.log" 2>&1 &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
for t in 0 1; do
  name=${targets[$t]}
  tried=$(cat "$dir/$name"/worker-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ s += $1 } END { print s + 0 }')
  faults=$(find "$dir/$name/faults" -type f | wc -l)
  corpus=$(find "$dir/$name/corpus" -type f | wc -l)
  rate=$(( tried / seconds / counts[t] ))
  printf '%-19s workers %2d  inputs tried %12d  (%d per second per worker)  corpus %6d  faults %d\n' \
    "$name" "${counts[t]}" "$tried" "$rate" "$corpus" "$faults"
  if [ "$faults" -gt 0 ]; then
    status=1
    find "$dir/$name/faults" -type f | head -n 10
    grep -h -m1 -E 'ERROR|fault:|SUMMARY' "$dir/$name"/worker-*.log | head -n 10
  fi
done
exit $status
