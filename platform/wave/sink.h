// The real-time sinks behind the mixer. Each pulls MixRealTime() from a thread of its own at
// the mixer's rate, and rests (no thread wakes for it) while the layer has nothing to play.
// Started and stopped by the output control only (one sink at a time).
#pragma once

#include <string>

namespace pulsewell::platform::wave_detail {

struct SinkChoice {
  enum class Kind { kSdl, kNull, kFile };
  Kind kind = Kind::kSdl;
  std::string path;  // for kFile
};

// Parses a PULSEWELL_AUDIO value (null or empty means the default, sdl).
bool ParseSinkChoice(const char* value, SinkChoice* choice, std::string* error);

// The speakers through one SDL audio device.
bool StartSdlSink(std::string* error);
void StopSdlSink();

// A thread pulling at the real-time rate; records to a WAV file when path is not empty.
bool StartPacedSink(const std::string& path, std::string* error);
void StopPacedSink();

// Wait, for a bounded time, until the sink has played out what was mixed and rests: the
// sdl sink until its device is closed, the paced sink until the mixer found nothing left.
void AwaitSdlSinkQuiet();
void AwaitPacedSinkQuiet();

// Ends a rest of the running sink (called without the layer's lock). Harmless when no sink
// runs or it does not rest.
void WakeSink();
void WakeSdlSink();
void WakePacedSink();

// The thread that runs completion callbacks for the real-time sinks.
bool StartNotifier(std::string* error);
void StopNotifier();

}  // namespace pulsewell::platform::wave_detail
