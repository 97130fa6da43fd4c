// What a repaint hands to the display: the part of the screen whose pixels changed, and
// nothing when the paint drew the same pixels again (the status row's repaint while idle).
#include "platform/ui/screen_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

using ScreenUpdate = UiTest;

TEST_F(ScreenUpdate, ARepaintMarksWhatChangedAndNothingWhenNothingDid) {
  Handler() = PaintWholeClient;
  PaintColour() = RGB(255, 0, 0);
  HWND window = MakeTopLevel();
  Settle();
  RECT area;
  TakeScreenDirty(&area);

  const RECT fields[] = {{180, 190, 230, 215}, {25, 190, 75, 215}};
  for (const RECT& field : fields) InvalidateRect(window, &field, false);
  UpdateWindow(window);
  EXPECT_FALSE(TakeScreenDirty(&area)) << "the same pixels again";

  PaintColour() = RGB(0, 255, 0);
  for (const RECT& field : fields) InvalidateRect(window, &field, false);
  UpdateWindow(window);
  ASSERT_TRUE(TakeScreenDirty(&area));
  EXPECT_EQ(area.left, 25);
  EXPECT_EQ(area.top, 190);
  EXPECT_EQ(area.right, 230);
  EXPECT_EQ(area.bottom, 215);
}

}  // namespace
}  // namespace pulsewell::platform::test
