#!/usr/bin/env bash
# The share of one core that an open editor costs: `aaxhost edit` on a
# private Xvfb (Mesa's software OpenGL), its process's user and system time
# (all threads, the rasteriser's included) over SECONDS, read from
# /proc/PID/stat after a settling time.
#
#   Benchmarks/editor-cpu.sh BUILD_DIR STATE [SECONDS]
#
# STATE: play (audio playing, meters moving), bypass (Bypass on: nothing
# changes), cover (playing, the window covered by another), unmap (playing,
# the host's window unmapped). BUILD_DIR holds aaxhost, Kestrine.aaxplugin
# (hidewindow from its Tools/hidewindow, or HIDEWINDOW). Prints one line: state, seconds, share of one core in %,
# then the busiest threads.
set -euo pipefail
build=${1:?BUILD_DIR}
state=${2:?STATE}
seconds=${3:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
hide=${HIDEWINDOW:-$build/Tools/hidewindow/hidewindow}
. "$here/Tools/xvfb.sh"
xvfb_start
finish() {
  # The helper first (it puts the window back), then the host, then the server.
  if [[ -n "${helper:-}" ]]; then kill "$helper" 2>/dev/null || true; wait "$helper" 2>/dev/null || true; fi
  kill "$host" 2>/dev/null || true
  wait "$host" 2>/dev/null || true
  xvfb_stop
}
trap finish EXIT

settings=()
[[ $state == bypass ]] && settings=(--set Bypass=Bypass)
"$build/aaxhost" edit "$build/Kestrine.aaxplugin" "${settings[@]}" >/dev/null 2>&1 &
host=$!
"$hide" wait "$host" </dev/null >/dev/null
helper=""
if [[ $state == cover || $state == unmap ]]; then
  fifo=$(mktemp -u); mkfifo "$fifo"
  "$hide" "$state" "$host" <"$fifo" >"$fifo.out" &
  helper=$!
  exec 3>"$fifo"
  for _ in $(seq 1 600); do grep -q hidden "$fifo.out" 2>/dev/null && break; sleep 0.1; done
  grep -q hidden "$fifo.out" || { echo "the window was not hidden" >&2; exit 1; }
fi
sleep 3 # settle: the first frames, the meters' attack

ticks() { awk '{print $14 + $15}' "/proc/$host/stat"; }
declare -A before
for t in /proc/$host/task/*; do before[$t]=$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null || echo 0); done
t0=$(ticks); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
share=$(echo "$t0 $t1 $s0 $s1 $hz" | awk '{printf "%.1f", ($2 - $1) / $5 / ($4 - $3) * 100}')
threads=""
for t in /proc/$host/task/*; do
  now=$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null || echo 0)
  name=$(cat "$t/comm" 2>/dev/null || echo '?')
  d=$((now - ${before[$t]:-0}))
  ((d > 0)) && threads+=" $name:$(echo "$d $hz $seconds" | awk '{printf "%.1f", $1 / $2 / $3 * 100}')%"
done
echo "$state ${seconds}s ${share}% of one core;${threads}"
