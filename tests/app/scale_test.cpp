// The player drawn at scales 2 and 3 against scale 1, on the offscreen display: each screen is
// drawn anew at the finer resolution (not the 1× picture enlarged) and shows the same thing
// in the same place (it matches the 1× picture when reduced), and taps at the buttons'
// logical centres, given in the display's pixels, reach the same buttons at every scale.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/window.h"
#include "tests/app/dialog_test_support.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

// Runs `work` with the window system at `scale` and the program's main window, in a child
// process of its own: the program keeps its fonts, bitmaps and image lists until its process
// ends, so one process holds one life. Returns what `work` returned; empty when the child
// failed.
std::vector<uint8_t> InPlayerAtScale(int scale, const std::function<std::vector<uint8_t>()>& work) {
  test::PrivateRuntimeDirectory runtime{"pulsewell-scale-test"};
  int pipeEnds[2];
  if (runtime.Path().empty() || pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "no runtime folder or pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("PULSEWELL_SCALE", std::to_string(scale).c_str(), 1);
    bool ok = HostInit() && HostScale() == scale;
    RegisterResources(GetModuleHandle(nullptr));
    const ProgramObjects objects;
    ok = ok && CreateMainWindow(GetModuleHandle(nullptr), SW_SHOW);
    std::vector<uint8_t> bytes;
    if (ok) {
      HostRunUntilIdle();
      bytes = work();
    } else {
      std::fprintf(stderr, "no player at scale %d: %s\n", scale, HostError().c_str());
    }
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t written = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
      if (written <= 0) _exit(1);
      done += static_cast<size_t>(written);
    }
    _exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the player at scale " << scale << " failed";
  if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return bytes;
}

// What a screen shows: the main window, or something opened over it.
struct Scene {
  const char* name;
  std::function<ScreenImage()> capture;
};

ScreenImage CaptureNow() {
  HostRunUntilIdle();
  return HostCaptureScreen();
}

// Captures while a modal dialog opened by `command` runs (on a landscape screen when
// `rotated`), then closes it.
ScreenImage CaptureModal(int command, bool rotated = false) {
  ScreenImage image;
  RunWhileModal(
      [&] { SendMessage(pulsewell::MainWindow(), WM_COMMAND, static_cast<WPARAM>(command), 0); },
      [&] {
        if (rotated) HostRotateScreen();
        image = CaptureNow();
        if (rotated) HostRotateScreen();
        PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
      });
  return image;
}

const Scene kScenes[] = {
    {"main", CaptureNow},
    {"list",
     [] {
       HostTap(100, 14);  // the preset list's field
       ScreenImage image = CaptureNow();
       HostKeyPress(VK_ESCAPE, false);
       return image;
     }},
    {"help", [] { return CaptureModal(CmdHelp); }},
    {"about", [] { return CaptureModal(CmdAbout); }},
    {"about, landscape", [] { return CaptureModal(CmdAbout, true); }},
};

// The child sends the picture's pixels, then its width, height and scale as 16-bit values.
ScreenImage CaptureAt(int scale, const Scene& scene) {
  const std::vector<uint8_t> bytes = InPlayerAtScale(scale, [&] {
    const ScreenImage image = scene.capture();
    std::vector<uint8_t> out = image.rgb;
    for (int value : {image.width, image.height, image.scale}) {
      out.push_back(static_cast<uint8_t>(value & 0xFF));
      out.push_back(static_cast<uint8_t>(value >> 8));
    }
    return out;
  });
  ScreenImage image;
  if (bytes.size() < 6) return image;
  const auto value = [&](size_t fromEnd) {
    const size_t at = bytes.size() - fromEnd;
    return bytes[at] | (bytes[at + 1] << 8);
  };
  image.width = value(6);
  image.height = value(4);
  image.scale = value(2);
  image.rgb.assign(bytes.begin(), bytes.end() - 6);
  EXPECT_EQ(image.rgb.size(), static_cast<size_t>(image.width * image.height * 3));
  EXPECT_EQ(image.scale, scale);
  return image;
}

int Channel(const ScreenImage& image, int x, int y, int c) {
  return image.rgb[static_cast<size_t>((y * image.width + x) * 3 + c)];
}

// Pixels of `fine` that differ from the nearest-neighbour enlargement of `coarse`.
int DifferingFromEnlarged(const ScreenImage& fine, const ScreenImage& coarse, int scale) {
  int differing = 0;
  for (int y = 0; y < fine.height; ++y) {
    for (int x = 0; x < fine.width; ++x) {
      if (fine.Pixel(x, y) != coarse.Pixel(x / scale, y / scale)) ++differing;
    }
  }
  return differing;
}

// The mean difference per channel (0-255) between `fine` reduced by averaging each
// scale × scale block and `coarse` moved by (dx, dy) logical pixels, over the pixels that
// stay inside at every move of one pixel.
double MeanDifferenceReduced(const ScreenImage& fine, const ScreenImage& coarse, int scale, int dx,
                             int dy) {
  double total = 0;
  int count = 0;
  for (int y = 1; y < coarse.height - 1; ++y) {
    for (int x = 1; x < coarse.width - 1; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int fy = 0; fy < scale; ++fy) {
          for (int fx = 0; fx < scale; ++fx)
            sum += Channel(fine, x * scale + fx, y * scale + fy, c);
        }
        total += std::abs(static_cast<double>(sum) / (scale * scale) -
                          Channel(coarse, x - dx, y - dy, c));
        ++count;
      }
    }
  }
  return total / count;
}

TEST(DrawnAtScale, EveryScreenIsDrawnFinerAndShowsTheSameAsAtScaleOne) {
  for (const Scene& scene : kScenes) {
    const ScreenImage coarse = CaptureAt(1, scene);
    ASSERT_GT(coarse.width, 0) << scene.name;
    for (int scale : {2, 3}) {
      const ScreenImage fine = CaptureAt(scale, scene);
      ASSERT_EQ(fine.width, coarse.width * scale) << scene.name;
      ASSERT_EQ(fine.height, coarse.height * scale) << scene.name;
      const double differing =
          double(DifferingFromEnlarged(fine, coarse, scale)) / (fine.width * fine.height);
      const double reduced = MeanDifferenceReduced(fine, coarse, scale, 0, 0);
      double nearestMoved = 255;
      for (const auto& [dx, dy] :
           {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        nearestMoved = std::min(nearestMoved, MeanDifferenceReduced(fine, coarse, scale, dx, dy));
      }
      // Text edges and artwork carry detail of their own...
      EXPECT_GT(differing, 0.01) << scene.name << " at " << scale;
      // ...and the picture shows what the 1x one shows where it shows it: reduced, it is
      // close to the 1x picture, and closer than to that picture moved by one pixel.
      EXPECT_LT(reduced, 10.0) << scene.name << " at " << scale;
      EXPECT_LT(reduced, nearestMoved) << scene.name << " at " << scale;
    }
  }
}

// Each button's control id and logical centre.
struct Button {
  int id;
  int x, y;
};
constexpr Button kButtons[] = {{CmdPlayPause, 62 + 29, 227 + 29},
                               {CmdStop, 11 + 22, 233 + 22},
                               {CmdVolumeDown, 143 + 22, 233 + 22},
                               {CmdVolumeUp, 192 + 22, 233 + 22},
                               {CmdHelp, 212 + 11, 5 + 11}};

std::vector<uint8_t>& Commands() {
  static std::vector<uint8_t> commands;
  return commands;
}
WNDPROC& ProgramProc() {
  static WNDPROC proc = nullptr;
  return proc;
}
// Records the buttons' commands (their low bytes) instead of carrying them out.
LRESULT RecordCommandsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Commands().push_back(static_cast<uint8_t>(LOWORD(wParam)));
    return 0;
  }
  return CallWindowProc(ProgramProc(), window, message, wParam, lParam);
}

// A press and release of the host's mouse at a point of the display.
void ClickDisplayAt(int x, int y) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  HostRunUntilIdle();
}

TEST(DrawnAtScale, TapsAtTheButtonsCentresReachTheSameButtonsAtEveryScale) {
  std::vector<uint8_t> expected;
  for (const Button& button : kButtons) expected.push_back(static_cast<uint8_t>(button.id));
  for (int scale : {1, 2, 3}) {
    const std::vector<uint8_t> commands = InPlayerAtScale(scale, [scale] {
      HWND window = pulsewell::MainWindow();
      ProgramProc() = reinterpret_cast<WNDPROC>(GetWindowLong(window, GWL_WNDPROC));
      SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<intptr_t>(RecordCommandsProc));
      for (const Button& button : kButtons) {
        // The display pixel in the middle of the logical pixel at the centre.
        ClickDisplayAt(button.x * scale + scale / 2, button.y * scale + scale / 2);
      }
      return Commands();
    });
    EXPECT_EQ(commands, expected) << "at scale " << scale;
  }
}

}  // namespace
}  // namespace pulsewell
