// The sdl sink: one SDL audio device at the mixer's format with a small buffer, so that the
// latency is the program's own queue plus about 23 ms.
#include <SDL.h>

#include "platform/wave/sink.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"

namespace platform::wave_detail {

namespace {

constexpr Uint16 kSdlBufferFrames = 1024;
SDL_AudioDeviceID gDevice = 0;  // used only under the output control's lock

void SDLCALL SdlAudioProc(void*, Uint8* stream, int length) {
  MixRealTime(reinterpret_cast<int16_t*>(stream),
              static_cast<size_t>(length) / (kMixerChannels * sizeof(int16_t)));
}

}  // namespace

bool StartSdlSink(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("SDL audio could not start: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kMixerRate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(kMixerChannels);
  want.samples = kSdlBufferFrames;
  want.callback = SdlAudioProc;
  SDL_AudioSpec have{};
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (gDevice == 0) {
    *error = std::string("no SDL audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(gDevice, 0);
  return true;
}

void StopSdlSink() {
  if (gDevice == 0) return;
  SDL_CloseAudioDevice(gDevice);  // waits for a running SdlAudioProc
  gDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::wave_detail
