// Writes canvases as Windows BMP files: 24-bit true colour, or 8-bit palettised with a
// palette chosen by median cut. Output is a pure function of the pixels, so re-running the
// generator reproduces the committed files byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artwork/canvas.h"

namespace pulsewell::artwork {

struct Palettised {
  std::vector<Colour> palette;   // at most 256 entries, integral values
  std::vector<uint8_t> indices;  // one per pixel, row-major from the top
};

// Reduces the canvas to at most `colours` colours; each pixel takes its nearest entry.
Palettised Quantise(const Canvas& canvas, int colours);
// The canvas as it looks after Quantise, for compositing over palettised art.
Canvas Depalettise(const Palettised& image, int width, int height);

std::vector<uint8_t> EncodeBmp24(const Canvas& canvas);
std::vector<uint8_t> EncodeBmp8(const Palettised& image, int width, int height);
// The 8-bit image as an icon file: one 256-colour entry whose AND mask marks the
// `transparent` pixels (row-major from the top, one flag per pixel).
std::vector<uint8_t> EncodeIco8(const Palettised& image, int width, int height,
                                const std::vector<bool>& transparent);

// The canvas as a 32-bit BMP with an alpha channel (a BITMAPV4HEADER with bit masks), colours
// not multiplied by alpha; the canvas holds them multiplied (drawn over black), `alpha` one
// value 0..1 per pixel.
std::vector<uint8_t> EncodeBmp32Premultiplied(const Canvas& canvas,
                                              const std::vector<float>& alpha);

// The canvas as an RGBA PNG (libpng), `alpha` one value 0..1 per pixel; empty when libpng
// fails.
// The canvas holds the colours already multiplied by alpha (drawn over black).
std::vector<uint8_t> EncodePngPremultiplied(const Canvas& canvas, const std::vector<float>& alpha);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pulsewell::artwork
