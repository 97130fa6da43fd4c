// pulsewell-artwork OUTDIR: draws the program's skin, button strips and icon and writes them
// as the files app/ embeds (skin_137.bmp, play_strip_138.bmp, transport_strip_139.bmp,
// help_strip_142.bmp, icon_101.ico) and the desktop icons (pulsewell.png at 72 px,
// pulsewell_48.png, pulsewell_128.png, pulsewell_256.png). Deterministic: the same
// fonts give the same bytes.
//
// The skin and the strips are also drawn at 2x, 3x and 4x from the same shapes (text at the
// scaled size), as skin_137_2x.bmp and so on, and the icon as 32-bit BMPs with alpha
// (icon_101_2x.bmp...), for windows drawn at the display's resolution.
//
// The button images are opaque squares drawn at the buttons' positions, so each is painted
// over the very skin pixels (after palette reduction) that lie beneath its button; their
// corners then meet the skin without a seam.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artwork/bitmap_file.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/text_mask.h"

namespace pulsewell::artwork {
namespace {

constexpr float kPi = 3.14159265f;

const Colour kNightTop = Rgb(12, 26, 62);
const Colour kNightBottom = Rgb(3, 8, 24);
const Colour kPanel = Rgb(0, 98, 195);  // the list field and help page colour
const Colour kPanelFillTop = Rgb(3, 11, 32);
const Colour kPanelFillBottom = Rgb(6, 18, 46);
const Colour kCaption = Rgb(112, 164, 228);
const Colour kFaint = Rgb(70, 108, 168);
const Colour kCyan = Rgb(96, 204, 255);
const Colour kViolet = Rgb(150, 132, 255);
const Colour kWhite = Rgb(255, 255, 255);
const Colour kBlack = Rgb(0, 0, 0);

const char* const kBoldFace = "DejaVu Sans:bold";

constexpr int kLargestScale = 4;

struct Button {
  int x, y, size;
};
constexpr Button kPlay{62, 227, 58};
constexpr Button kStop{11, 233, 44};
constexpr Button kVolumeDown{143, 233, 44};
constexpr Button kVolumeUp{192, 233, 44};
constexpr Button kHelp{212, 5, 22};

// A sine curve across [x0, x1] whose stroke tapers to nothing at both ends.
Shape SineWave(float x0, float x1, float cy, float amplitude, float wavelength, float phase,
               float halfWidth) {
  return [=](float x, float y) {
    if (x < x0 || x > x1) return 1e6f;
    const float k = 2 * kPi / wavelength;
    const float t = (x - x0) / (x1 - x0);
    const float slope = amplitude * k * std::cos(k * x + phase);
    const float d =
        std::fabs(y - (cy + amplitude * std::sin(k * x + phase))) / std::sqrt(1 + slope * slope);
    return d - halfWidth * std::sin(kPi * t);
  };
}

enum class Align { Left, Centre, Right };

// Text rasterised for the canvas's scale: `pixelSize` and `spacing` are logical.
TextMask CanvasText(const Canvas& canvas, int pixelSize, const char* text, int spacing = 0) {
  return RenderText(kBoldFace, pixelSize * canvas.Scale(), text, spacing * canvas.Scale());
}

// Stamps a text mask whose left, centre or right edge lies at x; y is the mask's top (both
// logical; the mask is in the canvas's pixels).
void DrawText(Canvas& canvas, const TextMask& mask, float x, int y, Align align, Colour colour,
              float opacity = 1.0f) {
  const int s = canvas.Scale();
  int left = static_cast<int>(std::lround(x * s));
  if (align == Align::Centre) left = static_cast<int>(std::lround(x * s - mask.width / 2.0f));
  if (align == Align::Right) left = static_cast<int>(std::lround(x * s)) - mask.width;
  canvas.Stamp(mask.coverage, mask.width, mask.height, left, y * s, colour, opacity);
}

void DrawPanel(Canvas& canvas, float left, float top, float right, float bottom) {
  canvas.Glow(RoundedRect(left, top, right, bottom, 8), kBlack, 5, 0.35f);
  canvas.Fill(RoundedRect(left, top, right, bottom, 8),
              VerticalGradient(top, bottom, kPanelFillTop, kPanelFillBottom));
  // A hairline in the list's blue, brighter along the top as if lit from above.
  canvas.Fill(
      [=](float x, float y) {
        return std::fabs(RoundedRect(left, top, right, bottom, 8)(x, y) + 0.5f) - 0.5f;
      },
      VerticalGradient(top, bottom, Mix(kPanel, kCyan, 0.35f), Mix(kPanel, kNightBottom, 0.45f)),
      0.8f);
}

// The recessed circle under a button: darker towards the top, a lit lip along the bottom.
void DrawWell(Canvas& canvas, const Button& b) {
  const float cx = b.x + b.size / 2.0f, cy = b.y + b.size / 2.0f, r = b.size / 2.0f + 3;
  canvas.Fill(Circle(cx, cy, r), VerticalGradient(cy - r, cy + r, Rgb(0, 2, 8), Rgb(8, 22, 52)));
  canvas.Fill(Ring(cx, cy, r - 0.5f, 0.6f),
              VerticalGradient(cy - r, cy + r, Rgb(0, 0, 4), Rgb(40, 88, 160)), 0.9f);
}

Canvas DrawSkin(int scale) {
  Canvas skin = Canvas::Scaled(240, 320, scale);
  skin.Fill([](float, float) { return -1.0f; }, VerticalGradient(0, 320, kNightTop, kNightBottom));
  skin.Glow(Circle(120, 262, 10), Rgb(0, 54, 130), 150, 0.30f);
  skin.Glow(Circle(120, 96, 10), Rgb(20, 50, 120), 130, 0.18f);

  // A few faint stars in the night sky around the banner.
  const float stars[][3] = {{8, 44, 0.5f},    {233, 58, 0.4f}, {6, 120, 0.35f},
                            {234, 112, 0.5f}, {21, 150, 0.6f}, {214, 168, 0.45f},
                            {230, 146, 0.3f}, {9, 168, 0.35f}, {120, 312, 0.25f},
                            {58, 306, 0.2f},  {186, 308, 0.2f}};
  for (const auto& s : stars) skin.Glow(Circle(s[0], s[1], 0.3f), Rgb(200, 220, 255), 1.6f, s[2]);

  // Top bar behind the preset list and the help button.
  DrawPanel(skin, 4, 1, 236, 31);
  DrawWell(skin, kHelp);

  // Description panel around the text rectangle (20, 40)-(225, 130).
  DrawPanel(skin, 13, 35, 231, 136);

  // Banner: the name over two waves, one per ear, slightly apart in pitch.
  skin.Fill(SineWave(14, 226, 157, 5.5f, 54, 0.0f, 1.0f), Solid(kCyan), 0.55f);
  skin.Fill(SineWave(14, 226, 157, 5.5f, 60, 1.4f, 1.0f), Solid(kViolet), 0.45f);
  const TextMask banner = CanvasText(skin, 22, "Pulsewell", 2);
  const float bannerHalf = banner.width / (2.0f * scale);
  skin.Fill(RoundedRect(120 - bannerHalf - 10, 145, 120 + bannerHalf + 10, 170, 12),
            Solid(Mix(kNightTop, kNightBottom, 0.45f)), 0.85f);
  // A shadow one logical pixel right of and below the name.
  skin.Stamp(banner.coverage, banner.width, banner.height, 120 * scale - banner.width / 2 + scale,
             143 * scale, kPanel, 0.9f);
  DrawText(skin, banner, 120, 142, Align::Centre, Rgb(226, 238, 255));

  // Status panel: captions above the status row (y 190-215).
  DrawPanel(skin, 13, 174, 231, 221);
  const TextMask time = CanvasText(skin, 8, "TIME", 1);
  const TextMask beat = CanvasText(skin, 8, "BINAURAL", 1);
  const TextMask volume = CanvasText(skin, 8, "VOLUME", 1);
  DrawText(skin, time, 25, 178, Align::Left, kCaption);
  DrawText(skin, beat, 155, 178, Align::Right, kCaption);
  DrawText(skin, volume, 180, 178, Align::Left, kCaption);
  for (float x : {80.5f, 167.5f}) {
    skin.Fill(Capsule(x, 181, x, 213, 0.5f),
              VerticalGradient(181, 213, Rgb(30, 70, 130), Rgb(10, 30, 70)), 0.8f);
  }

  // Wells under the transport buttons, and their labels.
  for (const Button& b : {kStop, kPlay, kVolumeDown, kVolumeUp}) DrawWell(skin, b);
  const TextMask stopLabel = CanvasText(skin, 7, "STOP", 1);
  const TextMask playLabel = CanvasText(skin, 7, "PLAY / PAUSE", 1);
  const TextMask volumeLabel = CanvasText(skin, 7, "VOLUME", 1);
  DrawText(skin, stopLabel, 33, 290, Align::Centre, kFaint);
  DrawText(skin, playLabel, 91, 293, Align::Centre, kFaint);
  DrawText(skin, volumeLabel, 189.5f, 290, Align::Centre, kFaint);
  skin.Fill(Capsule(170, 294.5f, 160, 294.5f, 0.5f), Solid(kFaint), 0.6f);
  skin.Fill(Capsule(209, 294.5f, 219, 294.5f, 0.5f), Solid(kFaint), 0.6f);
  return skin;
}

// What a button shows on its face.
enum class Glyph { Play, Pause, Stop, Minus, Plus, Help };

void DrawGlyph(Canvas& canvas, Glyph glyph, float cx, float cy, Colour colour, float opacity) {
  switch (glyph) {
    case Glyph::Play: {
      const Shape t = Triangle(cx - 7, cy - 10.5f, cx - 7, cy + 10.5f, cx + 11, cy);
      canvas.Fill([t](float x, float y) { return t(x, y) - 1.5f; }, Solid(colour), opacity);
      break;
    }
    case Glyph::Pause:
      canvas.Fill(RoundedRect(cx - 9, cy - 11, cx - 3, cy + 11, 1.5f), Solid(colour), opacity);
      canvas.Fill(RoundedRect(cx + 3, cy - 11, cx + 9, cy + 11, 1.5f), Solid(colour), opacity);
      break;
    case Glyph::Stop:
      canvas.Fill(RoundedRect(cx - 7, cy - 7, cx + 7, cy + 7, 2), Solid(colour), opacity);
      break;
    case Glyph::Minus:
      canvas.Fill(Capsule(cx - 7.5f, cy, cx + 7.5f, cy, 2), Solid(colour), opacity);
      break;
    case Glyph::Plus:
      canvas.Fill(Capsule(cx - 7.5f, cy, cx + 7.5f, cy, 2), Solid(colour), opacity);
      canvas.Fill(Capsule(cx, cy - 7.5f, cx, cy + 7.5f, 2), Solid(colour), opacity);
      break;
    case Glyph::Help: {
      const TextMask mark = CanvasText(canvas, 14, "?");
      const int s = canvas.Scale();
      canvas.Stamp(mark.coverage, mark.width, mark.height,
                   static_cast<int>(std::lround(cx * s - mark.width / 2.0f)),
                   static_cast<int>(std::lround(cy * s - mark.height / 2.0f)), colour, opacity);
      break;
    }
  }
}

// One button image over the skin beneath it. Pressed: the face darkens and is lit from
// below, an inner shadow falls from the top edge and the glyph sinks by one pixel.
Canvas DrawButton(const Canvas& skin, const Button& b, Glyph glyph, bool pressed, bool accent) {
  const int s = skin.Scale();
  Canvas img = Canvas::Crop(skin, b.x * s, b.y * s, b.size * s, b.size * s);
  const float c = b.size / 2.0f;
  const float r = c - (b.size > 30 ? 2.5f : 1.5f);
  if (!pressed) img.Glow(Circle(c, c + 1.5f, r), kBlack, 2.5f, 0.45f);
  const Colour top = pressed ? Rgb(0, 46, 112) : (accent ? Rgb(56, 150, 244) : Rgb(30, 122, 224));
  const Colour bottom = pressed ? Rgb(0, 84, 170) : (accent ? Rgb(0, 74, 168) : Rgb(0, 62, 146));
  img.Fill(Circle(c, c, r), VerticalGradient(c - r, c + r, top, bottom));
  if (pressed) {
    img.Fill(
        [=](float x, float y) {
          return std::max(Circle(c, c, r)(x, y), -Circle(c, c + 2.5f, r)(x, y));
        },
        Solid(kBlack), 0.35f);
  } else {
    // A soft highlight on the upper half of the dome.
    img.Fill(Circle(c, c - r * 0.35f, r * 0.62f),
             VerticalGradient(c - r, c, kWhite, Mix(top, kWhite, 0.0f)), 0.16f);
  }
  const Colour rim = accent ? kCyan : Mix(kPanel, kCyan, 0.5f);
  img.Fill(Ring(c, c, r - 0.6f, 0.6f),
           VerticalGradient(c - r, c + r, rim, Mix(rim, kNightBottom, 0.6f)),
           pressed ? 0.35f : 0.85f);
  const float shift = pressed ? 1.0f : 0.0f;
  if (!pressed) DrawGlyph(img, glyph, c + 0.5f, c + 1.0f, Rgb(0, 20, 60), 0.45f);
  DrawGlyph(img, glyph, c + shift, c + shift, pressed ? Rgb(176, 206, 240) : kWhite, 1.0f);
  return img;
}

Canvas Strip(const std::vector<Canvas>& images) {
  int width = 0;
  for (const Canvas& i : images) width += i.Width();
  Canvas strip =
      Canvas::Scaled(width / images.front().Scale(),
                     images.front().Height() / images.front().Scale(), images.front().Scale());
  int x = 0;
  for (const Canvas& i : images) {
    strip.Paste(i, x, 0);
    x += i.Width();
  }
  return strip;
}

// The program icon: night-blue tile with the two waves crossing at its heart, laid out on a
// 72-unit grid and drawn from its shapes at `size` pixels (never enlarged from a smaller
// bitmap). Drawn over black; `coverage` receives the tile's coverage per pixel (its alpha).
Canvas DrawIcon(int size, std::vector<float>* coverage) {
  const float k = size / 72.0f;
  Canvas icon(size, size);
  const Shape tile = RoundedRect(2 * k, 2 * k, 70 * k, 70 * k, 15 * k);
  icon.Fill(tile, VerticalGradient(2 * k, 70 * k, Rgb(18, 48, 112), Rgb(3, 10, 32)));
  icon.Glow(Circle(36 * k, 36 * k, 4 * k), Rgb(0, 98, 195), 30 * k, 0.55f);
  icon.Fill(SineWave(6 * k, 66 * k, 36 * k, 11 * k, 40 * k, 0.0f, 2.6f * k), Solid(kCyan));
  icon.Fill(SineWave(6 * k, 66 * k, 36 * k, 11 * k, 46 * k, 0.9f, 2.6f * k), Solid(kViolet), 0.9f);
  const float rim = 0.75f * k;
  icon.Fill([tile, rim](float x, float y) { return std::fabs(tile(x, y) + rim) - rim; },
            VerticalGradient(2 * k, 70 * k, Mix(kPanel, kCyan, 0.4f), Rgb(0, 40, 96)));
  coverage->assign(size * size, 0.0f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      (*coverage)[y * size + x] = std::clamp(0.5f - tile(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
  return icon;
}

bool Write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  if (WriteFile(path, bytes)) return true;
  std::fprintf(stderr, "pulsewell-artwork: cannot write %s\n", path.c_str());
  return false;
}

// The files of one scale: "skin_137.bmp" at 1x, "skin_137_2x.bmp" at 2x, and so on.
std::string ScaledName(const char* stem, int scale) {
  std::string name = stem;
  if (scale > 1) name.append("_").append(std::to_string(scale)).append("x");
  return name + ".bmp";
}

bool WriteSkinAndStrips(const std::string& dir, int scale) {
  const int width = 240 * scale, height = 320 * scale;
  const Palettised skin8 = Quantise(DrawSkin(scale), 256);
  Canvas skin = Canvas::Scaled(240, 320, scale);
  skin.Paste(Depalettise(skin8, width, height), 0, 0);

  const Canvas play = Strip({DrawButton(skin, kPlay, Glyph::Play, false, true),
                             DrawButton(skin, kPlay, Glyph::Play, true, true),
                             DrawButton(skin, kPlay, Glyph::Pause, false, true),
                             DrawButton(skin, kPlay, Glyph::Pause, true, true)});
  const Canvas transport = Strip({DrawButton(skin, kStop, Glyph::Stop, false, false),
                                  DrawButton(skin, kStop, Glyph::Stop, true, false),
                                  DrawButton(skin, kVolumeDown, Glyph::Minus, false, false),
                                  DrawButton(skin, kVolumeDown, Glyph::Minus, true, false),
                                  DrawButton(skin, kVolumeUp, Glyph::Plus, false, false),
                                  DrawButton(skin, kVolumeUp, Glyph::Plus, true, false)});
  const Canvas help = Strip({DrawButton(skin, kHelp, Glyph::Help, false, false),
                             DrawButton(skin, kHelp, Glyph::Help, true, false)});
  return Write(dir, ScaledName("skin_137", scale).c_str(), EncodeBmp8(skin8, width, height)) &&
         Write(dir, ScaledName("play_strip_138", scale).c_str(), EncodeBmp24(play)) &&
         Write(dir, ScaledName("transport_strip_139", scale).c_str(), EncodeBmp24(transport)) &&
         Write(dir, ScaledName("help_strip_142", scale).c_str(), EncodeBmp24(help));
}

// The program icon drawn at `scale` times its 72 px (icon_101_2x.bmp), with its alpha.
bool WriteScaledIcon(const std::string& dir, int scale) {
  std::vector<float> coverage;
  const Canvas icon = DrawIcon(72 * scale, &coverage);
  const std::string name = "icon_101_" + std::to_string(scale) + "x.bmp";
  return Write(dir, name.c_str(), EncodeBmp32Premultiplied(icon, coverage));
}

// The desktop icon at `size` px as its PNG file in `dir` (pulsewell_48.png).
bool WriteDesktopIcon(const std::string& dir, int size) {
  std::vector<float> coverage;
  const Canvas icon = DrawIcon(size, &coverage);
  const std::string name = "pulsewell_" + std::to_string(size) + ".png";
  return Write(dir, name.c_str(), EncodePngPremultiplied(icon, coverage));
}

}  // namespace
}  // namespace pulsewell::artwork

int main(int argc, char** argv) {
  using namespace pulsewell::artwork;
  if (argc != 2) {
    std::fprintf(stderr, "usage: pulsewell-artwork OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (RenderText(kBoldFace, 8, "A").width == 0) {
    std::fprintf(stderr, "pulsewell-artwork: cannot rasterise the DejaVu Sans face\n");
    return 1;
  }

  bool ok = true;
  for (int scale = 1; scale <= kLargestScale && ok; ++scale) ok = WriteSkinAndStrips(dir, scale);
  for (int scale = 2; scale <= kLargestScale && ok; ++scale) ok = WriteScaledIcon(dir, scale);

  std::vector<float> iconCoverage;
  const Canvas icon = DrawIcon(72, &iconCoverage);
  std::vector<bool> iconMask;
  for (float a : iconCoverage) iconMask.push_back(a < 0.5f);

  ok = ok && Write(dir, "icon_101.ico", EncodeIco8(Quantise(icon, 256), 72, 72, iconMask)) &&
       Write(dir, "pulsewell.png", EncodePngPremultiplied(icon, iconCoverage)) &&
       WriteDesktopIcon(dir, 48) && WriteDesktopIcon(dir, 128) && WriteDesktopIcon(dir, 256);
  return ok ? 0 : 1;
}
