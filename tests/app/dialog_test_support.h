// Helpers of the dialog tests: bringing up the window system with the program's resources,
// reading a registered template, and looking at the emulated screen's pixels.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/single_instance.h"
#include "platform/host/testing/host_driver.h"
#include "platform/message/message.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell {

inline constexpr uint32_t kBlack = 0x000000;

// The window system with the program's resources and its main window, the owner of the
// dialogs: brought up by the first test that needs it and taken down after the last. The
// instance lock goes to a private folder so parallel test runs do not meet.
class DialogTestHost : public ::testing::Environment {
 public:
  static void Start() {
    using namespace pulsewell::platform;
    if (MainWindow() != nullptr) return;
    runtime() = std::make_unique<test::PrivateRuntimeDirectory>("pulsewell-dialogs");
    ASSERT_FALSE(runtime()->Path().empty());
    ASSERT_TRUE(HostInit()) << HostError();
    RegisterResources(GetModuleHandle(nullptr));
    objects() = std::make_unique<ProgramObjects>();
    ASSERT_TRUE(CreateMainWindow(GetModuleHandle(nullptr), SW_SHOWNORMAL));
    HostRunUntilIdle();
  }
  void TearDown() override {
    using namespace pulsewell::platform;
    if (!runtime()) return;
    if (IsWindow(MainWindow())) DestroyWindow(MainWindow());
    HostRunUntilIdle();
    CloseInstanceLock();
    objects().reset();
    HostShutdown();
    runtime().reset();
  }

 private:
  static std::unique_ptr<ProgramObjects>& objects() {
    static std::unique_ptr<ProgramObjects> built;
    return built;
  }
  static std::unique_ptr<test::PrivateRuntimeDirectory>& runtime() {
    static std::unique_ptr<test::PrivateRuntimeDirectory> folder;
    return folder;
  }
};
inline ::testing::Environment* const kDialogTestHost =
    ::testing::AddGlobalTestEnvironment(new DialogTestHost);

inline void StartDialogTestHost() {
  DialogTestHost::Start();
}

inline const void* TemplateBytes(unsigned id) {
  using namespace pulsewell::platform;
  HINSTANCE instance = GetModuleHandle(nullptr);
  HRSRC resource = FindResource(instance, MAKEINTRESOURCE(static_cast<uint16_t>(id)), RT_DIALOG);
  return resource ? LockResource(LoadResource(instance, resource)) : nullptr;
}

struct Box {
  bool found = false;
  int left = 0;
  int top = 0;
};

// A rectangle of the screen as 0x00BBGGRR pixels.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Image&) const = default;

  // Whether `count` rows from `row` equal `other`'s rows from `otherRow`.
  bool RowsEqual(int row, const Image& other, int otherRow, int count) const {
    for (int y = 0; y < count; ++y) {
      for (int x = 0; x < width; ++x) {
        if (At(x, row + y) != other.At(x, otherRow + y)) return false;
      }
    }
    return true;
  }
  // The top-most row and left-most column of the pixels in [left, right) × [top, bottom)
  // that differ from `background`.
  Box InkBox(int left, int top, int right, int bottom, uint32_t background) const {
    Box box{false, right, bottom};
    for (int y = top; y < bottom && y < height; ++y) {
      for (int x = left; x < right && x < width; ++x) {
        if (At(x, y) == background) continue;
        box.found = true;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
      }
    }
    return box;
  }
  bool Contains(int left, int top, int right, int bottom, uint32_t colour) const {
    for (int y = top; y < bottom && y < height; ++y) {
      for (int x = left; x < right && x < width; ++x) {
        if (At(x, y) == colour) return true;
      }
    }
    return false;
  }
};

// The window's client area as the screen shows it now.
inline Image CaptureClient(platform::HWND window) {
  using namespace pulsewell::platform;
  HostRunUntilIdle();
  const ScreenImage screen = HostCaptureScreen();
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  Image image;
  image.width = client.right;
  image.height = client.bottom;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.pixels.push_back(screen.Pixel(origin.x + x, origin.y + y));
    }
  }
  return image;
}

// Writes the screen to screenshots/<name>.png in the test's working directory (a BMP when
// ImageMagick is missing), for people to look at.
inline void SaveScreenshot(const std::string& name) {
  namespace fs = std::filesystem;
  platform::HostRunUntilIdle();
  fs::create_directories("screenshots");
  const std::string bmp = "screenshots/" + name + ".bmp";
  ASSERT_TRUE(platform::HostSaveScreenshot(bmp)) << platform::HostError();
  const std::string png = "screenshots/" + name + ".png";
  if (std::system(("convert " + bmp + " " + png + " 2>/dev/null").c_str()) == 0) fs::remove(bmp);
}

// Runs `action` once from inside the message loop that is running at the time: the nested
// loop of a modal dialog that `run` opens.
inline void RunWhileModal(const std::function<void()>& run, std::function<void()> action) {
  static std::function<void()> pending;
  pending = std::move(action);
  platform::SetTimer(nullptr, 0, 1,
                     [](platform::HWND, platform::UINT, platform::UINT_PTR id, uint32_t) {
                       platform::KillTimer(nullptr, id);
                       if (pending) std::exchange(pending, nullptr)();
                     });
  run();
  EXPECT_FALSE(pending) << "the dialog ended before the action ran";
  pending = nullptr;
}

// Taps the OK button at the right of a dialog's title bar.
inline void TapTitleBarOk(platform::HWND dialog) {
  using namespace pulsewell::platform;
  RECT frame{};
  GetWindowRect(dialog, &frame);
  HostTap(frame.right - 12, frame.top + GetSystemMetrics(SM_CYCAPTION) / 2);
}

// A control's rectangle in its dialog's client coordinates.
inline platform::RECT ControlRect(platform::HWND dialog, int id) {
  using namespace pulsewell::platform;
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  POINT topLeft{rect.left, rect.top};
  POINT bottomRight{rect.right, rect.bottom};
  ScreenToClient(dialog, &topLeft);
  ScreenToClient(dialog, &bottomRight);
  return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace pulsewell

// Rectangles compared and printed in the tests' messages (found through the argument's
// namespace).
namespace pulsewell::platform {
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
}  // namespace pulsewell::platform
