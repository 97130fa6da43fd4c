/*
 * Turns a fontconfig pattern and a string into a coverage mask in two passes. The first renders
 * each character to a surface of its own and adds up the width. The second copies the surfaces'
 * alpha into a buffer of that width, side by side, and frees them.
 */
#include "tools/artwork/text_mask.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace pulsewell::artwork {

namespace {

std::string FindFontFile(const std::string& pattern) {
  std::string path;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!query) return path;
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, query, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to `match`, so it is copied before the pattern is destroyed.
      path = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(query);
  return path;
}

}  // namespace

TextMask RenderText(const std::string& fontPattern, int pixelSize, const std::string& text,
                    int spacing) {
  TextMask mask;
  if (!TTF_WasInit() && TTF_Init() != 0) return mask;
  TTF_Font* font = TTF_OpenFont(FindFontFile(fontPattern).c_str(), pixelSize);
  if (!font) return mask;
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);

  std::vector<SDL_Surface*> glyphs;
  int width = 0;
  for (char ch : text) {
    SDL_Surface* g =
        TTF_RenderGlyph_Blended(font, static_cast<Uint16>(ch), SDL_Color{255, 255, 255, 255});
    if (!g) continue;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(g);
    if (!argb) continue;
    // Spacing goes before each glyph but the first: widths 10, 12 and 8 with spacing 2 give 34,
    // and the pen below starts them at 0, 12 and 26.
    width += argb->w + (glyphs.empty() ? 0 : spacing);
    glyphs.push_back(argb);
  }
  mask.width = width;
  mask.height = TTF_FontHeight(font);
  mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0.0f);
  int pen = 0;
  for (SDL_Surface* g : glyphs) {
    for (int y = 0; y < g->h && y < mask.height; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(g->pixels) + y * g->pitch);
      for (int x = 0; x < g->w; ++x) {
        // The glyphs are white, so alpha alone carries the shape. ARGB8888 keeps it in the top
        // byte: 255 becomes 1.0, 51 becomes 0.2.
        mask.coverage[y * mask.width + pen + x] = static_cast<float>(row[x] >> 24) / 255.0f;
      }
    }
    pen += g->w + spacing;
    SDL_FreeSurface(g);
  }
  TTF_CloseFont(font);
  return mask;
}

}  // namespace pulsewell::artwork
