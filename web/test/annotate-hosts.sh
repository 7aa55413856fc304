#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The recipe of doc/annotate.md, run: GNU parallel cuts a collection at its
# games and sends the parts over ssh to three test hosts (Debian's sshd on
# three loopback ports, each with a key of its own), and the joined output
# must be the same bytes as one machine's run. Needs sshd, ssh and GNU
# parallel (tools/setup.sh --web installs them); runs as the user it is
# started by, with everything in a temporary folder it removes.
#
# Usage: web/test/annotate-hosts.sh [ENGINE] [ANNOTATE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(realpath "${1:-$here/../../build/troskav}")
annotate=$(realpath "${2:-$here/../annotate/cli.js}")
for tool in sshd ssh ssh-keygen parallel; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "annotate-hosts: $tool is missing (tools/setup.sh --web)"; exit 1; }
done
sshd=$(command -v sshd || echo /usr/sbin/sshd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$work/client"
cp "$work/client.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"
user=$(id -un)
: > "$work/ssh_config"
ports=()
# The privilege-separation folder that Debian's sshd wants when started as root.
[ "$(id -u)" != 0 ] || mkdir -p /run/sshd
for n in 1 2 3; do
  # A free loopback port for each host.
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ports+=("$port")
  ssh-keygen -q -t ed25519 -N '' -f "$work/host$n"
  cat > "$work/sshd$n.conf" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/host$n
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd$n.pid
EOF
  "$sshd" -D -e -f "$work/sshd$n.conf" 2> "$work/sshd$n.log" &
  pids+=($!)
  cat >> "$work/ssh_config" <<EOF
Host host$n
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $work/client
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  BatchMode yes
EOF
done
for n in 1 2 3; do
  for try in $(seq 100); do
    ssh -F "$work/ssh_config" "host$n" true 2>/dev/null && break
    [ "$try" != 100 ] || { cat "$work/sshd$n.log"; echo "annotate-hosts: host$n does not answer"; exit 1; }
    sleep 0.1
  done
done

# The collection: twenty games, each of a few moves.
python3 - "$work/games.pgn" <<'EOF'
import sys
openings = ["1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", "1. d4 d5 2. c4 e6 3. Nc3 Nf6", "1. e4 c5 2. Nf3 d6 3. d4 cxd4",
            "1. c4 e5 2. Nc3 Nf6 3. g3 d5", "1. e4 e6 2. d4 d5 3. Nd2 c5"]
with open(sys.argv[1], "w") as f:
    for i in range(20):
        f.write(f'[Event "Club {i + 1}"]\n[Round "{i + 1}"]\n[Result "*"]\n\n{openings[i % 5]} 4. a3 *\n\n')
EOF
node=$(command -v node)
run=("$node" "$annotate" --engine "$engine" --nodes 2000 -q -j 1)
"${run[@]}" "$work/games.pgn" > "$work/one.pgn"
started=$(date +%s.%N)
parallel --pipe --recstart '[Event ' --block 300 --keep-order --ssh "ssh -F $work/ssh_config" \
  -S host1,host2,host3 "${run[@]}" < "$work/games.pgn" > "$work/hosts.pgn"
elapsed=$(python3 -c "import time; print(f'{time.time() - $started:.1f}')")
# Each host must have done some of the work.
for n in 1 2 3; do
  grep -q "Accepted publickey" "$work/sshd$n.log" || { echo "annotate-hosts: host$n was never used"; exit 1; }
done
if cmp -s "$work/one.pgn" "$work/hosts.pgn"; then
  echo "annotate-hosts: 20 games on 3 hosts (ports ${ports[*]}) in $elapsed s: the same $(wc -c < "$work/one.pgn") bytes as one machine's run"
else
  diff "$work/one.pgn" "$work/hosts.pgn" | head -20
  echo "annotate-hosts: the hosts' output differs from one machine's"
  exit 1
fi
