// The real-time sinks behind the mixer. Each pulls MixRealTime() from a thread of its own at
// the mixer's rate, and rests (no thread wakes for it) while the layer has nothing to play.
// Started and stopped by the output control only (one sink at a time).
#pragma once

#include <string>

#include "platform/wave/wave_output_names.h"

namespace pulsewell::platform::wave_detail {

struct SinkChoice {
  // kAny: the sound server when one answers, else SDL.
  enum class Kind { kAny, kPulse, kSdl, kNull, kFile };
  Kind kind = Kind::kAny;
  std::string path;  // for kFile
  std::string sink;  // for kPulse: the server's sink to play on; empty for its default
};

// Parses a PULSEWELL_AUDIO value (null or empty means the default, kAny).
bool ParseSinkChoice(const char* value, SinkChoice* choice, std::string* error);

// The desktop's sound server (PulseAudio, or PipeWire's PulseAudio service) through libpulse.
// Fails when no server answers, or when the named sink (if any) does not exist.
bool StartPulseSink(const std::string& sink, std::string* error);
void StopPulseSink();

// The speakers through one SDL audio device.
bool StartSdlSink(std::string* error);
void StopSdlSink();

// A thread pulling at the real-time rate; records to a WAV file when path is not empty.
bool StartPacedSink(const std::string& path, std::string* error);
void StopPacedSink();

// Wait, for a bounded time, until the sink has played out what was mixed and rests: the
// sdl sink until its device is closed, the paced sink until the mixer found nothing left.
void AwaitPulseSinkQuiet();
void AwaitSdlSinkQuiet();
void AwaitPacedSinkQuiet();

// Ends a rest of the running sink (called without the layer's lock). Harmless when no sink
// runs or it does not rest.
void WakeSink();
void WakePulseSink();
void WakeSdlSink();
void WakePacedSink();

// Hands the output's title (OutputTitle()) to the running sink, if it shows one. Called
// without the layer's lock.
void RetitleSink();
void RetitlePulseSink();

// What SetWaveOutputIdentity and SetWaveOutputTitle stored; the title falls back to the name.
WaveOutputIdentity OutputIdentity();
std::string OutputTitle();

// The thread that runs completion callbacks for the real-time sinks.
bool StartNotifier(std::string* error);
void StopNotifier();

}  // namespace pulsewell::platform::wave_detail
