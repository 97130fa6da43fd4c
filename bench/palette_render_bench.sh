#!/usr/bin/env bash
# The voice bank's cost in a whole render: a 30-minute preset file with eight voices (two of
# each kind, mixed shapes) over brown, pink and white noise, against the same file with its
# one binaural sine voice over brown noise, both to WAV on /dev/null on one CPU (BENCH_CPU,
# default 2). Prints the best of RUNS timings (default 3) and their ratio (the goal: at most 8).
#   bench/palette_render_bench.sh [BIN_DIR]        (default: build/release/bin)
set -euo pipefail

bin_dir=${1:-build/release/bin}
render="$bin_dir/pulsewell-render"
runs=${RUNS:-3}
cpus=${BENCH_CPU:-2}
[ -x "$render" ] || { echo "palette_render_bench: no $render; build the release preset first" >&2; exit 1; }
command -v bc >/dev/null || { echo "palette_render_bench: needs bc (Debian: apt-get install bc)" >&2; exit 1; }

work=$(mktemp -d /tmp/pulsewell-palette-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

segment='[[segment]]
seconds = "30:00"
carrier = 200
beat = 10
tone = 0.1
noise = 0.1'
printf 'name = "One voice"\n%s\n' "$segment" >"$work/one.toml"
{
  printf 'name = "Eight voices"\n%s\npink = 0.1\nwhite = 0.05\n' "$segment"
  voice() { printf '[[segment.voice]]\nkind = "%s"\nwave = "%s"\ncarrier = %s\n' "$1" "$2" "$3"; \
            [ "$1" = tone ] || printf 'beat = %s\n' "$4"; printf 'level = 0.08\n'; }
  voice binaural square 300 6
  voice monaural sine 400 8
  voice monaural triangle 500 4
  voice isochronic sine 250 10
  voice isochronic sawtooth 350 7
  voice tone sine 150 0
  voice tone square 600 0
} >"$work/eight.toml"
"$render" --check "$work/one.toml" "$work/eight.toml" >/dev/null

best_of() {
  local best="" start end took
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    taskset -c "$cpus" "$render" "$1" --seed 1 --quiet -o "$work/out.wav" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}

one=$(best_of "$work/one.toml")
eight=$(best_of "$work/eight.toml")
printf 'one binaural voice, brown noise:      %6.2f s\n' "$one"
printf 'eight voices, brown, pink and white:  %6.2f s\n' "$eight"
printf 'ratio:                                %6.2f (at most 8)\n' "$(echo "$eight / $one" | bc -l)"
