#!/usr/bin/env bash
# How long a tap takes to be heard, through the player's default sink (pulse; PULSEWELL_AUDIO=sdl
# measures the sdl sink) into a private PulseAudio null sink (scripts/with-services, entered by
# itself when not already inside), recorded from the sink's monitor as it arrives:
#   - volume: at 5 %, "-" is tapped and the sound must fall silent (the step to 0 %);
#   - a change through the tone ring: the stop button is tapped and the sound must end once
#     the queued buffers have played.
# Each is the time from just before the tap is sent to the arrival of the first silent frame,
# so the monitor's own latency counts against the player. Prints every run and the largest.
#   bench/control_latency.sh [BIN_DIR]        (default: build/release/bin; RUNS, default 5)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
ensure_packages "${PULSEWELL_BENCH_PYTHON[@]}" || true
bin_dir=$(cd "${1:-build/release/bin}" && pwd)
if [ -z "${PULSEWELL_PULSE_MONITOR:-}" ]; then
  exec "$here/../scripts/with-services" "$0" "$bin_dir"
fi
command -v python3 >/dev/null ||
  { echo "control_latency: needs python3 (Debian: apt-get install python3)" >&2; exit 1; }

exec python3 - "$bin_dir" "${RUNS:-5}" <<'PY'
import array, os, random, subprocess, sys, tempfile, threading, time

bin_dir, runs = sys.argv[1], int(sys.argv[2])
RATE, CHUNK = 44100, 441  # 10 ms chunks

class Recorder:
    """parec from the monitor; each chunk stamped with its arrival time."""
    def __init__(self):
        self.proc = subprocess.Popen(
            ['parec', '--raw', '--format=s16le', '--rate=44100', '--channels=2',
             '--latency-msec=10', '--device=' + os.environ['PULSEWELL_PULSE_MONITOR']],
            stdout=subprocess.PIPE, bufsize=0)
        self.chunks = []  # (arrival, samples)
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        pending = b''
        while True:
            data = self.proc.stdout.read(CHUNK * 4)
            if not data:
                return
            now = time.monotonic()
            pending += data
            whole = len(pending) // 4 * 4
            samples = array.array('h', pending[:whole])
            pending = pending[whole:]
            with self.lock:
                self.chunks.append((now, samples))

    def silent_since(self, start, quiet=200, hold=0.05):
        """Arrival time of the first frame after `start` from which every sample stays
        within `quiet` for `hold` seconds; None if not yet."""
        with self.lock:
            chunks = [c for c in self.chunks if c[0] >= start]
        first = None
        frames = 0
        for arrival, samples in chunks:
            for i in range(0, len(samples), 2):
                loud = abs(samples[i]) > quiet or abs(samples[i + 1]) > quiet
                if loud:
                    first, frames = None, 0
                elif first is None:
                    first, frames = arrival, 1
                else:
                    frames += 1
                if first is not None and frames >= hold * RATE:
                    return first
        return None

    def loud_after(self, start):
        with self.lock:
            return any(t >= start and max(abs(v) for v in s) > 400 for t, s in self.chunks)

    def stop(self):
        self.proc.kill()
        self.proc.wait()

def wait(cond, what, limit=20.0):
    deadline = time.monotonic() + limit
    while not cond():
        if time.monotonic() > deadline:
            sys.exit('control_latency: %s did not happen' % what)
        time.sleep(0.01)

def playerctl(*args):
    return subprocess.run(['playerctl', '-p', 'pulsewell', *args], capture_output=True,
                          text=True).stdout.strip()

def measure(recorder, window, button, setup):
    setup()
    start = time.monotonic()
    wait(lambda: recorder.loud_after(start + 1.5), 'sound before the tap')
    # Anywhere within the sequencer's 500 ms step, which a volume change waits for.
    time.sleep(random.random() * 0.5)
    tapped = time.monotonic()
    subprocess.run(['xdotool', 'mousemove', '--window', window, *button, 'click', '1'])
    wait(lambda: recorder.silent_since(tapped) is not None, 'silence after the tap')
    return (recorder.silent_since(tapped) - tapped) * 1000

config = tempfile.mkdtemp()
env = dict(os.environ, PULSEWELL_SCALE='1', XDG_CONFIG_HOME=config)
player = subprocess.Popen([os.path.join(bin_dir, 'pulsewell')], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
recorder = Recorder()
try:
    window = ''
    def found():
        global window
        out = subprocess.run(['xdotool', 'search', '--pid', str(player.pid)],
                             capture_output=True, text=True).stdout.split()
        window = out[0] if out else ''
        return bool(window)
    wait(found, "the player's window")
    wait(lambda: 'pulsewell' in subprocess.run(['playerctl', '-l'], capture_output=True,
                                               text=True).stdout.split(), 'the media controls')
    volume, stop = [], []
    for _ in range(runs):
        def at_five_percent():
            playerctl('volume', '0.05')
            playerctl('play')
        volume.append(measure(recorder, window, ('165', '255'), at_five_percent))
        def at_half():
            playerctl('stop')
            playerctl('volume', '0.5')
            playerctl('play')
        stop.append(measure(recorder, window, ('33', '255'), at_half))
    def line(what, values, target):
        print('%s, ms: %s | smallest %.0f, largest %.0f (target %s)' % (
            what, ' '.join('%.0f' % v for v in values), min(values), max(values), target))
    # The volume reaches the generator with the sequencer's next 500 ms step, so a run's
    # figure also holds where the tap fell within the step: the smallest is the output's part.
    print('sink: %s' % (os.environ.get('PULSEWELL_AUDIO') or 'the default'))
    line('volume tap (5 % -> 0 %) heard after', volume, '250')
    line('stop tap (through the tone ring) heard after', stop, '464 + 200')
finally:
    player.terminate()
    player.wait()
    recorder.stop()
PY
