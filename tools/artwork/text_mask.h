// Rasterises a line of text once, with SDL_ttf, into a coverage mask that the canvas stamps.
// Faces are found with fontconfig by pattern ("DejaVu Sans:bold").
#pragma once

#include <string>
#include <vector>

namespace pulsewell::artwork {

struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;  // row-major, 0..1
};

// Renders `text` (ASCII) at `pixelSize` with `spacing` extra pixels between letters.
// Returns an empty mask (width 0) when the face or the rasteriser is unavailable.
TextMask RenderText(const std::string& fontPattern, int pixelSize, const std::string& text,
                    int spacing = 0);

}  // namespace pulsewell::artwork
