/*
 * Turns canvases into the bytes of BMP, icon and PNG files and writes those bytes to disk.
 * Quantise reduces a canvas to a palette and indices, which EncodeBmp8 and EncodeIco8 lay out and
 * Depalettise expands back to pixels; the other encoders read the canvas directly. Each encoder
 * builds its whole file in memory. The BMP and icon rows go bottom to top in blue, green, red
 * order, while the PNG is handed to libpng top to bottom as RGBA. A Palettised does not record its
 * size, so callers must pass the width and height of the canvas it came from.
 */
#include "tools/artwork/bitmap_file.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/byte_order.h"

namespace pulsewell::artwork {

namespace {

using Rgb8 = std::array<uint8_t, 3>;

// Rounds to nearest, then clamps while the value is still a long, so 300 becomes 255 instead of
// wrapping to 44 in the cast.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Rgb8 ToRgb8(Colour c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
}

// BITMAPINFOHEADER for a bottom-up image; `height` may be doubled for icons.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t imageSize,
                   uint32_t paletteSize) {
  AppendLe32(out, 40);
  AppendLe32(out, static_cast<uint32_t>(width));
  AppendLe32(out, static_cast<uint32_t>(height));
  AppendLe16(out, 1);
  AppendLe16(out, static_cast<uint16_t>(bits));
  AppendLe32(out, 0);  // BI_RGB
  AppendLe32(out, imageSize);
  AppendLe32(out, 2835);  // 72 dpi
  AppendLe32(out, 2835);
  AppendLe32(out, paletteSize);
  AppendLe32(out, 0);
}

// Bytes per row, rounded up to the 4-byte boundary BMP rows need: 5 pixels at 24 bits are 120
// bits, (120 + 31) / 32 = 4 words, so 16 bytes with one of padding.
int RowBytes(int width, int bits) {
  return ((width * bits + 31) / 32) * 4;
}

// Writes exactly 256 entries, padding a short palette with black, because the headers and data
// offsets of both 8-bit formats assume a full table.
void PutPalette(std::vector<uint8_t>& out, const std::vector<Colour>& palette) {
  for (size_t i = 0; i < 256; ++i) {
    const Rgb8 c = i < palette.size() ? ToRgb8(palette[i]) : Rgb8{0, 0, 0};
    out.insert(out.end(), {c[2], c[1], c[0], 0});
  }
}

void PutIndexedRows(std::vector<uint8_t>& out, const Palettised& image, int width, int height) {
  const int row = RowBytes(width, 8);
  for (int y = height - 1; y >= 0; --y) {
    out.insert(out.end(), image.indices.begin() + y * width,
               image.indices.begin() + (y + 1) * width);
    out.insert(out.end(), row - width, 0);
  }
}

struct Box {
  std::vector<Rgb8> colours;
};

// Channel with the largest spread of values in the box. A tie keeps the earlier channel, and a box
// of one repeated colour yields channel 0 with range 0, which tells Quantise it cannot be cut.
int WidestChannel(const Box& box, int* range) {
  int best = 0, bestRange = -1;
  for (int ch = 0; ch < 3; ++ch) {
    int lo = 255, hi = 0;
    for (const Rgb8& c : box.colours) {
      lo = std::min<int>(lo, c[ch]);
      hi = std::max<int>(hi, c[ch]);
    }
    if (hi - lo > bestRange) {
      bestRange = hi - lo;
      best = ch;
    }
  }
  *range = bestRange;
  return best;
}

}  // namespace

// `colours` must not exceed 256, since indices are stored in one byte. A canvas that already has
// few enough colours keeps them exactly, in sorted order; otherwise boxes of pixels are cut until
// there are enough, and each box's average becomes an entry.
Palettised Quantise(const Canvas& canvas, int colours) {
  std::vector<Rgb8> all;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) all.push_back(ToRgb8(canvas.At(x, y)));

  std::vector<Rgb8> distinct = all;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  std::vector<Colour> palette;
  if (static_cast<int>(distinct.size()) <= colours) {
    for (const Rgb8& c : distinct) palette.push_back(Rgb(c[0], c[1], c[2]));
  } else {
    // Median cut over every pixel (not the distinct colours), so large areas get the most
    // precise entries.
    std::vector<Box> boxes{Box{all}};
    while (static_cast<int>(boxes.size()) < colours) {
      size_t pick = 0;
      long bestScore = -1;
      int channel = 0;
      for (size_t i = 0; i < boxes.size(); ++i) {
        int range = 0;
        const int ch = WidestChannel(boxes[i], &range);
        // Weighs spread against the root of the pixel count: 10000 pixels with range 20 score 2000
        // and beat 100 pixels with range 150, which score 1500.
        const long score =
            static_cast<long>(range) * static_cast<long>(std::sqrt(boxes[i].colours.size()));
        if (range > 0 && score > bestScore) {
          bestScore = score;
          pick = i;
          channel = ch;
        }
      }
      if (bestScore < 0) break;
      std::vector<Rgb8>& cs = boxes[pick].colours;
      std::sort(cs.begin(), cs.end(), [channel](const Rgb8& a, const Rgb8& b) {
        // Ties fall back to the whole colour, so the order does not depend on how the sort treats
        // equal keys.
        return a[channel] != b[channel] ? a[channel] < b[channel] : a < b;
      });
      size_t mid = cs.size() / 2;
      // Never split inside a run of equal values: both halves must differ on the channel.
      while (mid > 0 && cs[mid][channel] == cs[mid - 1][channel]) --mid;
      // The run reached the start of the box, so the cut goes after it instead: values 10, 10, 10,
      // 50 start at mid 2, fall to 0, then move up to 3. The chosen box has a range above 0, so a
      // differing value exists and neither half is empty.
      if (mid == 0) {
        mid = cs.size() / 2;
        while (mid < cs.size() && cs[mid][channel] == cs[mid - 1][channel]) ++mid;
      }
      Box upper{std::vector<Rgb8>(cs.begin() + mid, cs.end())};
      // Must come before the push_back, which may reallocate `boxes` and leave `cs` dangling.
      cs.resize(mid);
      boxes.push_back(std::move(upper));
    }
    for (const Box& box : boxes) {
      double r = 0, g = 0, b = 0;
      for (const Rgb8& c : box.colours) r += c[0], g += c[1], b += c[2];
      const double n = static_cast<double>(box.colours.size());
      palette.push_back(Rgb(static_cast<int>(std::lround(r / n)),
                            static_cast<int>(std::lround(g / n)),
                            static_cast<int>(std::lround(b / n))));
    }
  }

  Palettised out;
  out.palette = palette;
  for (const Rgb8& c : all) {
    int best = 0;
    float bestDistance = 1e30f;
    for (size_t i = 0; i < palette.size(); ++i) {
      const float dr = palette[i].r - c[0], dg = palette[i].g - c[1], db = palette[i].b - c[2];
      // Squared distance weighted towards green, then red, then blue. On a tie the strict
      // comparison below keeps the lowest index.
      const float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    out.indices.push_back(static_cast<uint8_t>(best));
  }
  return out;
}

Canvas Depalettise(const Palettised& image, int width, int height) {
  Canvas out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.Set(x, y, image.palette[image.indices[y * width + x]]);
  return out;
}

std::vector<uint8_t> EncodeBmp24(const Canvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height(), row = RowBytes(w, 24);
  const uint32_t imageSize = static_cast<uint32_t>(row * h);
  std::vector<uint8_t> out{'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header; pixel data follows directly, as
  // there is no palette.
  AppendLe32(out, 54 + imageSize);
  AppendLe32(out, 0);
  AppendLe32(out, 54);
  PutInfoHeader(out, w, h, 24, imageSize, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgb8 c = ToRgb8(canvas.At(x, y));
      out.insert(out.end(), {c[2], c[1], c[0]});
    }
    out.insert(out.end(), row - w * 3, 0);
  }
  return out;
}

std::vector<uint8_t> EncodeBmp8(const Palettised& image, int width, int height) {
  const uint32_t imageSize = static_cast<uint32_t>(RowBytes(width, 8) * height);
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> out{'B', 'M'};
  AppendLe32(out, offset + imageSize);
  AppendLe32(out, 0);
  AppendLe32(out, offset);
  PutInfoHeader(out, width, height, 8, imageSize, 256);
  PutPalette(out, image.palette);
  PutIndexedRows(out, image, width, height);
  return out;
}

std::vector<uint8_t> EncodeIco8(const Palettised& image, int width, int height,
                                const std::vector<bool>& transparent) {
  // The mask has one bit per pixel, and its rows are padded to 4 bytes like the colour rows.
  const int maskRow = RowBytes(width, 1);
  const uint32_t imageSize = static_cast<uint32_t>(RowBytes(width, 8) * height + maskRow * height);
  // For 32 x 32, the colour rows take 1024 bytes and the mask 128, so the entry is 40 + 1024 +
  // 1152 = 2216 bytes.
  const uint32_t entrySize = 40 + 256 * 4 + imageSize;
  std::vector<uint8_t> out;
  AppendLe16(out, 0);
  AppendLe16(out, 1);  // icon
  AppendLe16(out, 1);  // one image
  // Sizes have one byte each; 256 becomes 0, which the icon format reads as 256.
  out.push_back(static_cast<uint8_t>(width));
  out.push_back(static_cast<uint8_t>(height));
  out.push_back(0);  // 256 colours
  out.push_back(0);
  AppendLe16(out, 1);
  AppendLe16(out, 8);
  AppendLe32(out, entrySize);
  // The image starts after the 6-byte directory header and its single 16-byte entry.
  AppendLe32(out, 6 + 16);
  // An icon's header counts the colour rows and the mask rows together, hence the doubled height.
  // No BMP file header precedes it.
  PutInfoHeader(out, width, height * 2, 8, imageSize, 256);
  PutPalette(out, image.palette);
  PutIndexedRows(out, image, width, height);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
      if (transparent[y * width + x]) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

namespace {

// The pixel at (x, y) with its premultiplied colour divided by its coverage: straight alpha,
// as both the 32-bit BMP and the PNG store it.
struct StraightPixel {
  Rgb8 rgb;
  uint8_t alpha;
};
StraightPixel Straight(const Canvas& canvas, const std::vector<float>& alpha, int x, int y) {
  const float a = alpha[y * canvas.Width() + x];
  const Colour c = canvas.At(x, y);
  // Zero coverage has no colour to recover, so it gives black rather than dividing by zero.
  // Otherwise a stored 100 at alpha 0.5 comes back as 200, and ToByte clamps any overshoot.
  const float scale = a > 0 ? 1.0f / a : 0.0f;
  return {ToRgb8(Colour{c.r * scale, c.g * scale, c.b * scale}), ToByte(a * 255.0f)};
}

}  // namespace

std::vector<uint8_t> EncodeBmp32Premultiplied(const Canvas& canvas,
                                              const std::vector<float>& alpha) {
  const int w = canvas.Width(), h = canvas.Height();
  const uint32_t headerSize = 108;  // BITMAPV4HEADER
  const uint32_t imageSize = static_cast<uint32_t>(w * h * 4);
  std::vector<uint8_t> out{'B', 'M'};
  AppendLe32(out, 14 + headerSize + imageSize);
  AppendLe32(out, 0);
  AppendLe32(out, 14 + headerSize);
  AppendLe32(out, headerSize);
  AppendLe32(out, static_cast<uint32_t>(w));
  AppendLe32(out, static_cast<uint32_t>(h));
  AppendLe16(out, 1);
  AppendLe16(out, 32);
  AppendLe32(out, 3);  // BI_BITFIELDS
  AppendLe32(out, imageSize);
  AppendLe32(out, 2835);  // 72 dpi
  AppendLe32(out, 2835);
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  // Red, green, blue and alpha masks over a little-endian 32-bit pixel, which is why the loop
  // below writes the bytes as blue, green, red, alpha. Four-byte pixels need no row padding.
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) AppendLe32(out, mask);
  AppendLe32(out, 0x73524742);        // LCS_sRGB
  // These 48 bytes bring the header to the 108 declared in headerSize; the pixel offset relies on
  // that total.
  out.insert(out.end(), 36 + 12, 0);  // no end points, no gamma
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const StraightPixel p = Straight(canvas, alpha, x, y);
      out.insert(out.end(), {p.rgb[2], p.rgb[1], p.rgb[0], p.alpha});
    }
  }
  return out;
}

std::vector<uint8_t> EncodePngPremultiplied(const Canvas& canvas, const std::vector<float>& alpha) {
  const int w = canvas.Width(), h = canvas.Height();
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const StraightPixel p = Straight(canvas, alpha, x, y);
      rgba.insert(rgba.end(), {p.rgb[0], p.rgb[1], p.rgb[2], p.alpha});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> out;
  // First pass only measures: libpng stores the needed byte count in `size`, and the second pass
  // writes into a buffer of that length. A row stride of 0 means tightly packed rows.
  if (png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) {
    out.resize(size);
    const bool written =
        png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    // Trims to the length really written, or empties the buffer on failure so that WriteFile
    // refuses it.
    out.resize(written ? size : 0);
  }
  png_image_free(&image);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;  // an encoder that failed
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so the file is closed even after a short write; its
  // result matters because buffered data may only fail to reach the disk then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace pulsewell::artwork
