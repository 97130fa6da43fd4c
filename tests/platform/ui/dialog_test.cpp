// Modal dialogs from binary templates: controls and dialog units, WM_INITDIALOG, the shell's
// full-screen sizing and the title bar's OK button, the disabled owner, malformed templates.
#include "platform/ui/dialog.h"

#include <cstring>

#include "platform/ui/dialog_template.h"
#include "platform/ui/shell.h"
#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

// Size is in dialog units, and the position keeps the struct's defaults. Items are added by the
// caller.
DialogTemplate Header(DWORD style, DWORD exStyle, int16_t cx, int16_t cy, std::u16string caption) {
  DialogTemplate dialog;
  dialog.style = style;
  dialog.exStyle = exStyle;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.caption = DialogTemplateName::String(std::move(caption));
  // A template carries a point size and face name only when DS_SETFONT is set. DS_SHELLFONT
  // includes that bit, so the About template has them and the surrogate test's dialogs do not.
  if ((style & DS_SETFONT) != 0) {
    dialog.pointSize = 8;
    dialog.faceName = DialogTemplateName::String(u"MS Shell Dlg");
  }
  return dialog;
}

// The window class is given as an ordinal and not by name. The extended style is 0 and there is no
// creation data.
DialogTemplateItem Item(DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
                        uint16_t classOrdinal, std::u16string title) {
  return {style,
          0,
          x,
          y,
          cx,
          cy,
          id,
          DialogTemplateName::Ordinal(classOrdinal),
          DialogTemplateName::String(std::move(title)),
          {}};
}

std::vector<uint8_t> AboutLikeTemplate() {
  DialogTemplate dialog =
      Header(WS_POPUP | WS_CAPTION | DS_SHELLFONT, WS_EX_CAPTIONOKBTN, 156, 129, u"About");
  dialog.items = {
      Item(WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 36, 70, 8, 202, 0x0082, u"Version 1.0"),
      Item(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 12, 48, 66, 8, 203, 0x0080, u""),
  };
  return WriteDialogTemplate(dialog);
}

// Filled by TestDialogProc, which is a plain function and can reach the test only through globals.
// `ownerEnabledInside` starts true, so a procedure that never ran fails the check for a disabled
// owner.
struct Seen {
  HWND dialog = nullptr;
  LPARAM initParam = 0;
  bool ownerEnabledInside = true;
  RECT text{};
  RECT mapped{};
  int sizes = 0;
  SIZE lastSize{};
} gSeen;
HWND gOwner = nullptr;

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      gSeen.dialog = dialog;
      gSeen.initParam = lParam;
      gSeen.ownerEnabledInside = IsWindowEnabled(gOwner);
      GetWindowRect(GetDlgItem(dialog, 202), &gSeen.text);
      // Item 202 of the template as a rectangle: 12 + 70 = 82 and 36 + 8 = 44. MapDialogRect turns
      // it from dialog units into pixels, to compare with where the control was really placed.
      gSeen.mapped = RECT{12, 36, 82, 44};
      MapDialogRect(dialog, &gSeen.mapped);
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&info);
      // Posted and not sent, so it is handled only once the modal loop is running; the tap must
      // not come during initialization.
      PostMessage(dialog, WM_USER, 0, 0);
      return TRUE;
    }
    case WM_SIZE:
      ++gSeen.sizes;
      // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
      gSeen.lastSize =
          SIZE{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))};
      return 0;
    case WM_USER:
      // The owner is disabled while the dialog runs; a tap on it does nothing.
      gSeen.ownerEnabledInside = IsWindowEnabled(gOwner);
      // The tap arrives as WM_COMMAND with IDOK, where EndDialog(7) ends the loop and makes 7 the
      // result of the call that opened the dialog.
      HostTap(228, 12);  // the title bar's OK button
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 7);
        return TRUE;
      }
      return 0;
    default:
      return 0;
  }
}

using DialogTest = UiTest;

TEST_F(DialogTest, ModalDialogRunsFromATemplateUntilItsOkButton) {
  gOwner = MakeTopLevel();
  Settle();
  // Clears what an earlier run recorded, since the struct is global.
  gSeen = Seen{};
  const std::vector<uint8_t> bytes = AboutLikeTemplate();
  const INT_PTR result = DialogBoxIndirectParamSized(GetModuleHandle(nullptr), bytes.data(),
                                                     bytes.size(), gOwner, TestDialogProc, 42);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(gSeen.initParam, 42);
  EXPECT_FALSE(gSeen.ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(gOwner));
  EXPECT_FALSE(IsWindow(gSeen.dialog));
  // The control sits where its dialog units map to, below the title bar.
  EXPECT_EQ(gSeen.text.left, gSeen.mapped.left);
  // GetWindowRect gives screen coordinates and the mapped rectangle is relative to the client
  // area, so the title bar's height has to come off.
  EXPECT_EQ(gSeen.text.top - GetSystemMetrics(SM_CYCAPTION), gSeen.mapped.top);
  EXPECT_GT(gSeen.mapped.right, gSeen.mapped.left);
  // Full-screen sizing delivered the screen's client size.
  EXPECT_GE(gSeen.sizes, 1);
  EXPECT_EQ(gSeen.lastSize.cx, 240);
  EXPECT_EQ(gSeen.lastSize.cy, 320 - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(DialogTest, MalformedTemplatesFailWithoutReadingPastTheirEnd) {
  const std::vector<uint8_t> good = AboutLikeTemplate();
  // Only the size passed is cut, from nothing at all to a single byte short. Even that last cut
  // must fail with -1 and not open a dialog with part of its items.
  for (size_t cut : {size_t(0), size_t(10), size_t(19), good.size() / 2, good.size() - 1}) {
    EXPECT_EQ(DialogBoxIndirectParamSized(GetModuleHandle(nullptr), good.data(), cut, nullptr,
                                          TestDialogProc, 0),
              -1)
        << cut;
  }
}

TEST_F(DialogTest, RegisteredTemplateIsReadWithinItsSize) {
  // Static so that the registered bytes outlive this test, which never takes the registration
  // back.
  static const std::vector<uint8_t> bytes = AboutLikeTemplate();
  ASSERT_TRUE(RegisterResource(GetModuleHandle(nullptr), RT_DIALOG, MAKEINTRESOURCE(900),
                               bytes.data(), bytes.size()));
  HRSRC found = FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(900), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(GetModuleHandle(nullptr), found), bytes.size());
  // This call is given a bare pointer and no size, so the limit for reading has to come from the
  // registration above.
  HWND dialog = CreateDialogIndirectParam(
      GetModuleHandle(nullptr), LockResource(LoadResource(GetModuleHandle(nullptr), found)),
      nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  ASSERT_NE(dialog, nullptr);
  wchar_t text[32];
  // The number of characters copied, without the terminator.
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 202), text, 32), 11);
  EXPECT_STREQ(text, L"Version 1.0");
  // EndDialog only ends modal dialogs, so this one has to be destroyed directly.
  EXPECT_FALSE(EndDialog(dialog, 1)) << "not modal";
  DestroyWindow(dialog);
}

TEST_F(DialogTest, TemplateTextJoinsSurrogatePairsIntoOneCharacter) {
  struct Case {
    std::u16string utf16;
    std::wstring expected;
  };
  // The pair D834 DD1E joins as 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, which fits one wchar_t
  // here. A half without its partner becomes U+FFFD, and the character beside it is kept.
  const Case cases[] = {
      {u"A\U0001D11E", L"A\U0001D11E"},  // a pair: one code point
      {u"\xD834x", L"\uFFFDx"},          // a lone high surrogate
      {u"x\xDD1E", L"x\uFFFD"},          // a lone low surrogate
      {u"\u00A9 2026", L"\u00A9 2026"},  // below the surrogates: unchanged
  };
  for (const Case& c : cases) {
    DialogTemplate dialog = Header(WS_POPUP | WS_CAPTION, 0, 100, 50, c.utf16);
    // The same text serves as caption and as item title, so both ways into a window's text are
    // checked.
    dialog.items = {Item(WS_CHILD | WS_VISIBLE, 0, 0, 40, 8, 202, 0x0082, c.utf16)};
    const std::vector<uint8_t> bytes = WriteDialogTemplate(dialog);
    HWND created = CreateDialogIndirectParamSized(
        GetModuleHandle(nullptr), bytes.data(), bytes.size(), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(created, nullptr);
    wchar_t text[16];
    GetWindowText(created, text, 16);
    EXPECT_EQ(std::wstring(text), c.expected) << "caption";
    GetWindowText(GetDlgItem(created, 202), text, 16);
    EXPECT_EQ(std::wstring(text), c.expected) << "static";
    DestroyWindow(created);
  }
}

}  // namespace
}  // namespace pulsewell::platform::test
