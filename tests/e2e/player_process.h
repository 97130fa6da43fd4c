// Drives the real player for the end-to-end tests: starts bin/pulsewell with its own runtime
// folder (so the instance lock is private to the test), finds its X window, taps and types
// with xdotool, captures the window with ImageMagick's import, and waits for the process to
// end. Needs the services of scripts/with-services (DISPLAY, PULSE_SERVER).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/background_command.h"

namespace pulsewell::e2e {

// Packed 8-bit RGB rows, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  Image Crop(int left, int top, int right, int bottom) const;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Share of pixels whose channels differ by more than `tolerance` (0..1); 1 for a size mismatch.
double DifferingShare(const Image& a, const Image& b, int tolerance = 40);
// Share of pixels within `tolerance` of the colour.
double ColourShare(const Image& image, uint8_t r, uint8_t g, uint8_t b, int tolerance = 8);

// P6 portable pixmaps, the form of the kept expected images.
bool ReadPpm(const std::string& path, Image* image);
bool WritePpm(const std::string& path, const Image& image);
// An uncompressed 8- or 24-bit BMP (the committed artwork).
bool ReadBmp(const std::string& path, Image* image);

// Runs a command (no shell) and returns its exit code (-1 when it could not run); its standard
// output goes to *output when given.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

class PlayerProcess {
 public:
  // `runtimeDir` becomes the player's XDG_RUNTIME_DIR.
  explicit PlayerProcess(std::string runtimeDir);
  ~PlayerProcess();  // kills a player still running

  // Starts the player with `arguments`; `unsetDisplay` runs it without DISPLAY. `environment`
  // holds further NAME=VALUE settings. Its remembered settings go to the runtime folder
  // (XDG_STATE_HOME), so every test starts without them unless it starts twice.
  bool Start(bool unsetDisplay = false, const std::vector<std::string>& environment = {},
             const std::vector<std::string>& arguments = {});
  // Polls until the player's window exists (true) or the timeout passes.
  bool WaitForWindow(int timeoutMs);
  // Polls until the process ends; true with *exitCode when it did within the timeout.
  bool WaitForExit(int timeoutMs, int* exitCode);
  bool Running();
  // Sends `signal` to the player (SIGSTOP and SIGCONT to hold it and let it go on).
  void Signal(int signal);

  std::string WindowId() const { return window; }
  bool WindowSize(int* width, int* height);
  Image Capture();
  // Polls captures until `matches` holds for one (true) or the timeout passes; the last
  // capture goes to *last.
  template <typename Predicate>
  bool WaitForScreen(Predicate matches, int timeoutMs, Image* last = nullptr);

  void Tap(int x, int y);
  void Key(const std::string& keys);  // xdotool key syntax: "ctrl+q", "Down"

  std::string StandardOutput() const;
  std::string StandardError() const;

 private:
  std::string runtimeDir;
  pid_t pid = -1;
  std::string window;
  std::string outputPath;
  std::string errorPath;
};

// Milliseconds slept between polls.
inline constexpr int kPollMs = 50;
void SleepMs(int ms);

template <typename Predicate>
bool PlayerProcess::WaitForScreen(Predicate matches, int timeoutMs, Image* last) {
  for (int waited = 0;; waited += kPollMs) {
    Image image = Capture();
    const bool ok = image.width > 0 && matches(image);
    if (last) *last = std::move(image);
    if (ok) return true;
    if (waited >= timeoutMs) return false;
    SleepMs(kPollMs);
  }
}

}  // namespace pulsewell::e2e
