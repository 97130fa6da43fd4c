// A small floating-point RGB canvas with anti-aliased shape filling, used by the artwork
// generator. Shapes are described by signed distance functions (negative inside, in pixels);
// a pixel's coverage is taken from its distance to the edge, which gives smooth one-pixel
// edges without supersampling every shape.
//
// A canvas may draw at a whole scale: shapes, paints and glows stay in the 1x (logical)
// coordinates and are sampled at the centres of the canvas's finer pixels, so one drawing
// gives the same picture at 1x, 2x, 3x or 4x. Stamps, crops and pastes work in pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pulsewell::artwork {

struct Colour {
  float r = 0, g = 0, b = 0;
};

Colour Rgb(int r, int g, int b);
Colour Mix(Colour a, Colour b, float t);

// Distance from (x, y) to the shape's edge: negative inside.
using Shape = std::function<float(float x, float y)>;
// Colour of the fill at (x, y), for gradients.
using Paint = std::function<Colour(float x, float y)>;

Shape Circle(float cx, float cy, float radius);
Shape RoundedRect(float left, float top, float right, float bottom, float radius);
Shape Capsule(float x0, float y0, float x1, float y1, float halfWidth);
Shape Triangle(float x0, float y0, float x1, float y1, float x2, float y2);
Shape Ring(float cx, float cy, float radius, float halfWidth);

Paint Solid(Colour colour);
Paint VerticalGradient(float top, float bottom, Colour atTop, Colour atBottom);

class Canvas {
 public:
  Canvas(int width, int height, Colour fill = {});
  // A canvas of logicalWidth × logicalHeight logical pixels drawn `scale` pixels to each.
  static Canvas Scaled(int logicalWidth, int logicalHeight, int scale);

  int Width() const { return width; }
  int Height() const { return height; }
  int Scale() const { return scale; }
  Colour At(int x, int y) const { return pixels[y * width + x]; }
  void Set(int x, int y, Colour c) { pixels[y * width + x] = c; }

  // Blends `paint` over the pixels the shape covers, scaled by `opacity`.
  void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f);
  // A soft halo: coverage falls off linearly over `softness` pixels outside the shape.
  void Glow(const Shape& shape, Colour colour, float softness, float opacity);
  // Blends a coverage mask (row-major, width*height values 0..1) at (x, y).
  void Stamp(const std::vector<float>& mask, int maskWidth, int maskHeight, int x, int y,
             Colour colour, float opacity = 1.0f);
  // Copies a region of another canvas (in its pixels) to (0, 0); the copy keeps its scale.
  static Canvas Crop(const Canvas& source, int x, int y, int width, int height);
  // Pastes `source` with its top-left corner at (x, y).
  void Paste(const Canvas& source, int x, int y);

 private:
  int width;
  int height;
  int scale = 1;
  std::vector<Colour> pixels;
};

}  // namespace pulsewell::artwork
