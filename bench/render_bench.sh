#!/usr/bin/env bash
# Whole-process speed of pulsewell-render on "Accelerated Learning (30m)":
#   - to WAV on /dev/null, single-threaded, against SoX synthesising the equivalent session (two
#     sines and brown noise, 30 minutes, 16-bit stereo WAV on /dev/null);
#   - to a WAV file, on two CPUs (BENCH_PAIR, default 2,3), against SoX writing the same file;
#   - to a FLAC file, against flac encoding the same session's WAV with its default settings
#     (level 5, the renderer's default too).
#     The renderer encodes in parallel (one encoder per CPU it may use, up to 8, beside the
#     rendering and hashing threads), so it gets eight CPUs (BENCH_CPUS, default 2-9) and is
#     timed on one as well; flac is single-threaded and gets one.
# Prints the best of RUNS timings (default 3), the ratios and the frames per second.
#   bench/render_bench.sh [BIN_DIR]        (default: build/release/bin)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
ensure_packages "${PULSEWELL_BENCH_SOX[@]}" flac || true

bin_dir=${1:-build/release/bin}
render="$bin_dir/pulsewell-render"
runs=${RUNS:-3}
frames=$((1800 * 44100))

missing=""
[ -x "$render" ] || { echo "render_bench: no $render; build the release preset first" >&2; exit 1; }
command -v sox >/dev/null || missing="$missing sox"
command -v flac >/dev/null || missing="$missing flac"
if [ -n "$missing" ]; then
  echo "render_bench: needs$missing (Debian: apt-get install$missing)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/pulsewell-render-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Best wall-clock seconds of $runs runs of the command, pinned to the CPUs in $cpus.
cpus=${BENCH_CPU:-2}
best_of() {
  local best="" start end took
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    taskset -c "$cpus" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  printf '%.3f' "$best"
}

ratio() { printf '%.1f' "$(echo "$1 / $2" | bc -l)"; }
fps() { printf '%.0f' "$(echo "$frames / $1" | bc -l)"; }

wav_render=$(best_of "$render" 0 --quiet --seed 1 -o /dev/null)
wav_sox=$(best_of sox -V1 -r 44100 -c 3 -n -b 16 -c 2 -t wav /dev/null synth 1800 \
  sine 407.5:206 sine 392.5:194 brownnoise remix 1v0.6,3v0.3 2v0.6,3v0.3)

"$render" 0 --quiet --seed 1 -o "$work/session.wav"
# To a WAV file on disk, on two CPUs (the file system's copy runs beside the render), against
# SoX writing the same file.
cpus=${BENCH_PAIR:-2,3}
wav_file_render=$(best_of "$render" 0 --quiet --seed 1 -o "$work/session.wav")
wav_file_sox=$(best_of sox -V1 -r 44100 -c 3 -n -b 16 -c 2 "$work/sox.wav" synth 1800 \
  sine 407.5:206 sine 392.5:194 brownnoise remix 1v0.6,3v0.3 2v0.6,3v0.3)
rm -f "$work/sox.wav"
cpus=${BENCH_CPU:-2}
flac_render_one=$(best_of "$render" 0 --quiet --seed 1 -o "$work/session.flac")
cpus=${BENCH_CPUS:-2-9}
flac_cpus=$(taskset -c "$cpus" nproc)
flac_render=$(best_of "$render" 0 --quiet --seed 1 -o "$work/session.flac")
cpus=${BENCH_CPU:-2}
flac_cli=$(best_of flac --silent --force -o "$work/reference.flac" "$work/session.wav")

echo "Accelerated Learning (30m), $frames frames"
echo "WAV to /dev/null:  pulsewell-render ${wav_render} s ($(fps "$wav_render") frames/s)," \
     "SoX ${wav_sox} s: $(ratio "$wav_sox" "$wav_render")x faster (target 20x)"
echo "WAV file:          pulsewell-render ${wav_file_render} s on CPUs ${BENCH_PAIR:-2,3}," \
     "SoX ${wav_file_sox} s: $(ratio "$wav_file_sox" "$wav_file_render")x faster (target 20x)"
echo "FLAC file:         pulsewell-render ${flac_render} s on $flac_cpus CPUs ($(fps "$flac_render") frames/s)," \
     "flac ${flac_cli} s: $(ratio "$flac_cli" "$flac_render")x faster (target 3x)"
echo "                   pulsewell-render ${flac_render_one} s on 1 CPU:" \
     "$(ratio "$flac_cli" "$flac_render_one")x"
echo "FLAC sizes:        pulsewell-render $(stat -c %s "$work/session.flac") bytes," \
     "flac $(stat -c %s "$work/reference.flac") bytes"
