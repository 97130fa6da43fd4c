#include "tools/artwork/bitmap_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/byte_order.h"

namespace pulsewell::artwork {

namespace {

using Rgb8 = std::array<uint8_t, 3>;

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

int RowBytes(int width, int bits) {
  return ((width * bits + 31) / 32) * 4;
}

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
        return a[channel] != b[channel] ? a[channel] < b[channel] : a < b;
      });
      size_t mid = cs.size() / 2;
      // Never split inside a run of equal values: both halves must differ on the channel.
      while (mid > 0 && cs[mid][channel] == cs[mid - 1][channel]) --mid;
      if (mid == 0) {
        mid = cs.size() / 2;
        while (mid < cs.size() && cs[mid][channel] == cs[mid - 1][channel]) ++mid;
      }
      Box upper{std::vector<Rgb8>(cs.begin() + mid, cs.end())};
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
  const int maskRow = RowBytes(width, 1);
  const uint32_t imageSize = static_cast<uint32_t>(RowBytes(width, 8) * height + maskRow * height);
  const uint32_t entrySize = 40 + 256 * 4 + imageSize;
  std::vector<uint8_t> out;
  AppendLe16(out, 0);
  AppendLe16(out, 1);  // icon
  AppendLe16(out, 1);  // one image
  out.push_back(static_cast<uint8_t>(width));
  out.push_back(static_cast<uint8_t>(height));
  out.push_back(0);  // 256 colours
  out.push_back(0);
  AppendLe16(out, 1);
  AppendLe16(out, 8);
  AppendLe32(out, entrySize);
  AppendLe32(out, 6 + 16);
  PutInfoHeader(out, width, height * 2, 8, imageSize, 256);
  PutPalette(out, image.palette);
  PutIndexedRows(out, image, width, height);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < width; ++x) {
      if (transparent[y * width + x]) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                         static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBig32(out, Crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out{0x78, 0x01};
  size_t offset = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - offset, 65535);
    const bool last = offset + n == raw.size();
    out.push_back(last ? 1 : 0);
    AppendLe16(out, static_cast<uint16_t>(n));
    AppendLe16(out, static_cast<uint16_t>(~n & 0xFFFF));
    out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + n);
    offset += n;
  } while (offset < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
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
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) AppendLe32(out, mask);
  AppendLe32(out, 0x73524742);        // LCS_sRGB
  out.insert(out.end(), 36 + 12, 0);  // no end points, no gamma
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const float a = alpha[y * w + x];
      const Colour c = canvas.At(x, y);
      const float scale = a > 0 ? 1.0f / a : 0.0f;
      const Rgb8 rgb = ToRgb8(Colour{c.r * scale, c.g * scale, c.b * scale});
      out.insert(out.end(), {rgb[2], rgb[1], rgb[0], ToByte(a * 255.0f)});
    }
  }
  return out;
}

std::vector<uint8_t> EncodePngPremultiplied(const Canvas& canvas, const std::vector<float>& alpha) {
  const int w = canvas.Width(), h = canvas.Height();
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      const float a = alpha[y * w + x];
      const Colour c = canvas.At(x, y);
      const float scale = a > 0 ? 1.0f / a : 0.0f;
      const Rgb8 rgb = ToRgb8(Colour{c.r * scale, c.g * scale, c.b * scale});
      raw.insert(raw.end(), {rgb[0], rgb[1], rgb[2], ToByte(a * 255.0f)});
    }
  }
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(w));
  PutBig32(header, static_cast<uint32_t>(h));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", StoredZlib(raw));
  PutChunk(out, "IEND", {});
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace pulsewell::artwork
