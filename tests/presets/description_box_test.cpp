// The description box's own layout against the window system's: for the built-ins' texts
// and a spread of others, never fewer lines than the window draws (a text said to fit does
// fit), and for the built-ins exactly as many.
#include "presets/description_box.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/ui/gdi.h"
#include "presets/preset_catalogue.h"

namespace pulsewell {
namespace {

// Asks the window system itself: DT_CALCRECT makes DrawTextW measure without drawing, and it
// returns the height of the text wrapped at the box width. The font is created with the line
// height, so dividing by that height gives the number of lines.
int DrawnLines(const std::wstring& text) {
  static platform::HDC dc = [] {
    platform::LOGFONT font{};
    font.lfHeight = kDescriptionLineHeight;
    font.lfWeight = platform::FW_NORMAL;
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed font keeps a terminator in the last
    // place.
    std::wcsncpy(font.lfFaceName, L"Impact", platform::LF_FACESIZE - 1);
    platform::HDC context = platform::CreateCompatibleDC(nullptr);
    platform::SelectObject(context, platform::CreateFontIndirect(&font));
    return context;
  }();
  platform::RECT box{0, 0, kDescriptionBoxWidth, kDescriptionBoxHeight};
  return platform::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                             platform::DT_WORDBREAK | platform::DT_CALCRECT) /
         kDescriptionLineHeight;
}

TEST(DescriptionBox, LaysOutTheBuiltInsAsTheWindowDoes) {
  for (int k = 0; k < kPresetCount; ++k) {
    const std::wstring text = kPresetCatalogue[k].description;
    EXPECT_EQ(DescriptionLines(text), DrawnLines(text)) << kPresetDisplayNames[k];
    EXPECT_TRUE(DescriptionFits(text)) << kPresetDisplayNames[k];
  }
}

TEST(DescriptionBox, NeverTakesFewerLinesThanTheWindowDraws) {
  const wchar_t* words[] = {L"alpha", L"WWWW",     L"iiiiii",        L"(10Hz),", L"Meditation",
                            L"a",     L"mid-beta", L"\u00e9t\u00e9", L"STATE",   L"x"};
  // A fixed seed gives the same 200 texts on each run, so a failure can be repeated.
  unsigned seed = 7;
  for (int text = 0; text < 200; ++text) {
    std::wstring description;
    const int count = 5 + text % 40;
    for (int w = 0; w < count; ++w) {
      seed = seed * 1103515245u + 12345u;
      // The top four bits are zero for about one step in sixteen, which puts a forced line break
      // among the spaces.
      if (w > 0) description += (seed >> 28) == 0 ? L"\n" : L" ";
      description += words[(seed >> 16) % 10];
    }
    EXPECT_GE(DescriptionLines(description), DrawnLines(description)) << description;
  }
  const std::wstring unbroken(120, L'm');
  EXPECT_GE(DescriptionLines(unbroken), DrawnLines(unbroken));
}

TEST(DescriptionBox, CutsAfterTheLastWholeWordThatFits) {
  std::wstring text;
  for (int i = 0; i < 80; ++i) text += L"word" + std::to_wstring(i) + L" ";
  const std::wstring cut = FittingDescription(text);
  EXPECT_TRUE(DescriptionFits(cut));
  EXPECT_EQ(text.rfind(cut, 0), 0u);
  EXPECT_EQ(text[cut.size()], L' ');
  // The search starts past the space at cut.size(), so this is the cut plus exactly one more word.
  // If it still fitted, the cut would have come too early.
  EXPECT_FALSE(DescriptionFits(text.substr(0, text.find(L' ', cut.size() + 1))));
  EXPECT_EQ(FittingDescription(L"short"), L"short");
}

}  // namespace
}  // namespace pulsewell
