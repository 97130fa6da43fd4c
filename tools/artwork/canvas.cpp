/*
 * Drawing here rests on two kinds of function object: a Shape gives the signed distance from a
 * point to an edge, a Paint gives the colour at a point. Fill and Glow evaluate the shape at each
 * pixel centre in logical coordinates, turn the distance into an opacity and mix the colour into
 * the pixel array in place, so later calls cover earlier ones. Stamp takes its opacity from a
 * ready-made mask instead. Crop and Paste move whole pixels without blending.
 */
#include "tools/artwork/canvas.h"

#include <algorithm>
#include <cmath>

namespace pulsewell::artwork {

namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

Colour Blend(Colour under, Colour over, float alpha) {
  return Mix(under, over, alpha);
}

}  // namespace

Colour Rgb(int r, int g, int b) {
  return Colour{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

Colour Mix(Colour a, Colour b, float t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Shape Circle(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape Ring(float cx, float cy, float radius, float halfWidth) {
  return
      [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) - halfWidth; };
}

Shape RoundedRect(float left, float top, float right, float bottom, float radius) {
  const float cx = (left + right) / 2, cy = (top + bottom) / 2;
  // The half extents are shrunk by the radius and the radius is taken off the distance at the end,
  // which rounds the corners. For RoundedRect(0, 0, 10, 6, 2), hx is 3 and hy is 1; at (10, 3) qx
  // is 2 and qy is -1, so the result is 2 + 0 - 2 = 0, on the edge.
  const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](float x, float y) {
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape Capsule(float x0, float y0, float x1, float y1, float halfWidth) {
  return [=](float x, float y) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment, held to its ends. When both ends coincide t
    // is 0 and the capsule becomes a circle.
    const float t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0.0f;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - halfWidth;
  };
}

Shape Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  const float px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
  return [=](float x, float y) {
    // Exact distance to the three edges, signed by the winding test.
    float best = 1e9f;
    bool inside = true;
    // Its sign tells the winding of the corners; multiplying each edge test by it lets them be
    // given in either order.
    const float orientation = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const float ex = px[j] - px[i], ey = py[j] - py[i];
      const float wx = x - px[i], wy = y - py[i];
      const float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
      best = std::min(best, std::hypot(wx - t * ex, wy - t * ey));
      if ((ex * wy - ey * wx) * orientation < 0) inside = false;
    }
    return inside ? -best : best;
  };
}

Paint Solid(Colour colour) {
  return [=](float, float) { return colour; };
}

Paint VerticalGradient(float top, float bottom, Colour atTop, Colour atBottom) {
  return [=](float, float y) { return Mix(atTop, atBottom, Clamp01((y - top) / (bottom - top))); };
}

Canvas::Canvas(int columns, int rows, Colour fill)
    : width(columns), height(rows), pixels(static_cast<size_t>(columns) * rows, fill) {}

Canvas Canvas::Scaled(int logicalWidth, int logicalHeight, int scale) {
  Canvas canvas(logicalWidth * scale, logicalHeight * scale);
  canvas.scale = scale;
  return canvas;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // At 1x these are the exact operations of a plain canvas (division and product by 1).
      const float cx = (x + 0.5f) / scale, cy = (y + 0.5f) / scale;
      // Distances are logical, so they are scaled to real pixels first. An edge through the pixel
      // centre gives 0.5; at scale 2, a distance of 0.125 gives 0.5 - 0.25 = 0.25.
      const float coverage = Clamp01(0.5f - shape(cx, cy) * scale);
      if (coverage <= 0) continue;
      Colour& p = pixels[y * width + x];
      p = Blend(p, paint(cx, cy), coverage * opacity);
    }
  }
}

void Canvas::Glow(const Shape& shape, Colour colour, float softness, float opacity) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float d = shape((x + 0.5f) / scale, (y + 0.5f) / scale);
      const float a = d <= 0 ? 1.0f : Clamp01(1.0f - d / softness);
      if (a <= 0) continue;
      Colour& p = pixels[y * width + x];
      // Squaring makes the halo fade faster than the distance grows: with softness 8, a point 4
      // outside gets 0.25 of the opacity, not 0.5.
      p = Blend(p, colour, a * a * opacity);
    }
  }
}

void Canvas::Stamp(const std::vector<float>& mask, int maskWidth, int maskHeight, int x, int y,
                   Colour colour, float opacity) {
  for (int my = 0; my < maskHeight; ++my) {
    for (int mx = 0; mx < maskWidth; ++mx) {
      const int px = x + mx, py = y + my;
      // Clips the mask to the canvas, so x and y may be negative.
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      const float a = mask[my * maskWidth + mx] * opacity;
      if (a <= 0) continue;
      Colour& p = pixels[py * width + px];
      p = Blend(p, colour, a);
    }
  }
}

// The region must lie inside the source, since At checks no bounds.
Canvas Canvas::Crop(const Canvas& source, int x, int y, int width, int height) {
  Canvas out(width, height);
  out.scale = source.scale;
  for (int cy = 0; cy < height; ++cy)
    for (int cx = 0; cx < width; ++cx) out.Set(cx, cy, source.At(x + cx, y + cy));
  return out;
}

void Canvas::Paste(const Canvas& source, int x, int y) {
  for (int sy = 0; sy < source.Height(); ++sy)
    for (int sx = 0; sx < source.Width(); ++sx) Set(x + sx, y + sy, source.At(sx, sy));
}

}  // namespace pulsewell::artwork
