#!/usr/bin/env bash
# What the idle player costs and what wakes it: starts the player (window open, stopped) over
# the private services of scripts/with-services (it enters them by itself), lets it settle,
# then over IDLE_SECONDS (default 30) prints its CPU share of one core (schedstat of every
# thread, finer than /proc/PID/stat's clock ticks) and every thread that woke, with its
# wake-ups (voluntary + nonvoluntary context switches) and their mean period. Playing's cost
# against SoX is bench/playback_cost.sh.
#   bench/idle_wakeups.sh [BIN_DIR]     (default: build/release/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "${1:-build/release/bin}" && pwd)
if [ -z "${PULSEWELL_PULSE_MONITOR:-}" ]; then
  exec "$here/../scripts/with-services" "$0" "$bin_dir"
fi
idle_seconds=${IDLE_SECONDS:-30}

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }
wakeups() { awk '/ctxt_switches/ {n += $2} END {print n}' "$1/status"; }

player=""
trap '[ -n "$player" ] && kill "$player" 2>/dev/null' EXIT
PULSEWELL_SCALE=1 "$bin_dir/pulsewell" >/dev/null 2>&1 &
player=$!
until xdotool search --pid "$player" >/dev/null 2>&1; do sleep 0.1; done
sleep 3  # the first paint and the threads' start are not idle

declare -A before
for task in /proc/"$player"/task/*; do before[${task##*/}]=$(wakeups "$task"); done
t0=$(cpu_ns "$player")
sleep "$idle_seconds"
used=$(($(cpu_ns "$player") - t0))
echo "Idle for ${idle_seconds} s: CPU $(echo "scale=3; 100 * $used / 1000000000 / $idle_seconds" | bc -l) % of one core"
for task in /proc/"$player"/task/*; do
  tid=${task##*/}
  n=$(($(wakeups "$task") - ${before[$tid]:-0}))
  [ "$n" -gt 0 ] || continue
  role=$(cat "$task/comm")
  [ "$tid" = "$player" ] && role="$role, main (user interface)"
  printf '  thread %s (%s): %d wake-ups, one every %d ms\n' "$tid" "$role" "$n" \
    $((idle_seconds * 1000 / n))
done
