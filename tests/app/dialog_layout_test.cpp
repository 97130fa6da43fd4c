// The dialog template walk (bytes in, fields out, bounds kept) and the program's templates.
#include "app/dialog_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "base/byte_order.h"
#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "tests/app/dialog_test_support.h"

namespace pulsewell {
namespace {

using platform::DialogTemplate;
using platform::DialogTemplateItem;
using platform::DialogTemplateName;
using platform::ReadDialogTemplate;
using platform::SkipNameOrOrdinal;
using platform::WriteDialogTemplate;

using Bytes = std::vector<uint8_t>;
using Name = DialogTemplateName;

// Class ordinal that Item() gives its controls and that the header test expects for the first item
// of the portrait template.
constexpr uint16_t kStatic = 0x0082;

// Reads one little-endian 16-bit field at a byte offset. There is no bounds check here, so `at +
// 1` must lie inside `bytes`.
uint16_t WordAt(const Bytes& bytes, size_t at) {
  return ReadLe16(bytes.data() + at);
}

// Builds a static control with a fixed rectangle; tests that need another class, position or
// height change the result. The negative x makes a round trip show that coordinates keep their
// sign in their 16-bit fields. Without creation data the item ends in a size word of 0.
DialogTemplateItem Item(uint16_t id, Name title, Bytes creationData = {}) {
  DialogTemplateItem item;
  item.style = platform::WS_CHILD | platform::WS_VISIBLE;
  item.x = -3;
  item.y = 4;
  item.cx = 50;
  item.cy = 8;
  item.id = id;
  item.className = Name::Ordinal(kStatic);
  item.title = std::move(title);
  item.creationData = std::move(creationData);
  return item;
}

// A leading 0xFFFF marks an ordinal of two words, a leading 0 an empty name of one word, and
// anything else a UTF-16 string up to its zero unit. The result is the offset just past the field:
// 'a', 'b' and the terminator give 6. The 0xAA bytes after the good fields show that the walk
// stops at the field's end and not at the buffer's.
TEST(SkipNameOrOrdinal, StepsOverEachKindAndStopsAtTheEnd) {
  struct Case {
    const char* what;
    Bytes bytes;
    // Empty when the field does not fit in the bytes, which also covers a string that runs out
    // before its zero unit.
    std::optional<size_t> end;
  };
  const Case cases[] = {
      {"ordinal", {0xFF, 0xFF, 0x65, 0x00, 0xAA}, 4},
      {"empty", {0x00, 0x00, 0xAA, 0xAA}, 2},
      {"string", {'a', 0, 'b', 0, 0, 0, 0xAA, 0xAA}, 6},
      {"cut ordinal", {0xFF, 0xFF, 0x65}, std::nullopt},
      {"unterminated string", {'a', 0, 'b', 0}, std::nullopt},
      {"odd byte after string", {'a', 0, 0}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkipNameOrOrdinal(c.bytes, 0), c.end) << c.what;
  }
}

// Writer and reader are checked against each other here, so a layout mistake shared by both would
// go unnoticed; the tests with fixed offsets cover that.
TEST(DialogTemplateWalk, ReadsBackWhatIsWrittenForTheProgramsTemplates) {
  for (const DialogTemplate& dialog :
       {AboutPortraitTemplate(), AboutLandscapeTemplate(), HelpTemplate()}) {
    const Bytes bytes = WriteDialogTemplate(dialog);
    const std::optional<DialogTemplate> read = ReadDialogTemplate(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, dialog);
  }
}

// Pins the binary format to literal offsets. The fixed header is 18 bytes (two 4-byte styles, then
// five words), so menu, class and caption follow at 18, 20 and 22. Within an item the id is at 16,
// the class at 18, and with an ordinal class the title is at 22. A change to the portrait
// template's size, caption or font changes these numbers.
TEST(DialogTemplateWalk, HeaderFieldsSitAtTheirOffsets) {
  const Bytes bytes = WriteDialogTemplate(AboutPortraitTemplate());
  EXPECT_EQ(WordAt(bytes, 8), 3);     // item count
  EXPECT_EQ(WordAt(bytes, 14), 156);  // cx
  EXPECT_EQ(WordAt(bytes, 16), 129);  // cy
  EXPECT_EQ(WordAt(bytes, 18), 0);    // no menu
  EXPECT_EQ(WordAt(bytes, 20), 0);    // default class
  EXPECT_EQ(WordAt(bytes, 22), u'A');
  // Caption "About Pulsewell" (15 units + terminator) ends at 54; the point size follows.
  EXPECT_EQ(WordAt(bytes, 54), 8);
  EXPECT_EQ(WordAt(bytes, 56), u'M');
  // Face "MS Shell Dlg" ends at 82; the first item starts on the next 4-byte boundary, 84.
  EXPECT_EQ(WordAt(bytes, 84 + 16), 201);
  // 0xFFFF announces an ordinal in the next word, here first for the class and then for the title,
  // so each takes 4 bytes and the creation data size lands at 26.
  EXPECT_EQ(WordAt(bytes, 84 + 18), 0xFFFF);
  EXPECT_EQ(WordAt(bytes, 84 + 20), kStatic);
  EXPECT_EQ(WordAt(bytes, 84 + 22), 0xFFFF);
  EXPECT_EQ(WordAt(bytes, 84 + 24), 101);
  EXPECT_EQ(WordAt(bytes, 84 + 26), 0);  // no creation data
  // The second item starts at the boundary after 84 + 28.
  EXPECT_EQ(WordAt(bytes, 112 + 16), 202);
}

TEST(DialogTemplateWalk, WithoutSetFontThereIsNoFontBlock) {
  DialogTemplate dialog;
  // DS_SETFONT is left out of the style, so neither a point size nor a face name may be written,
  // and the reader must not look for them.
  dialog.style = platform::WS_POPUP;
  dialog.caption = Name::String(u"ab");
  dialog.items = {Item(7, Name::String(u"x"))};
  const Bytes bytes = WriteDialogTemplate(dialog);
  // Header 18, menu 2, class 2, caption 6 = 28: the item follows at once.
  EXPECT_EQ(WordAt(bytes, 28 + 16), 7);
  const std::optional<DialogTemplate> read = ReadDialogTemplate(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, dialog);
}

// The size word is 0 when there is no data, otherwise the data's length plus 2. With no caption or
// font the header takes 18 + 2 + 2 + 2 = 24 bytes, where item 1 starts.
TEST(DialogTemplateWalk, CreationDataSizeCountsItsOwnWord) {
  DialogTemplate dialog;
  dialog.items = {Item(1, Name::Ordinal(5), {}), Item(2, Name::Ordinal(6), {9, 8, 7, 6, 5}),
                  Item(3, Name::String(u"t"), {})};
  const Bytes bytes = WriteDialogTemplate(dialog);
  // Item 1 at 24: class and title ordinals, then a size word of 0 ending it at 24 + 28.
  EXPECT_EQ(WordAt(bytes, 24 + 26), 0);
  // Item 2 at 52: its size word says 7 (itself and five bytes); it ends at 52 + 26 + 7 = 85.
  EXPECT_EQ(WordAt(bytes, 52 + 26), 7);
  // 85 is rounded up to the 4-byte boundary 88 for item 3. A reader that forgot the size word's
  // own two bytes, or the padding after odd-sized data, would lose its place here.
  EXPECT_EQ(WordAt(bytes, 88 + 16), 3);
  const std::optional<DialogTemplate> read = ReadDialogTemplate(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, dialog);
}

TEST(DialogTemplateWalk, EveryTruncationIsRefused) {
  DialogTemplate dialog = AboutLandscapeTemplate();
  // The added item puts creation data at the very end, so the last cuts fall inside that data and
  // not just inside names and fixed fields.
  dialog.items.push_back(Item(4, Name::String(u"last"), {1, 2, 3}));
  const Bytes bytes = WriteDialogTemplate(dialog);
  // The whole template must be readable first, otherwise the refusals below would prove nothing
  // about the cuts.
  ASSERT_TRUE(ReadDialogTemplate(bytes));
  for (size_t size = 0; size < bytes.size(); ++size) {
    // A copy of exactly `size` bytes, so the sanitizers see any read past it.
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_FALSE(ReadDialogTemplate(cut)) << "cut at " << size;
  }
}

TEST(DialogTemplateWalk, CreationDataPastTheEndIsRefused) {
  DialogTemplate dialog;
  dialog.items = {Item(1, Name::Ordinal(5), {1, 2})};
  Bytes bytes = WriteDialogTemplate(dialog);
  // Changes the low byte of the size word at offset 50 from 4 to 40; the high byte is already 0.
  // The item would then end at 50 + 40 = 90, while the bytes end at 54.
  bytes[24 + 26] = 40;  // claims far more creation data than there is
  EXPECT_FALSE(ReadDialogTemplate(bytes));
}

// Sets the item count to 65535 while the items themselves stay as they were, so the reader has to
// stop when the bytes run out and not trust the count.
TEST(DialogTemplateWalk, AHugeItemCountInAShortResourceIsRefused) {
  Bytes bytes = WriteDialogTemplate(HelpTemplate());
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  EXPECT_FALSE(ReadDialogTemplate(bytes));
}

// ApplyDialogLayout on real dialogs. Each test builds its dialog from one template and lays it
// out from another, registered under a test id.
class LayoutOnScreen : public ::testing::Test {
 protected:
  static constexpr unsigned kLayoutId = 900;

  // The window system is shared: starting it again while the main window exists returns at once,
  // and the test environment takes it down after the last test.
  static void SetUpTestSuite() { StartDialogTestHost(); }
  void TearDown() override {
    // Tests that work on the main window create no dialog and have nothing to release.
    if (dialogWindow == nullptr) return;
    // The icon control does not own its icon.
    if (platform::HWND icon = platform::GetDlgItem(dialogWindow, 201)) {
      // STM_SETIMAGE with a null image detaches the icon and returns the one that was set, so it
      // can be destroyed. This has to come before DestroyWindow, after which the control can no
      // longer be asked for it.
      platform::DestroyIcon(reinterpret_cast<platform::HICON>(
          platform::SendMessage(icon, platform::STM_SETIMAGE, platform::IMAGE_ICON, 0)));
    }
    platform::DestroyWindow(dialogWindow);
    platform::HostRunUntilIdle();
  }

  // Handles no message, so the controls' places and texts come from the template and from
  // ApplyDialogLayout alone.
  static platform::INT_PTR QuietProc(platform::HWND, platform::UINT, platform::WPARAM,
                                     platform::LPARAM) {
    return 0;
  }
  void Create(const DialogTemplate& dialog) {
    createdBytes = WriteDialogTemplate(dialog);
    dialogWindow = platform::CreateDialogIndirectParamSized(
        Instance(), createdBytes.data(), createdBytes.size(), MainWindow(), QuietProc, 0);
    ASSERT_NE(dialogWindow, nullptr);
  }
  // Registers the bytes as the layout template; they must outlive the registration.
  void RegisterLayout(Bytes bytes) {
    layoutBytes = std::move(bytes);
    ASSERT_TRUE(platform::RegisterResource(Instance(), platform::RT_DIALOG,
                                           platform::MAKEINTRESOURCE(kLayoutId), layoutBytes.data(),
                                           layoutBytes.size()));
  }
  bool Apply() const { return ApplyDialogLayout(Instance(), dialogWindow, kLayoutId); }

  static platform::HINSTANCE Instance() { return ProgramInstance(); }
  // The expected place of an item in client pixels. The corners are converted, not the size: x =
  // -3 and cx = 50 give the edges -3 and 47 in dialog units. The units are those of the dialog on
  // screen, whatever font the layout template names.
  platform::RECT Mapped(const DialogTemplateItem& item) const {
    platform::RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    platform::MapDialogRect(dialogWindow, &rect);
    return rect;
  }
  platform::RECT Where(int id) const { return ControlRect(dialogWindow, id); }
  std::wstring Text(int id) const {
    wchar_t buffer[64];
    platform::GetWindowText(platform::GetDlgItem(dialogWindow, id), buffer, 64);
    return buffer;
  }
  // The control keeps the icon; the handle returned here is for comparing and must not be
  // destroyed by the caller.
  platform::HICON Icon() const {
    return reinterpret_cast<platform::HICON>(platform::SendMessage(
        platform::GetDlgItem(dialogWindow, 201), platform::STM_GETIMAGE, platform::IMAGE_ICON, 0));
  }

  platform::HWND dialogWindow = nullptr;
  // Static because the registered layout points into these bytes, while GoogleTest makes a new
  // fixture object for each test.
  static inline Bytes createdBytes;
  static inline Bytes layoutBytes;
};

TEST_F(LayoutOnScreen, MovesEachControlAndRefreshesItsTextAndIcon) {
  Create(AboutPortraitTemplate());
  const DialogTemplate landscape = AboutLandscapeTemplate();
  RegisterLayout(WriteDialogTemplate(landscape));
  // Overwrites the text given at creation, so the check below can pass only if the layout writes
  // it again.
  platform::SetWindowText(platform::GetDlgItem(dialogWindow, 202), L"changed");
  const platform::HICON first = Icon();
  ASSERT_NE(first, nullptr);

  EXPECT_TRUE(Apply());
  for (const DialogTemplateItem& item : landscape.items) {
    EXPECT_EQ(Where(item.id), Mapped(item)) << item.id;
  }
  EXPECT_EQ(Text(202), L"Pulsewell Version " PULSEWELL_SHORT_VERSION);
  const platform::HICON second = Icon();

  // Again: same places and texts, and still exactly one live icon.
  EXPECT_TRUE(Apply());
  for (const DialogTemplateItem& item : landscape.items) {
    EXPECT_EQ(Where(item.id), Mapped(item)) << item.id;
  }
  EXPECT_EQ(Text(202), L"Pulsewell Version " PULSEWELL_SHORT_VERSION);
  const platform::HICON third = Icon();
  platform::SIZE size{};
  EXPECT_TRUE(platform::GetIconSize(third, &size));
  EXPECT_GT(size.cx, 0);
  // Each pass hands the control a fresh icon; the replaced ones were destroyed, which the
  // address sanitizer's leak check confirms.
  EXPECT_NE(second, first);
  EXPECT_NE(third, second);
}

TEST_F(LayoutOnScreen, UnreadableTemplatesTouchNoControl) {
  Create(AboutPortraitTemplate());
  const platform::RECT before = Where(203);
  EXPECT_FALSE(ApplyDialogLayout(Instance(), dialogWindow, 901)) << "no such template";
  const Bytes whole = WriteDialogTemplate(AboutLandscapeTemplate());
  // The shortest cut ends inside the 18-byte header. The longest loses a single byte, so earlier
  // items are intact, yet the template must still be refused with control 203 unmoved.
  for (size_t size : {size_t{10}, size_t{100}, whole.size() - 1}) {
    RegisterLayout(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size)));
    EXPECT_FALSE(Apply()) << "cut at " << size;
    EXPECT_EQ(Where(203), before);
  }
}

TEST_F(LayoutOnScreen, AMissingControlFailsButLaterItemsArePlaced) {
  Create(AboutPortraitTemplate());
  DialogTemplate layout = AboutLandscapeTemplate();
  // The item without a control goes in at index 1, so the original items become 0, 2 and 3. Those
  // at 2 and 3 come after the failure and show that the pass goes on.
  layout.items.insert(layout.items.begin() + 1, Item(999, Name::String(u"absent")));
  RegisterLayout(WriteDialogTemplate(layout));
  EXPECT_FALSE(Apply());
  for (int index : {0, 2, 3}) {
    EXPECT_EQ(Where(layout.items[index].id), Mapped(layout.items[index])) << index;
  }
}

// Dialog units mean nothing to a window that is not a dialog: its control stays put.
TEST_F(LayoutOnScreen, AnUnmappableRectangleFailsAndMovesNothing) {
  platform::HWND window = MainWindow();
  platform::HWND help = platform::GetDlgItem(window, 117);
  // Without this control the call would fail for a missing control, and the test would no longer
  // be about the rectangle.
  ASSERT_NE(help, nullptr);
  const platform::RECT before = ControlRect(window, 117);
  DialogTemplate layout;
  layout.items = {Item(117, Name{})};
  RegisterLayout(WriteDialogTemplate(layout));
  EXPECT_FALSE(ApplyDialogLayout(Instance(), window, kLayoutId));
  EXPECT_EQ(ControlRect(window, 117), before);
}

TEST_F(LayoutOnScreen, TwoUnnamedItemsFailAfterEveryItemIsPlaced) {
  DialogTemplate dialog;
  dialog.style = platform::WS_POPUP | platform::DS_SETFONT;
  dialog.pointSize = 8;
  dialog.faceName = Name::String(u"MS Shell Dlg");
  dialog.items = {Item(0xFFFF, Name::String(u"a")), Item(0xFFFF, Name::String(u"b")),
                  Item(7, Name::String(u"c"))};
  Create(dialog);
  // Moves the layout from y = 4 to y = 24, so the places differ from those at creation and an
  // untouched control would be noticed.
  for (DialogTemplateItem& item : dialog.items) item.y += 20;
  RegisterLayout(WriteDialogTemplate(dialog));
  EXPECT_FALSE(Apply());
  EXPECT_EQ(Where(7), Mapped(dialog.items[2]));
  EXPECT_EQ(Where(0xFFFF), Mapped(dialog.items[1])) << "the later item's move wins";

  // The dialog still has both controls with this id; only the layout loses one. The failure above
  // therefore depends on the template's items, not on the window's controls.
  dialog.items.erase(dialog.items.begin());
  RegisterLayout(WriteDialogTemplate(dialog));
  EXPECT_TRUE(Apply()) << "a single unnamed item is fine";
}

TEST_F(LayoutOnScreen, ListAndComboSelectionsAreKept) {
  using namespace pulsewell::platform;
  DialogTemplate dialog;
  dialog.style = WS_POPUP;
  DialogTemplateItem list = Item(10, Name{});
  list.className = Name::Ordinal(0x0083);
  // Gets the same strings as the first list but no selection, to show that the layout does not
  // select an entry by itself.
  DialogTemplateItem emptyList = list;
  emptyList.id = 11;
  DialogTemplateItem combo = Item(12, Name{});
  combo.className = Name::Ordinal(0x0085);
  combo.style |= CBS_DROPDOWNLIST;
  // The height of a drop-down combo box includes its opened list, so the default of 8 would leave
  // no room for entries.
  combo.cy = 60;
  dialog.items = {list, emptyList, combo};
  Create(dialog);
  for (const wchar_t* s : {L"one", L"two", L"three"}) {
    for (int id : {10, 11})
      SendDlgItemMessage(dialogWindow, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dialogWindow, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  SendDlgItemMessage(dialogWindow, 10, LB_SETCURSEL, 2, 0);
  SendDlgItemMessage(dialogWindow, 12, CB_SETCURSEL, 1, 0);
  // The layout is the template the dialog was created from, so the pass changes no place and the
  // test is about the selections alone.
  RegisterLayout(WriteDialogTemplate(dialog));
  EXPECT_TRUE(Apply());
  EXPECT_EQ(SendDlgItemMessage(dialogWindow, 10, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessage(dialogWindow, 11, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendDlgItemMessage(dialogWindow, 12, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(LayoutOnScreen, ReadsLayoutsWithoutAFontAndWithCreationData) {
  Create(AboutPortraitTemplate());
  DialogTemplate layout;
  layout.style = platform::WS_POPUP;  // no DS_SETFONT: no font block
  // The first item's four data bytes give a size word of 6 and must be stepped over to find the
  // second: the item starts at 24, its title ends at 58 and its data at 64. Control 201 is not
  // named, and the pass still succeeds, so a layout may cover only some of the controls.
  layout.items = {Item(202, Name::String(u"first"), {1, 2, 3, 4}),
                  Item(203, Name::String(u"second"))};
  // Gives the second item a place of its own, so it cannot pass by having been put where the first
  // one goes.
  layout.items[1].y = 40;
  RegisterLayout(WriteDialogTemplate(layout));
  EXPECT_TRUE(Apply());
  EXPECT_EQ(Where(202), Mapped(layout.items[0]));
  EXPECT_EQ(Where(203), Mapped(layout.items[1]));
  EXPECT_EQ(Text(203), L"second");
}

}  // namespace
}  // namespace pulsewell
