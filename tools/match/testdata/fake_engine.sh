#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A fake UCI engine for the match tool's tests. The first argument picks how
# it misbehaves once asked to move:
#   illegal  answers every "go" with a move no position allows
#   crash    exits with status 3
#   hang     never answers
#   late     answers after 1.5 s
mode=${1:-illegal}
while read -r command rest; do
    case $command in
        uci) echo "id name fake-$mode"; echo "uciok" ;;
        isready) echo "readyok" ;;
        go)
            case $mode in
                illegal) echo "bestmove e2e5" ;;
                crash) exit 3 ;;
                hang) ;;
                late) sleep 1.5; echo "bestmove e2e5" ;;
            esac ;;
        quit) exit 0 ;;
    esac
done
