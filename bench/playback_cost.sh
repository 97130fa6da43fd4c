#!/usr/bin/env bash
# What live playback costs, whole process, through a private PulseAudio null sink
# (scripts/with-services, entered by itself when not already inside):
#   - the player idle (window open, stopped), then playing "Accelerated Learning (30m)" through
#     the sdl sink (play pressed through the media controls, as a desktop would);
#   - SoX `play` generating the same two tones and brown noise (the preset's first segment, as
#     `pulsewell-render --info 0` gives it, at the player's starting volume) into the same server.
# For each, over DURATION seconds (default 60): its CPU share of one core (utime+stime from
# /proc/PID/stat), the sound server's share over the same window, and context switches per
# minute of each (voluntary + nonvoluntary, summed over every thread in /proc/PID/task); the
# idle share also from the threads' run time in /proc/PID/task/*/schedstat.
# Prints the table and the ratio (player + server) / (play + server).
#   bench/playback_cost.sh [BIN_DIR]        (default: build/release/bin)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
ensure_packages "${PULSEWELL_BENCH_SOX[@]}" playerctl pulseaudio-utils xdotool || true
bin_dir=$(cd "${1:-build/release/bin}" && pwd)
if [ -z "${PULSEWELL_PULSE_MONITOR:-}" ]; then
  exec "$here/../scripts/with-services" "$0" "$bin_dir"
fi
duration=${DURATION:-60}
settle=${SETTLE:-3}

missing=""
for tool in play bc playerctl pactl xdotool; do
  command -v "$tool" >/dev/null || missing="$missing $tool"
done
# SoX plays into PulseAudio only with its pulseaudio driver (libsox-fmt-pulse).
if command -v play >/dev/null && ! play -h 2>&1 | grep -q '^AUDIO DEVICE DRIVERS:.*pulseaudio'; then
  missing="$missing SoX's pulseaudio driver"
fi
if [ -n "$missing" ]; then
  echo "playback_cost: needs$missing (Debian: apt-get install sox libsox-fmt-pulse bc playerctl" \
       "pulseaudio-utils xdotool)" >&2
  exit 1
fi
[ -x "$bin_dir/pulsewell" ] || { echo "playback_cost: no $bin_dir/pulsewell" >&2; exit 1; }

work=$(mktemp -d /tmp/pulsewell-playback-cost.XXXXXX)
player=""
sox_play=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  [ -n "$sox_play" ] && kill "$sox_play" 2>/dev/null && wait "$sox_play" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The private server is the one listening on this run's socket.
server=$(pgrep -f -- "socket=$XDG_RUNTIME_DIR/pulse/native" | head -1)
[ -n "$server" ] || { echo "playback_cost: cannot find the sound server" >&2; exit 1; }
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Run time of every thread in nanoseconds (schedstat): the idle figure is a few clock ticks.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s + 0 }'
}
percent() { printf '%.2f' "$(echo "$1 * 100 / $hz / $duration" | bc -l)"; }
per_minute() { printf '%.0f' "$(echo "$1 * 60 / $duration" | bc -l)"; }

# Measures PID and the server over one window; sets cpu_own, cpu_server, cs_own, cs_server.
measure() {
  local c0 s0 cs0 ss0 n0
  c0=$(cpu_ticks "$1") s0=$(cpu_ticks "$server") cs0=$(switches "$1") ss0=$(switches "$server")
  n0=$(run_ns "$1")
  sleep "$duration"
  cpu_own_fine=$(printf '%.3f' "$(echo "($(run_ns "$1") - $n0) / 10000000 / $duration" | bc -l)")
  cpu_own=$(percent $(($(cpu_ticks "$1") - c0)))
  cpu_server=$(percent $(($(cpu_ticks "$server") - s0)))
  cs_own=$(per_minute $(($(switches "$1") - cs0)))
  cs_server=$(per_minute $(($(switches "$server") - ss0)))
}

stream_count() { pactl list short sink-inputs | wc -l; }
# Waits up to 20 s for the command to succeed; else fails, with LOG's last lines when given.
wait_for() {
  local what=$1 log=""
  shift
  if [ "$1" = --log ]; then log=$2; shift 2; fi
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  echo "playback_cost: $what did not happen" >&2
  [ -n "$log" ] && [ -s "$log" ] && tail -n 5 "$log" >&2
  exit 1
}

# The preset's first segment at its start: carrier, beat, tone and noise level.
read -r carrier beat tone noise < <("$bin_dir/pulsewell-render" --info 0 |
  awk '$1 == "0" && $3 == "-" { n = split($0, f, /  +/); v = "";
         for (i = 4; i <= n; i++) { split(f[i], a, / -> /); v = v " " a[1] } print v; exit }')
[ -n "$noise" ] || { echo "playback_cost: cannot read preset 0's first segment" >&2; exit 1; }
volume=0.5
decimal() { printf '%g' "$(echo "$1" | bc -l)"; }
left=$(decimal "$carrier + $beat / 2")
right=$(decimal "$carrier - $beat / 2")
tone_gain=$(decimal "$tone * $volume")
noise_gain=$(decimal "$noise * $volume")

# The player, with no user files: idle, then playing.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" "$bin_dir/pulsewell" >"$work/player.log" 2>&1 &
player=$!
window_open() { [ -n "$(xdotool search --pid "$player" 2>/dev/null)" ]; }
media_controls_up() { playerctl -l 2>/dev/null | grep -qx pulsewell; }
wait_for "the player's window" --log "$work/player.log" window_open
wait_for "the player's media controls" media_controls_up
sleep "$settle"
measure "$player"
idle_own=$cpu_own idle_fine=$cpu_own_fine idle_server=$cpu_server idle_cs_own=$cs_own idle_cs_server=$cs_server

playerctl -p pulsewell play
playing() { [ "$(playerctl -p pulsewell status 2>/dev/null)" = Playing ] && [ "$(stream_count)" -ge 1 ]; }
wait_for "playback" playing
sleep "$settle"
measure "$player"
play_own=$cpu_own play_server=$cpu_server play_cs_own=$cs_own play_cs_server=$cs_server
kill "$player"
wait "$player" 2>/dev/null || true
player=""
no_stream() { [ "$(stream_count)" -eq 0 ]; }
wait_for "the player's stream to end" no_stream

# SoX, the same session: three channels (left tone, right tone, noise) mixed into two.
AUDIODRIVER=pulseaudio play -q -r 44100 -b 16 -c 3 -n synth $((duration + 2 * settle + 10)) \
  sine "$left" sine "$right" brownnoise \
  remix "1v$tone_gain,3v$noise_gain" "2v$tone_gain,3v$noise_gain" >"$work/sox.log" 2>&1 &
sox_play=$!
sox_playing() { [ "$(stream_count)" -ge 1 ]; }
wait_for "SoX's stream" --log "$work/sox.log" sox_playing
sleep "$settle"
measure "$sox_play"
kill "$sox_play"
wait "$sox_play" 2>/dev/null || true
sox_play=""

echo "Accelerated Learning (30m) through the sdl sink into a PulseAudio null sink, ${duration} s each"
echo "SoX play: sine ${left} Hz left, sine ${right} Hz right, brown noise (tone ${tone_gain}, noise ${noise_gain})"
printf '%-22s %10s %14s %16s %16s\n' "" "own CPU %" "server CPU %" "own switches/min" "server sw/min"
printf '%-22s %10s %14s %16s %16s\n' "pulsewell playing" "$play_own" "$play_server" "$play_cs_own" "$play_cs_server"
printf '%-22s %10s %14s %16s %16s\n' "SoX play" "$cpu_own" "$cpu_server" "$cs_own" "$cs_server"
printf '%-22s %10s %14s %16s %16s\n' "pulsewell idle" "$idle_own" "$idle_server" "$idle_cs_own" "$idle_cs_server"
ratio=$(printf '%.2f' "$(echo "($play_own + $play_server) / ($cpu_own + $cpu_server)" | bc -l)")
echo "(pulsewell + server) / (play + server) CPU: $ratio (target at most 1)"
echo "pulsewell idle: ${idle_own} % of one core, ${idle_fine} % from schedstat (target under 0.1)"
