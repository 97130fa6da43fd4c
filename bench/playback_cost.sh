#!/usr/bin/env bash
# What live playback costs, whole process, through a private PulseAudio null sink
# (scripts/with-services, entered by itself when not already inside), in one run:
#   - the player idle (window open, stopped), then playing "Accelerated Learning (30m)", once
#     through the pulse sink (the default) and once through the sdl sink (play pressed through
#     the media controls, as a desktop would);
#   - SoX `play` generating the same two tones and brown noise (the preset's first segment, as
#     `pulsewell-render --info 0` gives it, at the player's starting volume) into the same server,
#     through libpulse's simple API with its defaults.
# For each, over DURATION seconds (default 60): its CPU share of one core and the sound
# server's over the same window (the run time of every thread, from /proc/PID/task/*/schedstat,
# in nanoseconds: clock ticks are too coarse for shares under half a per cent), and context
# switches per minute of each (voluntary + nonvoluntary, summed over every thread in
# /proc/PID/task); and the stream's buffer and the sink's latency as the server reports them
# (pactl) while it plays.
# Prints the table and, per sink, the ratios to SoX: (player + server) / (play + server) CPU,
# and the server's switches to those it makes for play.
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

# SoX's play reaches the sound server through its pulseaudio handler, a package of its own.
source "$here/../scripts/lib.sh"
ensure_packages sox libsox-fmt-pulse bc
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

# Run time of every thread in nanoseconds (schedstat).
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print s + 0 }'
}
percent() { printf '%.3f' "$(echo "$1 / 10000000 / $duration" | bc -l)"; }
per_minute() { printf '%.0f' "$(echo "$1 * 60 / $duration" | bc -l)"; }

# Measures PID and the server over one window; sets cpu_own, cpu_server, cs_own, cs_server.
measure() {
  local c0 s0 cs0 ss0
  c0=$(run_ns "$1") s0=$(run_ns "$server") cs0=$(switches "$1") ss0=$(switches "$server")
  sleep "$duration"
  cpu_own=$(percent $(($(run_ns "$1") - c0)))
  cpu_server=$(percent $(($(run_ns "$server") - s0)))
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

# The stream's buffer and the sink's latency in ms, as the server reports them now.
stream_latency() {
  local buffer sink
  buffer=$(pactl list sink-inputs | awk '/Buffer Latency:/ { printf "%.0f", $3 / 1000; exit }')
  sink=$(pactl list sinks | awk '/^[[:space:]]*Latency:/ { printf "%.0f", $2 / 1000; exit }')
  echo "${buffer:-?} / ${sink:-?}"
}

# The player, with no user files, on the sink PULSEWELL_AUDIO=$1 ("" for the default): idle,
# then playing. Sets <prefix>_idle_*, <prefix>_play_* and <prefix>_latency, prefix $2.
measure_player() {
  local audio=$1 prefix=$2
  mkdir -p "$work/config"
  PULSEWELL_AUDIO=$audio XDG_CONFIG_HOME="$work/config" "$bin_dir/pulsewell" \
    >"$work/player-$prefix.log" 2>&1 &
  player=$!
  window_open() { [ -n "$(xdotool search --pid "$player" 2>/dev/null)" ]; }
  media_controls_up() { playerctl -l 2>/dev/null | grep -qx pulsewell; }
  wait_for "the player's window" --log "$work/player-$prefix.log" window_open
  wait_for "the player's media controls" media_controls_up
  sleep "$settle"
  measure "$player"
  printf -v "${prefix}_idle_own" %s "$cpu_own"
  printf -v "${prefix}_idle_server" %s "$cpu_server"
  printf -v "${prefix}_idle_cs_own" %s "$cs_own"
  printf -v "${prefix}_idle_cs_server" %s "$cs_server"

  playerctl -p pulsewell play
  playing() { [ "$(playerctl -p pulsewell status 2>/dev/null)" = Playing ] && [ "$(stream_count)" -ge 1 ]; }
  wait_for "playback" playing
  sleep "$settle"
  printf -v "${prefix}_latency" %s "$(stream_latency)"
  measure "$player"
  printf -v "${prefix}_play_own" %s "$cpu_own"
  printf -v "${prefix}_play_server" %s "$cpu_server"
  printf -v "${prefix}_play_cs_own" %s "$cs_own"
  printf -v "${prefix}_play_cs_server" %s "$cs_server"
  kill "$player"
  wait "$player" 2>/dev/null || true
  player=""
  no_stream() { [ "$(stream_count)" -eq 0 ]; }
  wait_for "the player's stream to end" no_stream
}

# PULSEWELL_AUDIO of the bench's own environment is not the player's: each run names its sink.
unset PULSEWELL_AUDIO
measure_player "" pulse
measure_player sdl sdl

# SoX, the same session: three channels (left tone, right tone, noise) mixed into two.
AUDIODRIVER=pulseaudio play -q -r 44100 -b 16 -c 3 -n synth $((duration + 2 * settle + 10)) \
  sine "$left" sine "$right" brownnoise \
  remix "1v$tone_gain,3v$noise_gain" "2v$tone_gain,3v$noise_gain" >"$work/sox.log" 2>&1 &
sox_play=$!
sox_playing() { [ "$(stream_count)" -ge 1 ]; }
wait_for "SoX's stream" --log "$work/sox.log" sox_playing
sleep "$settle"
sox_latency=$(stream_latency)
measure "$sox_play"
kill "$sox_play"
wait "$sox_play" 2>/dev/null || true
sox_play=""

echo "Accelerated Learning (30m) into a PulseAudio null sink, ${duration} s each"
echo "SoX play: sine ${left} Hz left, sine ${right} Hz right, brown noise (tone ${tone_gain}, noise ${noise_gain})"
row() { printf '%-24s %10s %14s %16s %16s %18s\n' "$@"; }
row "" "own CPU %" "server CPU %" "own switches/min" "server sw/min" "buffer/sink ms"
row "pulsewell pulse playing" "$pulse_play_own" "$pulse_play_server" "$pulse_play_cs_own" "$pulse_play_cs_server" "$pulse_latency"
row "pulsewell sdl playing" "$sdl_play_own" "$sdl_play_server" "$sdl_play_cs_own" "$sdl_play_cs_server" "$sdl_latency"
row "SoX play" "$cpu_own" "$cpu_server" "$cs_own" "$cs_server" "$sox_latency"
row "pulsewell pulse idle" "$pulse_idle_own" "$pulse_idle_server" "$pulse_idle_cs_own" "$pulse_idle_cs_server" ""
row "pulsewell sdl idle" "$sdl_idle_own" "$sdl_idle_server" "$sdl_idle_cs_own" "$sdl_idle_cs_server" ""
ratio() { printf '%.2f' "$(echo "$1" | bc -l)"; }
for sink in pulse sdl; do
  own=${sink}_play_own server=${sink}_play_server cs=${sink}_play_cs_server idle=${sink}_idle_own
  echo "$sink: (pulsewell + server) / (play + server) CPU: $(ratio "(${!own} + ${!server}) / ($cpu_own + $cpu_server)") (target at most 1);" \
       "server switches / play's: $(ratio "${!cs} / $cs_server") (target at most 1.2);" \
       "idle ${!idle} % of one core (target under 0.1)"
done
