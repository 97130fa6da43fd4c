// The player on the desktop's media controls (MPRIS 2): the object /org/mpris/MediaPlayer2
// with the interfaces org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player, under the
// name org.mpris.MediaPlayer2.<busName> on the session bus (session_bus.h). Media keys and the
// desktop's media panel reach the player through it.
//
// Threads: StartMediaSession and StopMediaSession on the user-interface thread;
// MediaSessionChanged from any thread. The hooks run on the bus thread: `state` must read only
// values that are safe to read from any thread, and `request` must only post to the
// user-interface thread (it never waits for it), where the program acts on the request.
#pragma once

#include <cstdint>
#include <string>

namespace pulsewell::platform {

enum class MediaStatus { Playing, Paused, Stopped };

// What the bus reads: the play state, the selected track and where the run is.
struct MediaState {
  MediaStatus status = MediaStatus::Stopped;
  int32_t track = 0;  // index of the selected track, 0 ..  trackCount − 1
  int32_t trackCount = 0;
  std::string title;
  int64_t lengthUs = 0;
  int64_t positionUs = 0;
  double volume = 0.0;  // 0.0 .. 1.0
};

enum class MediaRequest : int32_t {
  PlayPause,
  Play,
  Pause,
  Stop,
  Next,
  Previous,
  Raise,
  Quit,
  SetVolume,  // with the asked volume, already limited to 0.0 .. 1.0
};

struct MediaSessionSetup {
  std::string busName;       // "pulsewell": the name's last part
  std::string identity;      // "Pulsewell"
  std::string desktopEntry;  // "pulsewell"
  std::string artUrl;        // file URL of the program's icon; empty for none
  MediaState (*state)() = nullptr;
  void (*request)(MediaRequest request, double volume) = nullptr;
  // Seek and SetPosition, checked: the place asked for in the current track, from 0 on (at or
  // past its length when the session is to end there). Only while the track plays or is
  // paused; like `request`, it must only post. Without it CanSeek is false and both do nothing.
  void (*seek)(int64_t positionUs) = nullptr;
};

// Registers the object and takes the name (…<busName>.instance<pid> when another process
// holds it already). Needs an open session bus; false without one, and the player runs on.
bool StartMediaSession(const MediaSessionSetup& setup);
// Tells the bus that the state, the track or the volume may have changed: the properties that
// did change are announced (PropertiesChanged). Does nothing while no session runs.
void MediaSessionChanged();
// Tells the desktop that the player has moved to `positionUs` (the Seeked signal). Any thread;
// nothing while no session runs.
void MediaSessionSeeked(int64_t positionUs);
// Drops the name and the object. Call before CloseSessionBus.
void StopMediaSession();

// The MPRIS track id of a track index, an object path.
std::string MediaTrackId(int32_t track);

}  // namespace pulsewell::platform
