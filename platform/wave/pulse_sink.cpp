// The pulse sink: one playback stream to the desktop's sound server through libpulse's threaded
// main loop, pulled by the server's requests on the loop's thread.
//
// What the program and the server cost is set by the stream's buffer attributes. The stream
// asks for them as they are, without latency adjustment: a target length of 150 ms, refilled
// 40 ms at a time. The server then runs its sink 70 ms ahead (the target less two requests)
// and wakes about as often as for a stream of libpulse's simple API with its defaults, while a
// change the mixer makes is heard within about 220 ms (the stream's buffer and the sink's).
//
// Resting: once the mixer has been silent for longer than the server holds, the stream is
// corked; the server asks for nothing more and the loop's thread sleeps. The sound that ends
// the rest uncorks it and follows the silence still buffered. That silence is not dropped: the
// server would then rewrite what its sink already holds, and a recording of the sink's monitor
// loses that much of the new sound's start; behind the buffered silence the rewrite takes only
// silence, and the first frame queued is the first heard, about 150 ms later. A corked stream
// still holds its sink to the stream's latency, so a sink that is not suspended keeps waking
// for it: after a longer rest the stream is closed, and the next sound opens a new one, which
// begins with silence for the same rewrite.
//
// A server that goes away is reconnected to, with growing pauses, while there is sound to
// play; a frozen one blocks nothing (no call here waits for the server, except the bounded
// waits of the start and of the last sound).
#include <errno.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/wave/sink.h"
#include "platform/wave/wave_debug.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace pulsewell::platform::wave_detail {

namespace {

constexpr size_t kFrameBytes = kMixerChannels * sizeof(int16_t);
constexpr uint32_t kTargetMs = 150;
constexpr uint32_t kRequestMs = 40;
// The stream's buffer and the sink's latency (the target less two requests), with room.
constexpr size_t kDrainFrames = kMixerRate * 300 / 1000;
// More than the sink's latency: what a new stream's start may lose to the rewrite.
constexpr size_t kLeadInFrames = kMixerRate * 100 / 1000;
// How long the stream stays corked before it is closed (as long as a server waits before it
// suspends an idle sink).
constexpr pa_usec_t kCloseAfterRest = 5 * PA_USEC_PER_SEC;
// How long a start waits for the stream; a server that answers later is played on then.
constexpr pa_usec_t kStartTimeout = 2 * PA_USEC_PER_SEC;
// How long a shutdown waits for the last sound to be heard.
constexpr pa_usec_t kQuietTimeout = PA_USEC_PER_SEC;
// The pauses between attempts to reach a server that went away.
constexpr pa_usec_t kFirstRetry = 100 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLongestRetry = 800 * PA_USEC_PER_MSEC;

uint32_t BytesOf(uint32_t ms) {
  return static_cast<uint32_t>(kMixerRate * ms / 1000 * kFrameBytes);
}

struct PulseSink {
  std::mutex life;  // taken before the loop's lock: guards loop and api against a stop
  pa_threaded_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  // Everything below is guarded by the loop's lock (the loop's callbacks hold it).
  std::string sinkName;  // empty: the server's default, followed as it changes
  bool running = false;
  bool starting = false;   // StartPulseSink waits: a failure is its answer, not retried
  std::string startError;  // why the start failed
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  uint64_t connection = 0;   // counts connections: an ending reported late finds it moved on
  bool streamReady = false;  // the stream plays (or is corked)
  bool corked = false;
  pa_time_event* closer = nullptr;  // ends a long rest
  bool closedForRest = false;       // the stream was closed by a long rest
  size_t leadIn = 0;                // silent frames still owed to a new stream
  bool failing = false;             // the last attempt to reach the server failed
  pa_time_event* retry = nullptr;
  pa_usec_t retryPause = kFirstRetry;
  size_t quietFrames = 0;    // mixed since the mixer last had something left to play
  bool nothingLeft = false;  // the last mix found nothing left after it
};

// Never destroyed: a program may leave main while the loop runs.
PulseSink& TheSink() {
  static PulseSink& sink = *new PulseSink;
  return sink;
}

void Connect(PulseSink& sink);

std::string OrProgramName(const std::string& name) {
  return name.empty() ? std::string(program_invocation_short_name) : name;
}

void SetProperty(pa_proplist* properties, const char* key, const std::string& value) {
  if (!value.empty()) pa_proplist_sets(properties, key, value.c_str());
}

void Unref(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

pa_time_event* After(PulseSink& sink, pa_usec_t pause, pa_time_event_cb_t callback, void* data) {
  timeval when{};
  pa_gettimeofday(&when);
  pa_timeval_add(&when, pause);
  return sink.api->time_new(sink.api, &when, callback, data);
}

// Waits, with the loop's lock held on a thread other than the loop's, until done() or until
// `timeout` has passed; returns done().
template <typename Done>
bool WaitFor(PulseSink& sink, pa_usec_t timeout, Done done) {
  struct Expiry {
    pa_threaded_mainloop* loop;
    bool expired = false;
  } expiry{sink.loop};
  pa_time_event* timer = After(
      sink, timeout,
      [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* ended = static_cast<Expiry*>(data);
        ended->expired = true;
        pa_threaded_mainloop_signal(ended->loop, 0);
      },
      &expiry);
  while (!done() && !expiry.expired) pa_threaded_mainloop_wait(sink.loop);
  sink.api->time_free(timer);
  return done();
}

void CancelClose(PulseSink& sink) {
  if (sink.closer != nullptr) sink.api->time_free(sink.closer);
  sink.closer = nullptr;
}

void CloseStream(PulseSink& sink) {
  CancelClose(sink);
  if (sink.stream != nullptr) {
    pa_stream_set_state_callback(sink.stream, nullptr, nullptr);
    pa_stream_set_write_callback(sink.stream, nullptr, nullptr);
    if (sink.streamReady) pa_stream_disconnect(sink.stream);
    pa_stream_unref(sink.stream);
    sink.stream = nullptr;
  }
  sink.streamReady = false;
  sink.corked = false;
}

// Lets go of the stream and the connection, without waiting for the server.
void Drop(PulseSink& sink) {
  CloseStream(sink);
  sink.closedForRest = false;
  if (sink.context != nullptr) {
    pa_context_set_state_callback(sink.context, nullptr, nullptr);
    pa_context_disconnect(sink.context);
    pa_context_unref(sink.context);
    sink.context = nullptr;
  }
  sink.streamReady = false;
  sink.corked = false;
  ++sink.connection;  // an ending still to be reported is of the connection dropped here
}

void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
  auto& sink = *static_cast<PulseSink*>(data);
  api->time_free(event);
  sink.retry = nullptr;
  // While the layer rests, the next sound reconnects (WakePulseSink).
  if (sink.running && !Resting()) Connect(sink);
}

void RetryLater(PulseSink& sink) {
  if (sink.retry != nullptr) return;
  sink.retry = After(sink, sink.retryPause, OnRetry, &sink);
  sink.retryPause = std::min(sink.retryPause * 2, kLongestRetry);
}

// The stream or the connection ended: during the start that is the start's answer; after it,
// the server is reached again.
void Ended(PulseSink& sink, const std::string& why) {
  const bool wasPlaying = sink.streamReady || sink.closedForRest;
  Drop(sink);
  pa_threaded_mainloop_signal(sink.loop, 0);
  if (sink.starting) {
    sink.startError = why;
    return;
  }
  if (!sink.running) return;
  if (wasPlaying) {
    WaveDebug("the audio device was lost (the sound server went away?); reopening it");
    sink.retryPause = kFirstRetry;
    if (!Resting()) Connect(sink);
    return;
  }
  if (!sink.failing) WaveDebug("the audio output cannot resume: %s; retrying", why.c_str());
  sink.failing = true;
  RetryLater(sink);
}

// Ended, from within libpulse's callbacks: the stream and the connection stop reporting at
// once, and are let go of once libpulse has returned (freeing them under its own dispatch
// is not allowed).
void EndLater(PulseSink& sink, std::string why) {
  if (sink.stream != nullptr) {
    pa_stream_set_state_callback(sink.stream, nullptr, nullptr);
    pa_stream_set_write_callback(sink.stream, nullptr, nullptr);
  }
  if (sink.context != nullptr) pa_context_set_state_callback(sink.context, nullptr, nullptr);
  struct Ending {
    PulseSink* sink;
    uint64_t connection;
    std::string why;
  };
  pa_mainloop_api_once(
      sink.api,
      [](pa_mainloop_api*, void* data) {
        std::unique_ptr<Ending> ending(static_cast<Ending*>(data));
        if (ending->sink->connection == ending->connection) Ended(*ending->sink, ending->why);
      },
      new Ending{&sink, sink.connection, std::move(why)});
}

void OnLongRest(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* data) {
  auto& sink = *static_cast<PulseSink*>(data);
  api->time_free(event);
  sink.closer = nullptr;
  if (!sink.corked) return;
  CloseStream(sink);
  sink.closedForRest = true;
}

void Cork(PulseSink& sink, bool cork) {
  sink.corked = cork;
  sink.quietFrames = 0;
  sink.nothingLeft = false;
  Unref(pa_stream_cork(sink.stream, cork ? 1 : 0, nullptr, nullptr));
  CancelClose(sink);
  if (cork) sink.closer = After(sink, kCloseAfterRest, OnLongRest, &sink);
  pa_threaded_mainloop_signal(sink.loop, 0);  // AwaitPulseSinkQuiet
}

void OnWritable(pa_stream* stream, size_t bytes, void* data) {
  auto& sink = *static_cast<PulseSink*>(data);
  // A request that crossed the cork: what the mixer has now waits for the uncork.
  if (sink.corked) return;
  while (bytes >= kFrameBytes) {
    void* buffer = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) return;
    size = std::min(size, bytes) / kFrameBytes * kFrameBytes;
    if (size == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    auto* out = static_cast<int16_t*>(buffer);
    size_t frames = size / kFrameBytes;
    const size_t lead = std::min(sink.leadIn, frames);
    std::fill(out, out + lead * kMixerChannels, int16_t{0});
    sink.leadIn -= lead;
    out += lead * kMixerChannels;
    frames -= lead;
    const bool audible = frames == 0 || MixRealTime(out, frames);
    // The block that found nothing left may still end with the sound; the silence counts after.
    sink.quietFrames = !audible && sink.nothingLeft ? sink.quietFrames + frames : 0;
    sink.nothingLeft = !audible;
    if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
  if (sink.quietFrames >= kDrainFrames) Cork(sink, true);
}

void OnStreamState(pa_stream* stream, void* data) {
  auto& sink = *static_cast<PulseSink*>(data);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      sink.streamReady = true;
      sink.corked = false;
      sink.quietFrames = 0;
      sink.nothingLeft = false;
      sink.retryPause = kFirstRetry;
      if (sink.failing) WaveDebug("the audio output plays again");
      sink.failing = false;
      pa_threaded_mainloop_signal(sink.loop, 0);
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
      const int error = pa_context_errno(pa_stream_get_context(stream));
      if (error == PA_ERR_NOENTITY && !sink.sinkName.empty()) {
        EndLater(sink, "the sound server has no sink named " + sink.sinkName);
      } else {
        EndLater(sink, std::string("the sound server ended the stream: ") + pa_strerror(error));
      }
      break;
    }
    default:
      break;
  }
}

void OpenStream(PulseSink& sink) {
  const WaveOutputIdentity identity = OutputIdentity();
  const std::string title = OrProgramName(OutputTitle());
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
  SetProperty(properties, PA_PROP_APPLICATION_ICON_NAME, identity.iconName);
  const pa_sample_spec format{PA_SAMPLE_S16LE, kMixerRate, static_cast<uint8_t>(kMixerChannels)};
  sink.stream =
      pa_stream_new_with_proplist(sink.context, title.c_str(), &format, nullptr, properties);
  pa_proplist_free(properties);
  if (sink.stream == nullptr) {
    EndLater(sink, std::string("no stream to the sound server: ") +
                       pa_strerror(pa_context_errno(sink.context)));
    return;
  }
  pa_stream_set_state_callback(sink.stream, OnStreamState, &sink);
  pa_stream_set_write_callback(sink.stream, OnWritable, &sink);
  sink.leadIn = kLeadInFrames;
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = BytesOf(kTargetMs);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = BytesOf(kRequestMs);
  attributes.fragsize = static_cast<uint32_t>(-1);
  const char* device = sink.sinkName.empty() ? nullptr : sink.sinkName.c_str();
  if (pa_stream_connect_playback(sink.stream, device, &attributes, PA_STREAM_NOFLAGS, nullptr,
                                 nullptr) < 0) {
    EndLater(sink, std::string("the sound server refused the stream: ") +
                       pa_strerror(pa_context_errno(sink.context)));
  }
}

void OnContextState(pa_context* context, void* data) {
  auto& sink = *static_cast<PulseSink*>(data);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      OpenStream(sink);
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      EndLater(sink,
               std::string("no sound server answers: ") + pa_strerror(pa_context_errno(context)));
      break;
    default:
      break;
  }
}

void Connect(PulseSink& sink) {
  const WaveOutputIdentity identity = OutputIdentity();
  const std::string name = OrProgramName(identity.name);
  pa_proplist* properties = pa_proplist_new();
  SetProperty(properties, PA_PROP_APPLICATION_NAME, name);
  SetProperty(properties, PA_PROP_APPLICATION_ID, identity.applicationId);
  SetProperty(properties, PA_PROP_APPLICATION_ICON_NAME, identity.iconName);
  pa_context* context = pa_context_new_with_proplist(sink.api, name.c_str(), properties);
  pa_proplist_free(properties);
  if (context == nullptr) {
    Ended(sink, "libpulse cannot make a connection");
    return;
  }
  sink.context = context;
  ++sink.connection;
  pa_context_set_state_callback(context, OnContextState, &sink);
  // Never start a server of our own: without one the layer plays through SDL.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 &&
      sink.context == context) {
    Ended(sink, std::string("no sound server answers: ") + pa_strerror(pa_context_errno(context)));
  }
}

void FreeLoop(PulseSink& sink) {
  pa_threaded_mainloop_stop(sink.loop);
  pa_threaded_mainloop_free(sink.loop);
  sink.loop = nullptr;
  sink.api = nullptr;
}

}  // namespace

bool StartPulseSink(const std::string& sinkName, std::string* error) {
  PulseSink& sink = TheSink();
  std::lock_guard life(sink.life);
  sink.loop = pa_threaded_mainloop_new();
  if (sink.loop == nullptr) {
    *error = "libpulse cannot make its main loop";
    return false;
  }
  sink.api = pa_threaded_mainloop_get_api(sink.loop);
  pa_threaded_mainloop_set_name(sink.loop, "pulse sink");
  if (pa_threaded_mainloop_start(sink.loop) < 0) {
    *error = "libpulse cannot start its main loop";
    pa_threaded_mainloop_free(sink.loop);
    sink.loop = nullptr;
    return false;
  }
  pa_threaded_mainloop_lock(sink.loop);
  sink.sinkName = sinkName;
  sink.running = true;
  sink.starting = true;
  sink.startError.clear();
  sink.failing = false;
  sink.retryPause = kFirstRetry;
  Connect(sink);
  WaitFor(sink, kStartTimeout, [&sink] { return sink.streamReady || !sink.startError.empty(); });
  sink.starting = false;
  const std::string failure = sink.startError;
  if (!failure.empty()) {
    sink.running = false;
    Drop(sink);
  }
  pa_threaded_mainloop_unlock(sink.loop);
  if (failure.empty()) return true;
  FreeLoop(sink);
  *error = failure;
  return false;
}

void StopPulseSink() {
  PulseSink& sink = TheSink();
  std::lock_guard life(sink.life);
  if (sink.loop == nullptr) return;
  pa_threaded_mainloop_lock(sink.loop);
  sink.running = false;
  if (sink.retry != nullptr) sink.api->time_free(sink.retry);
  sink.retry = nullptr;
  Drop(sink);
  pa_threaded_mainloop_unlock(sink.loop);
  FreeLoop(sink);
}

void AwaitPulseSinkQuiet() {
  PulseSink& sink = TheSink();
  std::lock_guard life(sink.life);
  if (sink.loop == nullptr) return;
  pa_threaded_mainloop_lock(sink.loop);
  if (sink.streamReady &&
      !WaitFor(sink, kQuietTimeout, [&sink] { return !sink.streamReady || sink.corked; })) {
    WaveDebug("the sound server does not answer; its last sound is left unheard");
  }
  pa_threaded_mainloop_unlock(sink.loop);
}

void WakePulseSink() {
  PulseSink& sink = TheSink();
  std::lock_guard life(sink.life);
  if (sink.loop == nullptr) return;
  pa_threaded_mainloop_lock(sink.loop);
  if (sink.running && sink.streamReady && sink.corked) {
    Cork(sink, false);
  } else if (sink.running && sink.closedForRest) {
    sink.closedForRest = false;
    OpenStream(sink);
  } else if (sink.running && sink.context == nullptr && sink.retry == nullptr) {
    Connect(sink);  // the server went away while the layer rested
  }
  pa_threaded_mainloop_unlock(sink.loop);
}

void RetitlePulseSink() {
  PulseSink& sink = TheSink();
  std::lock_guard life(sink.life);
  if (sink.loop == nullptr) return;
  pa_threaded_mainloop_lock(sink.loop);
  if (sink.streamReady) {
    const std::string title = OrProgramName(OutputTitle());
    Unref(pa_stream_set_name(sink.stream, title.c_str(), nullptr, nullptr));
  }
  pa_threaded_mainloop_unlock(sink.loop);
}

}  // namespace pulsewell::platform::wave_detail
