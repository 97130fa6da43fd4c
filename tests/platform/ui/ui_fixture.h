// Shared by the window-system tests: the host on SDL's offscreen driver, a recording window
// class, and a helper that runs the loop until nothing is pending.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/message/message.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"

namespace pulsewell::platform::test {

struct Recorded {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT drawState;  // WM_DRAWITEM: the item state (the record itself does not outlive the call)
};

// Every message the test windows receive, and an optional handler that may answer first.
inline std::vector<Recorded>& Log() {
  static std::vector<Recorded> log;
  return log;
}
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Handler() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
  return handler;
}

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT drawState =
      message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemState : 0;
  Log().push_back({window, message, wParam, lParam, drawState});
  LRESULT answer = 0;
  if (Handler() && Handler()(window, message, wParam, lParam, &answer)) return answer;
  return DefWindowProc(window, message, wParam, lParam);
}

inline std::vector<UINT> MessagesTo(HWND window, UINT message) {
  std::vector<UINT> found;
  for (const Recorded& r : Log()) {
    if (r.window == window && r.message == message) found.push_back(static_cast<UINT>(r.wParam));
  }
  return found;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HostInit()) << HostError();
    Log().clear();
    Handler() = nullptr;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = L"UiTestWindow";
    RegisterClass(&windowClass);
  }
  void TearDown() override {
    Handler() = nullptr;
    HostShutdown();
  }

 public:
  // A full-screen top-level window of the recording class.
  HWND MakeTopLevel() {
    HWND window = CreateWindowEx(0, L"UiTestWindow", L"Test", WS_VISIBLE, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, 0,
                                 GetModuleHandleForTests(), nullptr);
    EXPECT_NE(window, nullptr);
    return window;
  }
  static HINSTANCE GetModuleHandleForTests();
  static void Settle() { ASSERT_TRUE(HostRunUntilIdle()); }
};

// A handler that paints the whole client area with PaintColour().
inline COLORREF& PaintColour() {
  static COLORREF colour = RGB(255, 0, 0);
  return colour;
}
inline bool PaintWholeClient(HWND window, UINT message, WPARAM, LPARAM, LRESULT* answer) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HBRUSH brush = CreateSolidBrush(PaintColour());
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  *answer = 0;
  return true;
}

}  // namespace pulsewell::platform::test

#include "platform/ui/resource.h"

inline pulsewell::platform::HINSTANCE pulsewell::platform::test::UiTest::GetModuleHandleForTests() {
  return pulsewell::platform::GetModuleHandle(nullptr);
}
