// The sdl sink: one SDL audio device at the mixer's format. How often the program and the
// sound server wake is set by PulseAudio's buffer for the stream: SDL asks for as much as its
// own buffer, and the server then wakes every quarter of it. The sink asks libpulse for a
// larger server buffer instead, beside a smaller SDL one: with the two together a change the
// mixer makes is heard about 100 ms later, within what the design grants beyond the tone ring,
// as with two 46 ms SDL buffers, but the server wakes every 19 ms rather than every 12.
//
// SDL keeps a paused device's thread writing silence to the sound server, so resting means
// closing the device. A keeper thread opens and closes it to match the layer's rest: the
// audio thread cannot close its own device, and a writer must not wait for the server.
// Reopening takes a few milliseconds; the sound that ended the rest then plays from its first
// frame, after a lead-in of silence, as nothing was pulled meanwhile. Closing waits for the sound
// server (over a second with PulseAudio), so it runs on a thread of its own while a new device may
// already play; a retired device never mixes again.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/wave/sink.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

constexpr Uint16 kSdlBufferFrames = 1024;  // 23 ms
// The server's buffer, through libpulse's own setting; a latency the user set stays theirs.
constexpr const char* kServerLatencyMs = "75";
// PulseAudio drops the first frames of a new stream (a quarter of its buffer, measured on the
// monitor), so a new device begins with 46 ms of silence for it to drop.
constexpr size_t kLeadInFrames = 2048;
// Closing discards what the server still holds, so the device rests only once the mixer has
// been silent for longer than SDL's and the server's buffers together (139 ms against 98).
constexpr size_t kDrainFrames = 6144;

// During static construction, before any thread may read the environment: libpulse reads the
// setting when SDL connects its stream. Only where the sdl sink is asked for by name: the pulse
// sink chooses its own buffer, which the setting would override (the default falls back to SDL
// only where no sound server answers, and then there is no server buffer to set).
struct ServerLatencyRequest {
  ServerLatencyRequest() {
    const char* audio = std::getenv("PULSEWELL_AUDIO");
    if (audio != nullptr && std::strcmp(audio, "sdl") == 0) {
      setenv("PULSE_LATENCY_MSEC", kServerLatencyMs, 0);
    }
  }
} const serverLatencyRequest;
// How long a shutdown waits for the last sound to be heard.
constexpr auto kQuietTimeout = std::chrono::seconds(1);
// A frozen sound server holds SDL's close (SDL's device thread waits for the server) for as
// long as it stays frozen: a shutdown waits this long for it, then leaves the close running.
constexpr auto kStopTimeout = std::chrono::seconds(2);
// How often a playing device is looked at (a lost one is replaced), and the pauses between
// attempts to open one while the sound server is away.
constexpr auto kWatchPeriod = std::chrono::milliseconds(250);
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(800);

struct SdlSink {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;   // guarded by mutex
  bool poked = false;  // guarded by mutex: the layer's rest may have begun or ended
  // Guarded by mutex: no shutdown is still closing. While one is (CloseEverything), it alone
  // uses the keeper and the fields below; the next start waits for it first.
  bool stopped = true;
  std::thread keeper;
  std::thread closer;            // the keeper's while it runs, else the output control's
  SDL_AudioDeviceID device = 0;  // likewise
  uintptr_t generation = 0;      // likewise: counts opened devices
  bool audioUp = false;          // likewise: SDL's audio subsystem runs
  std::string driver;            // likewise: SDL's audio driver that played last
  std::mutex pull;               // taken before the layer's lock
  uintptr_t mixing = 0;          // guarded by pull: the generation that may mix
  size_t leadIn = 0;             // guarded by pull: silent frames still owed to a new device
  size_t quietFrames = 0;        // guarded by pull: silence mixed since the sound last ended
};

// Never destroyed: a program may leave main while the keeper runs.
SdlSink& TheSink() {
  static SdlSink& sink = *new SdlSink;
  return sink;
}

void Poke() {
  SdlSink& sink = TheSink();
  {
    std::lock_guard lock(sink.mutex);
    sink.poked = true;
  }
  sink.changed.notify_all();
}

void SDLCALL SdlAudioProc(void* generation, Uint8* stream, int length) {
  SdlSink& sink = TheSink();
  bool audible = true;
  {
    std::lock_guard lock(sink.pull);
    if (reinterpret_cast<uintptr_t>(generation) != sink.mixing) {
      SDL_memset(stream, 0, static_cast<size_t>(length));
      return;
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    size_t frames = static_cast<size_t>(length) / (kMixerChannels * sizeof(int16_t));
    const size_t lead = std::min(sink.leadIn, frames);
    SDL_memset(out, 0, lead * kMixerChannels * sizeof(int16_t));
    sink.leadIn -= lead;
    out += lead * kMixerChannels;
    frames -= lead;
    if (frames > 0) audible = MixRealTime(out, frames);
    sink.quietFrames = audible ? 0 : sink.quietFrames + frames;
    if (sink.quietFrames < kDrainFrames) return;
  }
  Poke();
}

SDL_AudioDeviceID OpenDevice(std::string* error) {
  SdlSink& sink = TheSink();
  const uintptr_t generation = ++sink.generation;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kMixerRate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(kMixerChannels);
  want.samples = kSdlBufferFrames;
  want.callback = SdlAudioProc;
  want.userdata = reinterpret_cast<void*>(generation);
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    *error = std::string("no SDL audio device: ") + SDL_GetError();
    return 0;
  }
  {
    std::lock_guard lock(sink.pull);
    sink.mixing = generation;
    sink.leadIn = kLeadInFrames;
    sink.quietFrames = 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

// Stops the device mixing at once and closes it in the background.
void Retire(SdlSink& sink, SDL_AudioDeviceID device) {
  {
    std::lock_guard lock(sink.pull);
    sink.mixing = 0;
  }
  if (sink.closer.joinable()) sink.closer.join();
  try {
    sink.closer = std::thread([device] { SDL_CloseAudioDevice(device); });
  } catch (const std::system_error&) {
    SDL_CloseAudioDevice(device);
  }
}

// Whether the device has mixed silence for longer than the server holds, so that closing it
// loses nothing.
bool PlayedOut(SdlSink& sink) {
  std::lock_guard lock(sink.pull);
  return sink.quietFrames >= kDrainFrames;
}

// SDL reports a device whose sound server went away as stopped.
bool DeviceLost(SDL_AudioDeviceID device) {
  return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

// SDL's connection to the sound server is made when its audio starts, so a server that went
// away and came back is reached only by starting SDL's audio anew.
// While the sound server is away, SDL would fall back to its next driver at every try: ALSA,
// whose library writes its failures to standard error. Only the driver that played is tried
// again (a driver the user named in SDL_AUDIODRIVER stays theirs).
bool RestartAudio(SdlSink& sink, std::string* error) {
  if (sink.closer.joinable()) sink.closer.join();
  if (sink.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (!sink.driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, sink.driver.c_str());
  sink.audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!sink.audioUp) *error = std::string("SDL audio could not start: ") + SDL_GetError();
  return sink.audioUp;
}

SDL_AudioDeviceID Reopen(SdlSink& sink, bool restart, std::string* error) {
  if (restart && !RestartAudio(sink, error)) return 0;
  SDL_AudioDeviceID device = OpenDevice(error);
  if (device == 0 && sink.closer.joinable()) {
    sink.closer.join();  // some drivers take one device at a time
    device = OpenDevice(error);
  }
  return device;
}

// Matches the device to the layer's rest whenever poked; every change of the rest is followed
// by a poke, so the last look at it is never stale. While a device plays, it looks at it
// every kWatchPeriod and replaces it when lost; while sound waits and no device opens, it
// tries again with a growing pause. While the layer rests it sleeps until poked.
void KeeperThreadProc() {
  SdlSink& sink = TheSink();
  bool failing = false;  // the last open failed and the layer has sound to play
  bool restart = false;  // SDL's audio must start anew before the next open
  auto retry = kFirstRetry;
  std::unique_lock lock(sink.mutex);
  for (;;) {
    const auto woken = [&sink] { return sink.stop || sink.poked; };
    if (sink.device != 0) {
      sink.changed.wait_for(lock, kWatchPeriod, woken);
    } else if (failing) {
      sink.changed.wait_for(lock, retry, woken);
    } else {
      sink.changed.wait(lock, woken);
    }
    if (sink.stop) return;
    sink.poked = false;
    SDL_AudioDeviceID device = sink.device;
    lock.unlock();
    if (device != 0 && DeviceLost(device)) {
      WaveDebug("the audio device was lost (the sound server went away?); reopening it");
      Retire(sink, device);
      device = 0;
      restart = true;
    }
    const bool resting = Resting() && (device == 0 || PlayedOut(sink));
    if (resting && device != 0) {
      Retire(sink, device);
      device = 0;
    } else if (!resting && device == 0) {
      std::string error;
      device = Reopen(sink, restart, &error);
      if (device == 0) {
        if (!failing) WaveDebug("the audio output cannot resume: %s; retrying", error.c_str());
        retry = failing ? std::min(retry * 2, kLongestRetry) : kFirstRetry;
        restart = true;
      } else if (failing) {
        WaveDebug("the audio output plays again");
      }
      if (device != 0) restart = false;
    }
    failing = !resting && device == 0;
    lock.lock();
    sink.device = device;
    sink.changed.notify_all();  // AwaitSdlSinkQuiet
  }
}

// The stopper's work: the keeper's end and every close, which wait for the sound server.
void CloseEverything(SdlSink& sink) {
  sink.keeper.join();
  if (sink.closer.joinable()) sink.closer.join();
  if (sink.device != 0) SDL_CloseAudioDevice(sink.device);  // waits for a running SdlAudioProc
  sink.device = 0;
  if (sink.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sink.audioUp = false;
  {
    std::lock_guard lock(sink.mutex);
    sink.stopped = true;
  }
  sink.changed.notify_all();
}

}  // namespace

bool StartSdlSink(std::string* error) {
  SdlSink& sink = TheSink();
  {
    // A shutdown that outlasted its wait: SDL's audio cannot start anew while it closes.
    std::unique_lock lock(sink.mutex);
    sink.changed.wait(lock, [&sink] { return sink.stopped; });
  }
  // The first start may choose any driver; the keeper's restarts stay with the one chosen.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("SDL audio could not start: ") + SDL_GetError();
    return false;
  }
  sink.audioUp = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  sink.driver = driver != nullptr ? driver : "";
  const SDL_AudioDeviceID device = OpenDevice(error);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sink.audioUp = false;
    return false;
  }
  {
    std::lock_guard lock(sink.mutex);  // a late poke of the last run may race this
    sink.device = device;
    sink.stop = false;
    sink.poked = false;
  }
  try {
    sink.keeper = std::thread(KeeperThreadProc);
  } catch (const std::system_error& e) {
    *error = std::string("cannot start the audio keeper thread: ") + e.what();
    SDL_CloseAudioDevice(device);
    sink.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sink.audioUp = false;
    return false;
  }
  return true;
}

void StopSdlSink() {
  SdlSink& sink = TheSink();
  {
    std::lock_guard lock(sink.mutex);
    if (!sink.stopped || !sink.keeper.joinable()) return;
  }
  {
    std::lock_guard lock(sink.pull);
    sink.mixing = 0;  // a device still closing after the wait never mixes again
  }
  std::unique_lock lock(sink.mutex);
  sink.stop = true;
  sink.stopped = false;
  sink.changed.notify_all();
  std::thread stopper;
  try {
    stopper = std::thread(CloseEverything, std::ref(sink));
  } catch (const std::system_error&) {
    lock.unlock();
    CloseEverything(sink);
    return;
  }
  const bool closed = sink.changed.wait_for(lock, kStopTimeout, [&sink] { return sink.stopped; });
  lock.unlock();
  if (closed) {
    stopper.join();
    return;
  }
  stopper.detach();
  WaveDebug("the sound server does not answer; the audio device is left to close on its own");
}

void AwaitSdlSinkQuiet() {
  SdlSink& sink = TheSink();
  std::unique_lock lock(sink.mutex);
  if (!sink.stopped || !sink.keeper.joinable()) return;
  sink.changed.wait_for(lock, kQuietTimeout, [&sink] { return sink.device == 0; });
}

void WakeSdlSink() {
  Poke();
}

}  // namespace pulsewell::platform::wave_detail
