// The player on the desktop's media controls: what the session bus reads of the player, and
// its requests, carried out on the user-interface thread as the buttons and the list would.
//
// Threads: StartMediaControls, StopMediaControls and OnMediaRequest on the user-interface
// thread (OnMediaRequest from the main window's procedure, for kMsgMediaRequest); the media
// session's hooks run on the bus thread and only read the player's thread-safe queries or post.
#pragma once

#include "platform/message/message.h"

namespace pulsewell {

// Posted to the main window by the bus thread: wParam a platform::MediaRequest, lParam the
// volume percent (already on the 5 % steps) for SetVolume.
inline constexpr platform::UINT kMsgMediaRequest = platform::WM_USER + 2;
// Posted by the bus thread for Seek and SetPosition: lParam the place in ms, from 0 on.
inline constexpr platform::UINT kMsgMediaSeek = platform::WM_USER + 3;

// Connects to the session bus and offers the media controls; without a bus the player runs
// on as before.
void StartMediaControls();
void StopMediaControls();

// Tells the desktop that the play state, the preset or the volume may have changed. Any
// thread.
void MediaControlsChanged();

// The player has moved to another place in the run (a key or a bus request): the desktop
// hears of it (Seeked). Any thread.
void MediaSeeked();

void OnMediaRequest(platform::HWND window, platform::WPARAM request, platform::LPARAM percent);
// Moves the run to `ms` (a kMsgMediaSeek), and tells the desktop when it did.
void OnMediaSeek(platform::LPARAM ms);

}  // namespace pulsewell
