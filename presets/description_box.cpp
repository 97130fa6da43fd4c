#include "presets/description_box.h"

#include <cwchar>

#include "platform/ui/gdi.h"

namespace pulsewell {

namespace {

// The measuring context with the description font selected; null when no font resolves.
platform::HDC MeasuringContext() {
  static platform::HDC context = [] {
    platform::LOGFONT font{};
    font.lfHeight = kDescriptionFontHeight;
    font.lfWeight = platform::FW_NORMAL;
    std::wcsncpy(font.lfFaceName, L"Impact", platform::LF_FACESIZE - 1);
    const platform::HFONT handle = platform::CreateFontIndirect(&font);
    if (handle == nullptr) return platform::HDC{nullptr};
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    if (dc != nullptr) platform::SelectObject(dc, handle);
    return dc;
  }();
  return context;
}

}  // namespace

int DescriptionHeight(const std::wstring& text) {
  const platform::HDC dc = MeasuringContext();
  if (dc == nullptr || text.empty()) return 0;
  platform::RECT box{0, 0, kDescriptionBoxWidth, kDescriptionBoxHeight};
  return platform::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                             platform::DT_WORDBREAK | platform::DT_CALCRECT);
}

bool DescriptionFits(const std::wstring& text) {
  return DescriptionHeight(text) <= kDescriptionBoxHeight;
}

std::wstring FittingDescription(const std::wstring& text) {
  std::wstring cut = text;
  while (!cut.empty() && !DescriptionFits(cut)) {
    const size_t space = cut.find_last_of(L" \n");
    cut.erase(space == std::wstring::npos ? 0 : space);
  }
  return cut;
}

}  // namespace pulsewell
