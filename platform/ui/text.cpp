// Fonts resolved through fontconfig and opened with SDL_ttf, text metrics, and DrawTextW's
// layout: line feeds, word breaking, alignment and clipping.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/word_wrap.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

struct FontFace {
  TTF_Font* ttf = nullptr;
  int cellHeight = 0;
  int ascent = 0;
  int descent = 0;
  int lineSkip = 0;
  int averageLetterWidth = 0;
  int maximumWidth = 0;
  int weight = FW_NORMAL;
  int em = 0;
  std::string path;  // the face's file, to open it again at other scales
  int index = 0;
  std::map<int, FontFace*> byScale;  // DeviceFace's answers
  // TTF_SizeUTF8's answers by text: every repaint lays out and places the same strings again,
  // and shaping them is most of what an idle repaint costs. Bounded by starting afresh.
  std::unordered_map<std::string, int> widths;
  // TTF_RenderUTF8_Blended's answers by colour and text, for the same reason.
  struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
  };
  std::map<std::pair<COLORREF, std::string>, std::unique_ptr<SDL_Surface, SurfaceFree>> runs;
};

namespace {

constexpr int kDefaultCellHeight = 13;
constexpr size_t kRememberedWidths = 4096;
constexpr size_t kRememberedRuns = 512;
constexpr const char* kFloorFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontRequest {
  std::string family;
  int weight;
  int width;  // fontconfig width
  bool italic;
};

std::wstring Lower(const wchar_t* text) {
  std::wstring lowered;
  for (; text != nullptr && *text != 0; ++text) {
    lowered.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*text))));
  }
  return lowered;
}

// The device's faces are not installed: map them to the closest faces that are.
FontRequest RequestFor(const LOGFONT& font) {
  const std::wstring face = Lower(font.lfFaceName);
  const int weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
  FontRequest request{Utf8FromWide(font.lfFaceName), weight, FC_WIDTH_NORMAL, font.lfItalic != 0};
  if (face == L"impact") {
    // A narrow bold face, as Impact is: the skin's description box is sized for it. Without
    // it, fontconfig falls back to the condensed bold of the default sans face.
    request = FontRequest{"Liberation Sans Narrow", FW_BOLD, FC_WIDTH_CONDENSED, request.italic};
  } else if (face.empty() || face == L"verdana" || face == L"tahoma" || face == L"arial" ||
             face == L"ms shell dlg" || face == L"ms shell dlg 2" || face == L"ms sans serif" ||
             face == L"segoe ui" || face == L"system") {
    request.family = "DejaVu Sans";
  } else if (face == L"courier new" || face == L"courier") {
    request.family = "DejaVu Sans Mono";
  }
  return request;
}

struct ResolvedFile {
  std::string path;
  int index;
  bool operator<(const ResolvedFile& other) const {
    return std::tie(path, index) < std::tie(other.path, other.index);
  }
};

ResolvedFile Resolve(const FontRequest& request) {
  ResolvedFile resolved{kFloorFontPath, 0};
  if (FcInit() == FcFalse) return resolved;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
  FcPatternAddInteger(pattern, FC_WIDTH, request.width);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      resolved.path = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) resolved.index = index;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return resolved;
}

struct FontCache {
  std::map<std::tuple<ResolvedFile, int, int>, std::unique_ptr<FontFace>>
      faces;  // file, em, weight
};

FontCache& TheFontCache() {
  static FontCache cache;
  return cache;
}

bool EnsureTtf() {
  static const bool ready = TTF_WasInit() != 0 || TTF_Init() == 0;
  return ready;
}

FontFace* OpenFace(const ResolvedFile& file, int em, int weight) {
  if (!EnsureTtf()) return nullptr;
  em = std::clamp(em, 1, 512);
  auto key = std::make_tuple(file, em, weight);
  auto& faces = TheFontCache().faces;
  if (auto found = faces.find(key); found != faces.end()) return found->second.get();
  TTF_Font* ttf = TTF_OpenFontIndex(file.path.c_str(), em, file.index);
  if (ttf == nullptr) ttf = TTF_OpenFont(kFloorFontPath, em);
  if (ttf == nullptr) return nullptr;
  auto face = std::make_unique<FontFace>();
  face->ttf = ttf;
  face->cellHeight = TTF_FontHeight(ttf);
  face->ascent = TTF_FontAscent(ttf);
  face->descent = -TTF_FontDescent(ttf);
  face->lineSkip = TTF_FontLineSkip(ttf);
  face->weight = weight;
  face->em = em;
  face->path = file.path;
  face->index = file.index;
  int total = 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    int advance = 0;
    TTF_GlyphMetrics32(ttf, static_cast<Uint32>(c), nullptr, nullptr, nullptr, nullptr, &advance);
    total += advance;
    TTF_GlyphMetrics32(ttf, static_cast<Uint32>(c - 'A' + 'a'), nullptr, nullptr, nullptr, nullptr,
                       &advance);
    total += advance;
    face->maximumWidth = std::max(face->maximumWidth, advance);
  }
  face->averageLetterWidth = (total / 26 + 1) / 2;
  FontFace* raw = face.get();
  faces.emplace(key, std::move(face));
  return raw;
}

// The face whose cell is as tall as `cellHeight` without exceeding it.
FontFace* OpenFaceForCell(const ResolvedFile& file, int cellHeight, int weight) {
  FontFace* probe = OpenFace(file, cellHeight, weight);
  if (probe == nullptr || probe->cellHeight <= 0) return probe;
  int em = std::max(
      1, static_cast<int>(std::lround(double(cellHeight) * cellHeight / probe->cellHeight)));
  FontFace* face = OpenFace(file, em, weight);
  while (face != nullptr && face->cellHeight > cellHeight && em > 1)
    face = OpenFace(file, --em, weight);
  for (FontFace* larger = OpenFace(file, em + 1, weight);
       larger != nullptr && larger->cellHeight <= cellHeight;
       larger = OpenFace(file, ++em + 1, weight)) {
    face = larger;
  }
  return face;
}

HFONT MakeFont(const LOGFONT& logFont) {
  const FontRequest request = RequestFor(logFont);
  const ResolvedFile file = Resolve(request);
  FontFace* face = nullptr;
  if (logFont.lfHeight < 0) {
    face = OpenFace(file, -logFont.lfHeight, request.weight);
  } else {
    face = OpenFaceForCell(file, logFont.lfHeight == 0 ? kDefaultCellHeight : logFont.lfHeight,
                           request.weight);
  }
  if (face == nullptr) return nullptr;
  auto* font = new GdiObject{};
  font->kind = GdiObject::Kind::Font;
  font->logFont = logFont;
  font->face = face;
  return font;
}

HFONT StockFont(const wchar_t* face, int cellHeight, int weight) {
  LOGFONT logFont{};
  logFont.lfHeight = cellHeight;
  logFont.lfWeight = weight;
  std::wcsncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = MakeFont(logFont);
  if (font != nullptr) font->stock = true;
  return font;
}

std::wstring Slice(const wchar_t* text, int length) {
  if (text == nullptr) return {};
  if (length < 0) return std::wstring(text);
  return std::wstring(text, static_cast<size_t>(length));
}

int WidthOf(FontFace* face, std::wstring_view piece) {
  if (piece.empty()) return 0;
  std::string utf8 = Utf8FromWide(piece.data(), static_cast<int>(piece.size()));
  if (auto known = face->widths.find(utf8); known != face->widths.end()) return known->second;
  int width = 0;
  TTF_SizeUTF8(face->ttf, utf8.c_str(), &width, nullptr);
  if (face->widths.size() >= kRememberedWidths) face->widths.clear();
  face->widths.emplace(std::move(utf8), width);
  return width;
}

int WidthOf(FontFace* face, const std::wstring& text, size_t begin, size_t end) {
  if (end <= begin) return 0;
  return WidthOf(face, std::wstring_view(text).substr(begin, end - begin));
}

std::vector<std::wstring> LayOut(FontFace* face, const std::wstring& text, int maxWidth,
                                 UINT format) {
  std::vector<std::wstring> lines;
  if ((format & DT_SINGLELINE) != 0) {
    std::wstring line;
    for (wchar_t c : text) {
      if (c != L'\n' && c != L'\r') line.push_back(c);
    }
    lines.push_back(line);
    return lines;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.pop_back();
    if ((format & DT_WORDBREAK) != 0) {
      const auto width = [face](std::wstring_view piece) { return WidthOf(face, piece); };
      for (std::wstring_view line : WrapParagraph(paragraph, std::max(1, maxWidth), width))
        lines.emplace_back(line);
    } else {
      lines.push_back(paragraph);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  // A final line feed ends the last line; it does not start another.
  if (lines.size() > 1 && !text.empty() && text.back() == L'\n' && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// The text rendered in `colour`, blending; owned by the face.
SDL_Surface* RenderedRun(FontFace* face, const std::wstring& text, COLORREF colour) {
  auto key =
      std::make_pair(colour & 0xFFFFFF, Utf8FromWide(text.data(), static_cast<int>(text.size())));
  if (auto known = face->runs.find(key); known != face->runs.end()) return known->second.get();
  const SDL_Color ink{GetRValue(colour), GetGValue(colour), GetBValue(colour), 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(face->ttf, key.second.c_str(), ink);
  if (rendered == nullptr) return nullptr;
  SDL_SetSurfaceBlendMode(rendered, SDL_BLENDMODE_BLEND);
  if (face->runs.size() >= kRememberedRuns) face->runs.clear();
  return face->runs.emplace(std::move(key), rendered).first->second.get();
}

void DrawRun(HDC dc, FontFace* face, const std::wstring& text, int x, int y) {
  if (SDL_Surface* rendered = RenderedRun(face, text, dc->textColour)) {
    SDL_Rect at{x, y, rendered->w, rendered->h};
    SDL_BlitSurface(rendered, nullptr, dc->target, &at);
  }
}

// The word `line`[start, end) in the device face, its letters spaced evenly a little wider or
// narrower than the device face sets them so that the word spans `scale` times the width the
// logical face gives it; `left` is its first letter's place in display pixels.
void DrawWordAtScale(HDC dc, FontFace* face, FontFace* device, const std::wstring& line,
                     size_t start, size_t end, int left, int top) {
  const int scale = dc->scale;
  const int spare = scale * WidthOf(face, line, start, end) - WidthOf(device, line, start, end);
  const size_t letters = end - start;
  for (size_t j = start; j < end; ++j) {
    const int share = letters > 1
                          ? spare * static_cast<int>(j - start) / static_cast<int>(letters - 1)
                          : spare / 2;
    DrawRun(dc, device, line.substr(j, 1), left + WidthOf(device, line, start, j) + share, top);
  }
}

// One line with its top-left corner at the logical (x, y) of the target. At a larger scale
// the line is set as the logical face sets it, `scale` times as large: each word starts where
// the logical face starts it and spans `scale` times its logical width, in the device face,
// baseline on baseline, so the gaps between words scale with the text whatever hinting does
// to the two faces' widths.
void DrawLine(HDC dc, FontFace* face, const std::wstring& line, int x, int y,
              const SDL_Rect& clip) {
  const int scale = dc->scale;
  const int width = WidthOf(face, line, 0, line.size());
  SDL_SetClipRect(dc->target, &clip);
  if (dc->backgroundMode == OPAQUE && width > 0) {
    const SDL_Rect band = ScaledRect(RECT{x, y, x + width, y + face->cellHeight}, scale);
    SDL_FillRect(dc->target, &band, MapColour(dc->target, dc->backgroundColour));
  }
  if (scale == 1) {
    if (!line.empty()) DrawRun(dc, face, line, x, y);
  } else {
    FontFace* device = DeviceFace(face, scale);
    const int top = (y + face->ascent) * scale - device->ascent;
    for (size_t start = 0; start < line.size();) {
      if (line[start] == L' ') {
        ++start;
        continue;
      }
      size_t end = start;
      while (end < line.size() && line[end] != L' ') ++end;
      DrawWordAtScale(dc, face, device, line, start, end,
                      (x + WidthOf(face, line, 0, start)) * scale, top);
      start = end;
    }
  }
  SDL_SetClipRect(dc->target, nullptr);
}

}  // namespace

HFONT DefaultFont() {
  static HFONT font = StockFont(L"DejaVu Sans", kDefaultCellHeight, FW_NORMAL);
  return font;
}

HFONT DefaultBoldFont() {
  static HFONT font = StockFont(L"DejaVu Sans", 15, FW_BOLD);
  return font;
}

HFONT ListFont() {
  // Condensed, so that a name as long as "Accelerated Learning (30m)" fits a narrow field.
  static HFONT font = StockFont(L"DejaVu Sans Condensed", 13, FW_NORMAL);
  return font;
}

FontFace* FaceOf(HFONT font) {
  if (font == nullptr || font->kind != GdiObject::Kind::Font) return nullptr;
  return font->face;
}

// Hinting rounds a small face's advances differently from a large one's, so the face whose
// cell fits may set letters wider than `scale` times their logical width; a word of them
// squeezed into its scaled logical width would crowd. A smaller size is taken until the
// letters fit, within a tenth of the cell's size.
FontFace* DeviceFace(FontFace* face, int scale) {
  if (face == nullptr || scale <= 1) return face;
  if (auto found = face->byScale.find(scale); found != face->byScale.end()) return found->second;
  const ResolvedFile file{face->path, face->index};
  FontFace* device = OpenFaceForCell(file, face->cellHeight * scale, face->weight);
  if (device != nullptr) {
    static const std::wstring kLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int room = scale * WidthOf(face, kLetters, 0, kLetters.size());
    const int smallest = device->em - std::max(1, device->em / 10);
    for (int em = device->em - 1;
         em >= smallest && WidthOf(device, kLetters, 0, kLetters.size()) > room; --em) {
      if (FontFace* smaller = OpenFace(file, em, face->weight)) device = smaller;
    }
  }
  if (device == nullptr) device = face;
  face->byScale.emplace(scale, device);
  return device;
}

int AscentOf(FontFace* face) {
  return face != nullptr ? face->ascent : 0;
}

TTF_Font* TtfOf(FontFace* face) {
  return face != nullptr ? face->ttf : nullptr;
}
int CellHeightOf(FontFace* face) {
  return face != nullptr ? face->cellHeight : 0;
}
int AverageLetterWidth(FontFace* face) {
  return face != nullptr ? face->averageLetterWidth : 0;
}

HFONT CreatePointSizeFont(const std::wstring& faceName, int points, int weight) {
  LOGFONT logFont{};
  // Points at the device's 96 dots per inch, as a character (em) height.
  logFont.lfHeight = -std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0)));
  logFont.lfWeight = weight;
  std::wcsncpy(logFont.lfFaceName, faceName.c_str(), LF_FACESIZE - 1);
  return MakeFont(logFont);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return nullptr;
  LOGFONT copy = *font;
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return MakeFont(copy);
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (dc == nullptr || metrics == nullptr) return false;
  FontFace* face = FaceOf(dc->font);
  if (face == nullptr) return false;
  metrics->tmHeight = face->cellHeight;
  metrics->tmAscent = face->ascent;
  metrics->tmDescent = face->descent;
  metrics->tmInternalLeading = std::max(0, face->cellHeight - face->em);
  metrics->tmExternalLeading = std::max(0, face->lineSkip - face->cellHeight);
  metrics->tmAveCharWidth = face->averageLetterWidth;
  metrics->tmMaxCharWidth = face->maximumWidth;
  metrics->tmWeight = face->weight;
  return true;
}

bool GetTextExtentPoint32(HDC dc, const wchar_t* text, int length, SIZE* size) {
  if (dc == nullptr || size == nullptr) return false;
  FontFace* face = FaceOf(dc->font);
  if (face == nullptr) return false;
  const std::wstring slice = Slice(text, length);
  *size = SIZE{WidthOf(face, slice, 0, slice.size()), face->cellHeight};
  return true;
}

int DrawTextW(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format) {
  if (dc == nullptr || rect == nullptr || text == nullptr) return 0;
  FontFace* face = FaceOf(dc->font);
  if (face == nullptr) return 0;
  const std::vector<std::wstring> lines =
      LayOut(face, Slice(text, length), rect->right - rect->left, format);
  const int lineHeight = face->cellHeight;
  const int height = lineHeight * static_cast<int>(lines.size());
  if ((format & DT_CALCRECT) != 0) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, WidthOf(face, line, 0, line.size()));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  if (dc->target == nullptr) return 0;
  int y = rect->top;
  if ((format & DT_SINGLELINE) != 0) {
    if ((format & DT_VCENTER) != 0)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if ((format & DT_BOTTOM) != 0)
      y = rect->bottom - lineHeight;
  }
  SDL_Rect clip = dc->clip;
  if ((format & DT_NOCLIP) == 0) {
    SDL_Rect bounds;
    if (!ToTarget(dc, *rect, &bounds)) return height;
    clip = bounds;
  }
  for (const auto& line : lines) {
    const int width = WidthOf(face, line, 0, line.size());
    int x = rect->left;
    if ((format & DT_RIGHT) != 0)
      x = rect->right - width;
    else if ((format & DT_CENTER) != 0)
      x = rect->left + (rect->right - rect->left - width) / 2;
    DrawLine(dc, face, line, x + dc->origin.x, y + dc->origin.y, clip);
    y += lineHeight;
  }
  return height;
}

}  // namespace pulsewell::platform
