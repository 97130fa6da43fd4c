#!/usr/bin/env bash
# The cost of live playback through the sdl sink into PulseAudio (the private null sink of
# scripts/with-services), in one run:
#   - the player playing "Accelerated Learning (30m)" (the first preset) for SECONDS, then SoX's
#     play of the same session (two sines and brown noise) for as long: each one's CPU share,
#     the sound server's while serving it (CPU from /proc/PID/stat), and context switches per
#     minute of each and of the server (all threads, from /proc/PID/task/*/status);
#   - the player idle (window shown, not playing): its CPU share and every thread that wakes,
#     with its period.
# Prints the ratio of (player + server) to (play + server) for CPU and context switches.
#   bench/playback_cpu.sh [BIN_DIR]     (default: build/release/bin; BENCH_SECONDS=60,
#                                        IDLE_SECONDS=30)
# Needs sox with its PulseAudio handler (Debian: sox libsox-fmt-pulse), xdotool, Xvfb and
# PulseAudio (the test packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "${1:-build/release/bin}" && pwd)
if [ -z "${PULSEWELL_PULSE_MONITOR:-}" ]; then
  exec "$here/../scripts/with-services" "$0" "$bin_dir"
fi
seconds=${BENCH_SECONDS:-60}
idle_seconds=${IDLE_SECONDS:-30}
command -v play >/dev/null || { echo "playback_cpu: needs SoX's play (apt-get install sox libsox-fmt-pulse)" >&2; exit 1; }
server=$(cat "$PULSEWELL_SERVICES_DIR/pulse.pid")

# CPU time of every thread of a process, in nanoseconds (the first field of schedstat; finer
# than the clock ticks of /proc/PID/stat, which idle figures need).
ticks() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }
# Context switches of every thread of a process.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n}'; }
percent() { echo "scale=3; 100 * $1 / 1000000000 / $2" | bc -l; }
per_minute() { echo "$1 * 60 / $2" | bc; }

# Measures process $1 and the server over $seconds; sets cpu, server_cpu, cs, server_cs.
measure() {
  local t0 s0 c0 sc0
  t0=$(ticks "$1"); s0=$(ticks "$server"); c0=$(switches "$1"); sc0=$(switches "$server")
  sleep "$seconds"
  cpu=$(percent $(($(ticks "$1") - t0)) "$seconds")
  server_cpu=$(percent $(($(ticks "$server") - s0)) "$seconds")
  cs=$(per_minute $(($(switches "$1") - c0)) "$seconds")
  server_cs=$(per_minute $(($(switches "$server") - sc0)) "$seconds")
}

work=$(mktemp -d /tmp/pulsewell-playback-bench.XXXXXX)
player=""
cleanup() { [ -n "$player" ] && kill "$player" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

PULSEWELL_SCALE=1 "$bin_dir/pulsewell" >/dev/null 2>&1 &
player=$!
window=""
until [ -n "$window" ]; do
  window=$(xdotool search --pid "$player" 2>/dev/null | head -1 || true)
  sleep 0.1
done
sleep 3  # the first paint and the threads' start are not idle

# Idle: every thread that woke, and how often.
declare -A before
for task in /proc/"$player"/task/*; do
  before[${task##*/}]=$(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status")
done
t0=$(ticks "$player")
sleep "$idle_seconds"
idle_cpu=$(percent $(($(ticks "$player") - t0)) "$idle_seconds")
wakeups=""
for task in /proc/"$player"/task/*; do
  tid=${task##*/}
  n=$(( $(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status") - ${before[$tid]:-0} ))
  [ "$n" -gt 0 ] || continue
  wakeups+=$(printf '\n  thread %s (%s): %d wake-ups, every %d ms' "$tid" "$(cat "$task/comm")" \
    "$n" $((idle_seconds * 1000 / n)))
done

xdotool mousemove --window "$window" 91 256 click 1  # play
sleep 3
measure "$player"
p_cpu=$cpu p_server=$server_cpu p_cs=$cs p_server_cs=$server_cs
kill "$player"; wait "$player" 2>/dev/null || true; player=""
sleep 2

play -q -r 44100 -c 3 -n -b 16 -c 2 synth 1800 sine 407.5:206 sine 392.5:194 brownnoise \
  remix 1v0.6,3v0.3 2v0.6,3v0.3 >/dev/null 2>&1 &
sox_pid=$!
sleep 3
measure "$sox_pid"
kill "$sox_pid"; wait "$sox_pid" 2>/dev/null || true

echo "Playing \"Accelerated Learning (30m)\" for ${seconds} s through the sdl sink into PulseAudio:"
printf '  %-10s CPU %6s %%   server %6s %%   context switches/min %7s + server %7s\n' \
  pulsewell "$p_cpu" "$p_server" "$p_cs" "$p_server_cs" \
  "SoX play" "$cpu" "$server_cpu" "$cs" "$server_cs"
echo "  ratio (player + server) / (play + server): CPU" \
  "$(echo "scale=2; ($p_cpu + $p_server) / ($cpu + $server_cpu)" | bc -l)," \
  "context switches $(echo "scale=2; ($p_cs + $p_server_cs) / ($cs + $server_cs)" | bc -l)"
echo "Idle for ${idle_seconds} s: CPU ${idle_cpu} %; threads that woke:${wakeups:- none}"
