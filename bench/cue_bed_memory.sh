#!/usr/bin/env bash
# Memory and speed of a long ambience bed streamed from disk.
#   - A 2-hour 48 kHz stereo FLAC bed (brown noise, made with SoX) looped under a 2-hour preset:
#     the renderer's peak resident memory (GNU time) rendering it to FLAC, beside the same preset
#     without the bed; and the player's peak resident memory (VmHWM) after playing it for
#     DURATION seconds (default 60) through the null sink, chosen and started through the media
#     controls (scripts/with-services, entered by itself when not already inside).
#   - A 30-minute preset over a 10-minute bed looped three times, rendered on one core: a 48 kHz
#     Ogg Vorbis bed against a 44.1 kHz 16-bit WAV bed (no rate conversion), and the decoding
#     plus rate-conversion cost per hour of bed that the difference gives.
#   bench/cue_bed_memory.sh [BIN_DIR]        (default: build/release/bin)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "${1:-build/release/bin}" && pwd)
if [ -z "${PULSEWELL_PULSE_MONITOR:-}" ]; then
  exec "$here/../scripts/with-services" "$0" "$bin_dir"
fi
duration=${DURATION:-60}
for tool in sox playerctl xdotool taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || {
    echo "cue_bed_memory: needs $tool (Debian: sox playerctl xdotool util-linux time)" >&2
    exit 1
  }
done
work=$(mktemp -d /tmp/pulsewell-bed-memory.XXXXXX)
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

preset() {  # NAME SECONDS [BED]
  printf 'name = "%s"\n[[segment]]\nseconds = %s\ncarrier = 200\nbeat = 6\nnoise = 0.1\n' "$1" "$2"
  [ -n "${3:-}" ] && printf '[[cue]]\nat = 0\nfile = "%s"\nloops = -1\nvolume = 0.5\n' "$3"
  return 0
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

mkdir -p "$work/config/pulsewell/presets"
sox -n -r 48000 -c 2 -b 16 "$work/config/pulsewell/presets/bed.flac" synth 2:00:00 brownnoise vol 0.3
preset "Two hours over a bed" 7200 bed.flac >"$work/config/pulsewell/presets/bed.toml"
preset "Two hours plain" 7200 >"$work/plain.toml"
render_bed=$(peak_kb "$bin_dir/pulsewell-render" "$work/config/pulsewell/presets/bed.toml" -q \
  --seed 1 -o "$work/bed-out.flac")
render_plain=$(peak_kb "$bin_dir/pulsewell-render" "$work/plain.toml" -q --seed 1 \
  -o "$work/plain-out.flac")
rm -f "$work/bed-out.flac" "$work/plain-out.flac"

# The player: slot 9 is the first user preset; Next from the first built-in reaches it.
XDG_CONFIG_HOME="$work/config" PULSEWELL_AUDIO=null "$bin_dir/pulsewell" >"$work/player.log" 2>&1 &
player=$!
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  echo "cue_bed_memory: $1 did not happen" >&2
  exit 1
}
media_controls_up() { playerctl -l 2>/dev/null | grep -qx pulsewell; }
wait_for media_controls_up
for _ in $(seq 9); do playerctl -p pulsewell next; sleep 0.2; done
title() { [ "$(playerctl -p pulsewell metadata title 2>/dev/null)" = "Two hours over a bed" ]; }
wait_for title
playerctl -p pulsewell play
sleep "$duration"
player_hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$player/status")
player_rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$player/status")
kill "$player"
wait "$player" 2>/dev/null || true
player=""

# Speed on one core: the same 30-minute preset over a 10-minute bed in two forms.
sox -n -r 48000 -c 2 "$work/bed48.ogg" synth 10:00 brownnoise vol 0.3
sox -n -r 44100 -c 2 -b 16 "$work/bed44.wav" synth 10:00 brownnoise vol 0.3
preset "Half an hour, Ogg" 1800 bed48.ogg >"$work/ogg.toml"
preset "Half an hour, WAV" 1800 bed44.wav >"$work/wav.toml"
preset "Half an hour, plain" 1800 >"$work/none.toml"
for kind in ogg wav none; do
  eval "t_$kind=\$(seconds taskset -c 0 \"\$bin_dir/pulsewell-render\" \"\$work/\$kind.toml\" -q \
    --seed 1 -o \"\$work/\$kind-out.wav\")"
done

echo "2-hour 48 kHz FLAC bed ($(du -m "$work/config/pulsewell/presets/bed.flac" | cut -f1) MB) looped under a 2-hour preset"
printf '  renderer to FLAC, peak RSS:     %6d KB (same preset without the bed: %d KB; target < 60 MB)\n' \
  "$render_bed" "$render_plain"
printf '  player after %s s, peak RSS:   %6d KB (now %d KB; target < 80 MB)\n' "$duration" \
  "$player_hwm" "$player_rss"
echo "30-minute preset, 10-minute bed looped, one core (taskset -c 0), to WAV"
printf '  48 kHz Ogg bed %s s, 44.1 kHz WAV bed %s s, no bed %s s: ratio %.2f (target at most 2)\n' \
  "$t_ogg" "$t_wav" "$t_none" "$(echo "$t_ogg / $t_wav" | bc -l)"
printf '  decoding + rate conversion of the Ogg bed: %.1f s per hour of bed\n' \
  "$(echo "($t_ogg - $t_none) * 2" | bc -l)"
