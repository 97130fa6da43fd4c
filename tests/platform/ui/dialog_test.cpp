// Modal dialogs from binary templates: controls and dialog units, WM_INITDIALOG, the shell's
// full-screen sizing and the title bar's OK button, the disabled owner, malformed templates.
#include "platform/ui/dialog.h"

#include <cstring>

#include "platform/ui/shell.h"
#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

// Writes a template in the device's binary format.
class TemplateWriter {
 public:
  void Word(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void Text(const wchar_t* text) {
    for (; *text != 0; ++text) Word(static_cast<uint16_t>(*text));
    Word(0);
  }
  void Ordinal(uint16_t v) {
    Word(0xFFFF);
    Word(v);
  }
  void Align() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  void Header(DWORD style, DWORD exStyle, uint16_t items, int cx, int cy, const wchar_t* caption) {
    Dword(style);
    Dword(exStyle);
    Word(items);
    for (int v : {0, 0, cx, cy}) Word(static_cast<uint16_t>(v));
    Word(0);  // menu
    Word(0);  // class
    Text(caption);
    if ((style & DS_SETFONT) != 0) {
      Word(8);
      Text(L"MS Shell Dlg");
    }
  }
  void Item(DWORD style, int x, int y, int cx, int cy, uint16_t id, uint16_t classOrdinal,
            const wchar_t* title) {
    Align();
    Dword(style);
    Dword(0);
    for (int v : {x, y, cx, cy}) Word(static_cast<uint16_t>(v));
    Word(id);
    Ordinal(classOrdinal);
    Text(title);
    Word(0);  // no creation data
  }
  const std::vector<uint8_t>& Bytes() const { return bytes; }

 private:
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> AboutLikeTemplate() {
  TemplateWriter writer;
  writer.Header(WS_POPUP | WS_CAPTION | DS_SHELLFONT, WS_EX_CAPTIONOKBTN, 2, 156, 129, L"About");
  writer.Item(WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 36, 70, 8, 202, 0x0082, L"Version 1.0");
  writer.Item(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 12, 48, 66, 8, 203, 0x0080, L"");
  return writer.Bytes();
}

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
      gSeen.mapped = RECT{12, 36, 82, 44};
      MapDialogRect(dialog, &gSeen.mapped);
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&info);
      PostMessage(dialog, WM_USER, 0, 0);
      return TRUE;
    }
    case WM_SIZE:
      ++gSeen.sizes;
      gSeen.lastSize =
          SIZE{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))};
      return 0;
    case WM_USER:
      // The owner is disabled while the dialog runs; a tap on it does nothing.
      gSeen.ownerEnabledInside = IsWindowEnabled(gOwner);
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
  EXPECT_EQ(gSeen.text.top - GetSystemMetrics(SM_CYCAPTION), gSeen.mapped.top);
  EXPECT_GT(gSeen.mapped.right, gSeen.mapped.left);
  // Full-screen sizing delivered the screen's client size.
  EXPECT_GE(gSeen.sizes, 1);
  EXPECT_EQ(gSeen.lastSize.cx, 240);
  EXPECT_EQ(gSeen.lastSize.cy, 320 - GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(DialogTest, MalformedTemplatesFailWithoutReadingPastTheirEnd) {
  const std::vector<uint8_t> good = AboutLikeTemplate();
  for (size_t cut : {size_t(0), size_t(10), size_t(19), good.size() / 2, good.size() - 1}) {
    EXPECT_EQ(DialogBoxIndirectParamSized(GetModuleHandle(nullptr), good.data(), cut, nullptr,
                                          TestDialogProc, 0),
              -1)
        << cut;
  }
}

TEST_F(DialogTest, RegisteredTemplateIsReadWithinItsSize) {
  static const std::vector<uint8_t> bytes = AboutLikeTemplate();
  ASSERT_TRUE(RegisterResource(GetModuleHandle(nullptr), RT_DIALOG, MAKEINTRESOURCE(900),
                               bytes.data(), bytes.size()));
  HRSRC found = FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(900), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(GetModuleHandle(nullptr), found), bytes.size());
  HWND dialog = CreateDialogIndirectParam(
      GetModuleHandle(nullptr), LockResource(LoadResource(GetModuleHandle(nullptr), found)),
      nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  ASSERT_NE(dialog, nullptr);
  wchar_t text[32];
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 202), text, 32), 11);
  EXPECT_STREQ(text, L"Version 1.0");
  EXPECT_FALSE(EndDialog(dialog, 1)) << "not modal";
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace pulsewell::platform::test
