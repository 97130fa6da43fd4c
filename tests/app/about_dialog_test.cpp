// The about box over the main window: its layout follows the screen's orientation, its lines
// fit their controls, and the title-bar OK and the close message end it.
#include "app/about_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/dialog_layout.h"
#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "tests/app/dialog_test_support.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

constexpr int kIcon = 201;
constexpr int kVersion = 202;
constexpr int kNotice = 203;

// Reads at most 127 characters and the terminator; a longer text would come back cut.
std::wstring Text(HWND control) {
  wchar_t buffer[128];
  GetWindowText(control, buffer, 128);
  return buffer;
}

// Copies unit by unit, which is right as long as a title holds no surrogate pairs.
std::wstring Wide(const std::u16string& text) {
  return {text.begin(), text.end()};
}

class AboutBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDialogTestHost(); }
  void TearDown() override {
    if (dialog != nullptr) DestroyWindow(dialog);
    // The screen outlives the test, so one that ends in landscape turns it back; the tests count
    // on starting in portrait.
    if (HostIsLandscape()) HostRotateScreen();
    HostRunUntilIdle();
  }

  void Open() {
    // The portrait template is passed on a landscape screen too, so the landscape layout has to
    // come from AboutDialogProc.
    dialog = CreateDialogIndirectParam(ProgramInstance(), TemplateBytes(kIddAboutPortrait),
                                       MainWindow(), AboutDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);  // the modal run shows it; a modeless one is shown here
    HostRunUntilIdle();
  }
  void Rotate() {
    HostRotateScreen();
    // The queue is drained so that what a test measures next is the dialog after it has handled
    // the turn.
    HostRunUntilIdle();
  }

  // Every control at its item's rectangle, mapped with the dialog's font, with its text.
  void ExpectLaidOutFrom(const DialogTemplate& layout) const {
    for (const DialogTemplateItem& item : layout.items) {
      // Corner plus size, in dialog units; MapDialogRect turns the same rectangle into pixels in
      // place.
      RECT expected{item.x, item.y, item.x + item.cx, item.y + item.cy};
      ASSERT_TRUE(MapDialogRect(dialog, &expected));
      EXPECT_EQ(ControlRect(dialog, item.id), expected) << "control " << item.id;
      // An item titled by an ordinal, such as the icon, has no text to compare.
      if (item.title.kind == DialogTemplateName::Kind::kString) {
        EXPECT_EQ(Text(GetDlgItem(dialog, item.id)), Wide(item.title.text));
      }
    }
  }

  HWND dialog = nullptr;
};

TEST_F(AboutBox, PortraitPutsTheLinesUnderTheIconAndLandscapeBesideIt) {
  Open();
  ExpectLaidOutFrom(AboutPortraitTemplate());
  EXPECT_GE(ControlRect(dialog, kVersion).top, ControlRect(dialog, kIcon).bottom);

  Rotate();  // while open
  ExpectLaidOutFrom(AboutLandscapeTemplate());
  EXPECT_GE(ControlRect(dialog, kVersion).left, ControlRect(dialog, kIcon).right);
  // Being right of the icon would also hold for a line diagonally below it; starting above the
  // icon's bottom edge rules that out.
  EXPECT_LT(ControlRect(dialog, kVersion).top, ControlRect(dialog, kIcon).bottom);

  Rotate();
  ExpectLaidOutFrom(AboutPortraitTemplate());
}

TEST_F(AboutBox, OpensInTheLandscapeLayoutOnALandscapeScreen) {
  Rotate();
  Open();
  ExpectLaidOutFrom(AboutLandscapeTemplate());
}

TEST_F(AboutBox, TextLinesFitTheirControls) {
  Open();
  for (bool landscape : {false, true}) {
    // The first pass measures in portrait, the second turns the same open dialog and measures
    // again.
    if (landscape) Rotate();
    for (int id : {kVersion, kNotice}) {
      HWND control = GetDlgItem(dialog, id);
      HDC dc = GetDC(control);
      // A device context starts with the default font, so the control's own is selected first;
      // otherwise the extent would belong to another font.
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
      const std::wstring text = Text(control);
      SIZE extent{};
      GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      ReleaseDC(control, dc);
      const RECT rect = ControlRect(dialog, id);
      EXPECT_LE(extent.cx, rect.right - rect.left)
          << "control " << id << ", landscape " << landscape;
      EXPECT_LE(extent.cy, rect.bottom - rect.top) << "control " << id;
    }
  }
}

// Opened as the main window opens it, and looked at.
INT_PTR RunAboutModally() {
  HINSTANCE instance = ProgramInstance();
  HRSRC resource = FindResource(instance, MAKEINTRESOURCE(kIddAboutPortrait), RT_DIALOG);
  return DialogBoxIndirectParamSized(instance, TemplateBytes(kIddAboutPortrait),
                                     SizeofResource(instance, resource), MainWindow(),
                                     AboutDialogProc, 0);
}

TEST_F(AboutBox, EnterAndEscapeEndTheModalRun) {
  struct Case {
    UINT key;
    INT_PTR result;
  };
  // The two keys end the run with different results, so mixing them up would show.
  for (const Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
    INT_PTR result = 0;
    RunWhileModal([&] { result = RunAboutModally(); }, [&] { HostKeyPress(c.key, false); });
    EXPECT_EQ(result, c.result) << "key " << c.key;
    // A modal run disables its owner while it lasts; this checks that the main window is given
    // back.
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  }
}

TEST_F(AboutBox, TitleBarOkAndCloseEndTheModalRun) {
  INT_PTR result = 0;
  RunWhileModal([&] { result = RunAboutModally(); },
                [] {
                  // The modal call does not return until the box ends, so its window is found as
                  // the active one.
                  HWND about = GetActiveWindow();
                  EXPECT_FALSE(IsWindowEnabled(MainWindow()));
                  SaveScreenshot("about-portrait");
                  HostRotateScreen();
                  SaveScreenshot("about-landscape");
                  // Turned back before the tap, so OK is tapped in portrait and the screen is left
                  // as it was found.
                  HostRotateScreen();
                  TapTitleBarOk(about);
                });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));

  RunWhileModal([&] { result = RunAboutModally(); },
                [] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); });
  // -1 is how a modal dialog reports that it could not be run; the test leaves open which other
  // result the close message gives.
  EXPECT_NE(result, -1);
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

}  // namespace
}  // namespace pulsewell
