// What tests need to look at and drive the emulated screen: captures, screenshots, synthetic
// stylus and keys, and a loop run that stops when nothing is pending. Linked by tests only.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message/types.h"

namespace pulsewell::platform {

// The composed emulated screen as tightly packed 8-bit RGB rows, top row first, in the
// display's pixels (`scale` to each logical pixel, each way).
struct ScreenImage {
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<uint8_t> rgb;
  // 0x00BBGGRR of one pixel, CLR_INVALID-like 0xFFFFFFFF outside.
  uint32_t Pixel(int x, int y) const;
};
ScreenImage HostCaptureScreen();
// Writes the composed screen as a BMP file; false with HostError() on failure.
bool HostSaveScreenshot(const std::string& path);

// Synthetic input at emulated-screen coordinates, queued exactly like the host's own events
// (so capture, hit testing and disabled windows apply). `ctrl` holds Control for the key.
void HostPointerDown(int x, int y);
void HostPointerMove(int x, int y);
void HostPointerUp(int x, int y);
void HostTap(int x, int y);                     // down and up at one point
void HostKeyPress(UINT virtualKey, bool ctrl);  // down and up
void HostKeyPress(UINT virtualKey, bool ctrl, bool alt);
// Down, `repeats` auto-repeated downs as a key held down gives, and up.
void HostKeyHeld(UINT virtualKey, bool ctrl, int repeats);
void HostWheel(int notches);  // positive away from the user

// Dispatches every pending message (posted, input, paint, due timers) until none is left,
// then presents. Does not wait. Returns false when WM_QUIT was found (it is posted again).
bool HostRunUntilIdle();

}  // namespace pulsewell::platform
