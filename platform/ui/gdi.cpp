// Device contexts and drawing objects over SDL surfaces: paint, window and memory contexts,
// bitmaps, brushes, pens, copying, rectangles and pixels.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/message/message_queue_hooks.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Draws on SDL surfaces through device contexts that hold a target, a logical origin, a pixel
// scale and a clip. Logical coordinates become target pixels by adding the origin and then
// multiplying by the scale. BeginPaint takes over a window's update region and points the context
// at a scratch copy; EndPaint copies changed parts back and marks the screen dirty. GetDC contexts
// draw straight on their surface, memory contexts on the selected bitmap. Selection counts tie
// objects to contexts: DeleteObject refuses an object that is still selected, so a context drops
// its selections before freeing what it owns.
std::array<GdiObject, NULL_PEN + 1> BuildStockObjects() {
  std::array<GdiObject, NULL_PEN + 1> stock{};
  const COLORREF brushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                              RGB(64, 64, 64), RGB(0, 0, 0)};
  for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
    stock[i].kind = GdiObject::Kind::Brush;
    stock[i].colour = brushes[i];
  }
  stock[NULL_BRUSH].kind = GdiObject::Kind::Brush;
  stock[NULL_BRUSH].hollow = true;
  stock[WHITE_PEN].kind = GdiObject::Kind::Pen;
  stock[WHITE_PEN].colour = RGB(255, 255, 255);
  stock[BLACK_PEN].kind = GdiObject::Kind::Pen;
  stock[NULL_PEN].kind = GdiObject::Kind::Pen;
  stock[NULL_PEN].hollow = true;
  for (GdiObject& object : stock) object.stock = true;
  return stock;
}

// The table is built on the first call and lives until exit, so the pointers stay valid. The font
// indices (13 and 17) lie beyond its nine entries and must be handled before the range check,
// which returns null for any other index outside 0 to 8.
GdiObject* StockObject(int index) {
  static std::array<GdiObject, NULL_PEN + 1> stock = BuildStockObjects();
  if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return DefaultFont();
  if (index < 0 || index > NULL_PEN) return nullptr;
  return &stock[static_cast<size_t>(index)];
}

// Keeps each object's selection count equal to the number of context slots that point to it. Every
// change of a slot has to go through here, or DeleteObject would free an object in use or refuse a
// free one. A null object just empties the slot.
void Select(HGDIOBJ* slot, HGDIOBJ object) {
  if (*slot != nullptr) --(*slot)->selections;
  *slot = object;
  if (object != nullptr) ++object->selections;
}

void ResetClipToTarget(DeviceContext* dc) {
  dc->clip = SDL_Rect{0, 0, dc->target != nullptr ? dc->target->w : 0,
                      dc->target != nullptr ? dc->target->h : 0};
}

// Leaves target, scale and clip for the caller to set. The default brush, pen and font are counted
// like any other selection, so FreeContext can release all slots the same way.
HDC NewContext(DeviceContext::Kind kind) {
  auto* dc = new DeviceContext;
  dc->kind = kind;
  Select(&dc->brush, StockObject(WHITE_BRUSH));
  Select(&dc->pen, StockObject(BLACK_PEN));
  Select(&dc->font, DefaultFont());
  return dc;
}

// Whether `a` at `inA` holds the same pixels as `b` at (atB.x, atB.y); both surfaces of the
// layer's format, both rectangles inside their surfaces.
bool SamePixels(const SDL_Surface* a, const SDL_Rect& inA, const SDL_Surface* b, SDL_Point atB) {
  const int bytesPerPixel = a->format->BytesPerPixel;
  const size_t bytes = static_cast<size_t>(inA.w) * bytesPerPixel;
  for (int y = 0; y < inA.h; ++y) {
    // Rows are compared one at a time because pitch may include padding after the pixels and the
    // two surfaces may differ in pitch.
    const auto* rowA =
        static_cast<const uint8_t*>(a->pixels) + (inA.y + y) * a->pitch + inA.x * bytesPerPixel;
    const auto* rowB =
        static_cast<const uint8_t*>(b->pixels) + (atB.y + y) * b->pitch + atB.x * bytesPerPixel;
    if (std::memcmp(rowA, rowB, bytes) != 0) return false;
  }
  return true;
}

// The selections go first: DeleteObject refuses an object with a selection, so ownBitmap would
// leak if it were still in the bitmap slot. The target is not freed here, since it belongs to a
// window, a bitmap, the screen or is the scratch surface itself.
void FreeContext(HDC dc) {
  Select(&dc->brush, nullptr);
  Select(&dc->pen, nullptr);
  Select(&dc->font, nullptr);
  Select(&dc->bitmap, nullptr);
  if (dc->ownBitmap != nullptr) DeleteObject(dc->ownBitmap);
  if (dc->scratch != nullptr) SDL_FreeSurface(dc->scratch);
  delete dc;
}

}  // namespace

// Sizes below 1 are raised to 1, so an empty paint box still gets a valid surface. The fill makes
// the pixels opaque black where the format has an alpha channel. Returns null when SDL cannot
// create the surface; otherwise the caller owns it.
SDL_Surface* CreateSurface(int width, int height) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, kPixelFormat);
  if (surface != nullptr) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  return surface;
}

Uint32 MapColour(const SDL_Surface* surface, COLORREF colour) {
  return SDL_MapRGB(surface->format, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Does not look at a context's clip, so drawing calls pass a rectangle that ToTarget has already
// cut.
void FillSurfaceRect(SDL_Surface* surface, const SDL_Rect& rect, COLORREF colour) {
  SDL_FillRect(surface, &rect, MapColour(surface, colour));
}

SDL_Rect ScaledRect(const RECT& logical, int scale) {
  return SDL_Rect{logical.left * scale, logical.top * scale, (logical.right - logical.left) * scale,
                  (logical.bottom - logical.top) * scale};
}

// Moves by the origin while still in logical units, then scales, then clips. With origin (3, 20)
// and scale 2, the rectangle (10, 5)-(30, 15) becomes x 26, y 50, 40 by 20 pixels before clipping.
// False means nothing is visible, and `out` must then not be drawn.
bool ToTarget(const DeviceContext* dc, const RECT& logical, SDL_Rect* out) {
  RECT placed = logical;
  OffsetRect(&placed, dc->origin.x, dc->origin.y);
  const SDL_Rect wanted = ScaledRect(placed, dc->scale);
  if (wanted.w <= 0 || wanted.h <= 0) return false;
  return SDL_IntersectRect(&wanted, &dc->clip, out) == SDL_TRUE;
}

// The object takes ownership of the surface, and DeleteObject frees both. A null surface gives
// null, so callers can pass CreateSurface's result directly. sourceBitsPerPixel is only what
// GetObject reports; it does not describe the surface's own format.
HGDIOBJ NewBitmapObject(SDL_Surface* surface, int sourceBitsPerPixel, int scale) {
  if (surface == nullptr) return nullptr;
  auto* object = new GdiObject{};
  object->kind = GdiObject::Kind::Bitmap;
  object->surface = surface;
  object->scale = scale;
  object->sourceBitsPerPixel = sourceBitsPerPixel;
  return object;
}

// Undoes the pixel scale: a 200 by 100 surface at scale 2 is 100 by 50 logical pixels.
SIZE LogicalSizeOf(HGDIOBJ bitmap) {
  return SIZE{bitmap->surface->w / bitmap->scale, bitmap->surface->h / bitmap->scale};
}

// Returns a new surface that the caller must free, or null on failure. It is created in the
// image's own format because SDL's linear stretch does not convert between formats.
SDL_Surface* ResampleSmooth(SDL_Surface* image, const SDL_Rect* part, int width, int height) {
  SDL_Surface* resampled = SDL_CreateRGBSurfaceWithFormat(
      0, std::max(1, width), std::max(1, height), 32, image->format->format);
  if (resampled == nullptr) return nullptr;
  if (SDL_SoftStretchLinear(image, part, resampled, nullptr) != 0) {
    SDL_FreeSurface(resampled);
    return nullptr;
  }
  // The stretch writes raw pixels without blending, so the image's blend mode is handed on and a
  // later blit of the result combines with its target as the image would.
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  SDL_GetSurfaceBlendMode(image, &mode);
  SDL_SetSurfaceBlendMode(resampled, mode);
  return resampled;
}

void CopyPixels(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, const SDL_Rect& to,
                const SDL_Rect& clip, bool smooth) {
  // The clip is set on the target itself, so `to` keeps its full size and the stretch ratio is not
  // changed by clipping. The call at the end lifts it again; a return in between would leave later
  // drawing on this surface clipped.
  SDL_SetClipRect(target, &clip);
  // SDL's blit writes the clipped rectangle back into its destination argument, so it works on
  // copies and the caller's rectangles stay as they were.
  SDL_Rect placed = to;
  SDL_Rect part = from;
  if (from.w == to.w && from.h == to.h) {
    // Blitting a surface onto itself works row by row in SDL; copy first when they overlap.
    if (source == target) {
      SDL_Surface* copy = SDL_DuplicateSurface(source);
      SDL_BlitSurface(copy, &part, target, &placed);
      SDL_FreeSurface(copy);
    } else {
      SDL_BlitSurface(source, &part, target, &placed);
    }
  } else if (smooth) {
    // Only the part inside the source can be resampled.
    const SDL_Rect whole{0, 0, source->w, source->h};
    SDL_Rect inside;
    // The linear stretch needs a source rectangle wholly inside the surface. One that sticks out
    // goes to SDL_BlitScaled, which clips it.
    if (SDL_IntersectRect(&part, &whole, &inside) == SDL_TRUE && inside.w == part.w &&
        inside.h == part.h) {
      if (SDL_Surface* resampled = ResampleSmooth(source, &part, to.w, to.h)) {
        SDL_BlitSurface(resampled, nullptr, target, &placed);
        SDL_FreeSurface(resampled);
      }
    } else {
      SDL_BlitScaled(source, &part, target, &placed);
    }
  } else {
    SDL_BlitScaled(source, &part, target, &placed);
  }
  SDL_SetClipRect(target, nullptr);
}

// Callers check beforehand that the window is live and has a surface. The origin is the client
// area's corner in logical window coordinates, while the clip is the same area in target pixels,
// which keeps drawing off the window's frame.
HDC CreateWindowDC(HWND window, DeviceContext::Kind kind) {
  HDC dc = NewContext(kind);
  dc->window = window;
  dc->target = window->surface;
  dc->scale = DrawingScale();
  const RECT client = ClientRectInWindow(window);
  dc->origin = POINT{client.left, client.top};
  dc->clip = ScaledRect(client, dc->scale);
  if (window->font != nullptr) Select(&dc->font, window->font);
  return dc;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!IsLiveWindow(window) || paint == nullptr || window->surface == nullptr) return nullptr;
  std::vector<RECT> region;
  bool erase;
  {
    // The region and the erase flag are taken together under the registry lock, so an invalidation
    // that arrives later lands in the emptied region and is left for the next paint.
    std::lock_guard guard(RegistryLock());
    region.swap(window->update);
    erase = window->erasePending;
    window->erasePending = false;
  }
  HDC dc = CreateWindowDC(window, DeviceContext::Kind::Paint);
  RECT box{0, 0, 0, 0};
  for (const RECT& r : region) UnionRect(&box, &box, &r);
  dc->paintRegion = std::move(region);
  // Draw on a copy of the box; EndPaint copies back only the update region, which is the
  // clipping. The copy is only as large as the box: a repaint of a small field costs as much
  // as the field.
  SDL_Rect area{0, 0, 0, 0};
  // An empty or fully clipped box becomes a zero-sized area. The context is still returned, but
  // its clip is then empty and nothing can be drawn.
  if (!ToTarget(dc, box, &area)) area = SDL_Rect{0, 0, 0, 0};
  dc->scratch = CreateSurface(area.w, area.h);
  if (dc->scratch == nullptr) {
    FreeContext(dc);
    return nullptr;
  }
  // The scratch surface starts with the window's present pixels, so whatever the paint handler
  // leaves undrawn is copied back unchanged.
  SDL_Rect copy = area;
  if (area.w > 0) SDL_BlitSurface(window->surface, &copy, dc->scratch, nullptr);
  dc->scratchArea = area;
  // Remembered so that EndPaint can tell whether the window surface changed size during the paint.
  dc->paintedSize = SIZE{window->surface->w, window->surface->h};
  dc->target = dc->scratch;
  // Logical (0, 0) of the client area, relative to the box (whole logical pixels, since the
  // box is made of them).
  dc->origin.x -= area.x / dc->scale;
  dc->origin.y -= area.y / dc->scale;
  dc->clip = SDL_Rect{0, 0, area.w, area.h};
  paint->hdc = dc;
  paint->rcPaint = box;
  paint->fErase = false;
  // Sent only once the context is fully set up, because the handler draws through it. A zero
  // result means nobody erased, and fErase passes that on to the painter.
  if (erase && !IsRectEmpty(&box)) {
    paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  }
  return dc;
}

// Frees the context on every path after the null checks, even when the window died meanwhile, so
// paint->hdc must not be used afterwards.
bool EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr || paint->hdc == nullptr) return false;
  HDC dc = paint->hdc;
  // If the surface changed size since BeginPaint, scratchArea no longer fits it and the drawing is
  // dropped rather than copied to a wrong place.
  if (IsLiveWindow(window) && window->surface != nullptr && dc->scratch != nullptr &&
      dc->paintedSize.cx == window->surface->w && dc->paintedSize.cy == window->surface->h) {
    const RECT onScreen = ScreenRectOf(window);
    const SDL_Rect inScratch{0, 0, dc->scratch->w, dc->scratch->h};
    for (RECT r : dc->paintRegion) {
      // The origin is relative to the scratch surface by now, so the region's client coordinates
      // become scratch pixels first; adding scratchArea then gives the place on the window
      // surface.
      OffsetRect(&r, dc->origin.x, dc->origin.y);
      SDL_Rect from = ScaledRect(r, dc->scale);
      if (SDL_IntersectRect(&from, &inScratch, &from) != SDL_TRUE) continue;
      const SDL_Point at{from.x + dc->scratchArea.x, from.y + dc->scratchArea.y};
      // A repaint that drew the same pixels again (the status row, twice a second) changes
      // nothing on the screen.
      if (SamePixels(dc->scratch, from, window->surface, at)) continue;
      SDL_Rect to{at.x, at.y, from.w, from.h};
      SDL_BlitSurface(dc->scratch, &from, window->surface, &to);
      // The rectangle on the screen, in whole logical pixels.
      const int scale = dc->scale;
      // Left and top round down and right and bottom round up, so partly covered logical pixels
      // are included. At scale 2, pixels 5 to 9 give logical 2 to (9 + 1) / 2 = 5.
      MarkScreenDirty(RECT{onScreen.left + to.x / scale, onScreen.top + to.y / scale,
                           onScreen.left + (to.x + to.w + scale - 1) / scale,
                           onScreen.top + (to.y + to.h + scale - 1) / scale});
    }
  }
  FreeContext(dc);
  return true;
}

HDC GetDC(HWND window) {
  if (window == nullptr) {
    HDC dc = NewContext(DeviceContext::Kind::Window);
    dc->target = ComposeScreen();
    dc->scale = DrawingScale();
    ResetClipToTarget(dc);
    return dc;
  }
  if (!IsLiveWindow(window) || window->surface == nullptr) return nullptr;
  return CreateWindowDC(window, DeviceContext::Kind::Window);
}

int ReleaseDC(HWND, HDC dc) {
  if (dc == nullptr) return 0;
  // Drawing through a GetDC context goes straight to the window surface and is not tracked, so the
  // whole window is marked dirty.
  if (IsLiveWindow(dc->window)) MarkScreenDirty(ScreenRectOf(dc->window));
  FreeContext(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  HDC dc = NewContext(DeviceContext::Kind::Memory);
  dc->scale = DrawingScale();
  // One logical pixel takes scale by scale surface pixels. The context owns this bitmap even after
  // another is selected, and FreeContext deletes it.
  dc->ownBitmap = NewBitmapObject(CreateSurface(dc->scale, dc->scale), 1, dc->scale);
  if (dc->ownBitmap == nullptr) {
    FreeContext(dc);
    return nullptr;
  }
  Select(&dc->bitmap, dc->ownBitmap);
  dc->target = dc->ownBitmap->surface;
  ResetClipToTarget(dc);
  return dc;
}

// Only memory contexts are deleted here; paint and window contexts end through EndPaint and
// ReleaseDC, which also bring their drawing to the screen.
bool DeleteDC(HDC dc) {
  if (dc == nullptr || dc->kind != DeviceContext::Kind::Memory) return false;
  FreeContext(dc);
  return true;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int scale = DrawingScale();
  return NewBitmapObject(CreateSurface(width * scale, height * scale), 32, scale);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || object == nullptr) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->kind) {
    case GdiObject::Kind::Bitmap:
      if (dc->kind != DeviceContext::Kind::Memory) return nullptr;
      previous = dc->bitmap;
      Select(&dc->bitmap, object);
      // Target, scale and clip follow the bitmap together, so callers keep using logical
      // coordinates whatever scale the bitmap was made at.
      dc->target = object->surface;
      dc->scale = object->scale;
      ResetClipToTarget(dc);
      break;
    case GdiObject::Kind::Brush:
      previous = dc->brush;
      Select(&dc->brush, object);
      break;
    case GdiObject::Kind::Pen:
      previous = dc->pen;
      Select(&dc->pen, object);
      break;
    case GdiObject::Kind::Font:
      previous = dc->font;
      Select(&dc->font, object);
      break;
  }
  return previous;
}

// False leaves the object untouched. A caller has to select something else in its place before
// deleting a brush, pen, font or bitmap.
bool DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->stock || object->selections > 0) return false;
  if (object->surface != nullptr) SDL_FreeSurface(object->surface);
  delete object;
  return true;
}

HGDIOBJ GetStockObject(int index) {
  return StockObject(index);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* brush = new GdiObject{};
  brush->kind = GdiObject::Kind::Brush;
  brush->colour = colour & 0xFFFFFF;
  return brush;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
  if (object == nullptr || buffer == nullptr) return 0;
  if (object->kind == GdiObject::Kind::Bitmap && size >= static_cast<int>(sizeof(BITMAP))) {
    BITMAP bitmap{};
    const SIZE logical = LogicalSizeOf(object);
    bitmap.bmWidth = logical.cx;
    bitmap.bmHeight = logical.cy;
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = static_cast<uint16_t>(object->sourceBitsPerPixel);
    // Rows are rounded up to whole 16-bit words: 5 pixels at 24 bits are 120 bits, (120 + 15) / 16
    // = 8 words, so 16 bytes. This follows the reported depth, not the surface's pitch. bmBits
    // stays null.
    bitmap.bmWidthBytes = ((bitmap.bmWidth * bitmap.bmBitsPixel + 15) / 16) * 2;
    *static_cast<BITMAP*>(buffer) = bitmap;
    return sizeof(BITMAP);
  }
  if (object->kind == GdiObject::Kind::Font && size >= static_cast<int>(sizeof(LOGFONT))) {
    *static_cast<LOGFONT*>(buffer) = object->logFont;
    return sizeof(LOGFONT);
  }
  return 0;
}

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, uint32_t rasterOperation) {
  return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height,
                    rasterOperation);
}

bool StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, uint32_t rasterOperation) {
  if (destination == nullptr || source == nullptr || rasterOperation != SRCCOPY) return false;
  // An empty or negative size counts as success with nothing drawn; mirrored copies are not made.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return true;
  SDL_Surface* from = source->target;
  if (from == nullptr || destination->target == nullptr) return false;
  // The rectangles are scaled here without ToTarget, because clipping just one of them would
  // change the stretch ratio. Each side uses its own scale: a 16 by 16 copy from scale 1 to scale
  // 2 reads 16 and writes 32 pixels a side. The source's clip is not applied.
  const RECT fromLogical{sourceX + source->origin.x, sourceY + source->origin.y,
                         sourceX + source->origin.x + sourceWidth,
                         sourceY + source->origin.y + sourceHeight};
  const RECT toLogical{x + destination->origin.x, y + destination->origin.y,
                       x + destination->origin.x + width, y + destination->origin.y + height};
  // The same picture at another scale is resampled smoothly; a stretch of the logical
  // picture is the device's nearest-neighbour one.
  const bool sameLogicalSize = width == sourceWidth && height == sourceHeight;
  CopyPixels(from, ScaledRect(fromLogical, source->scale), destination->target,
             ScaledRect(toLogical, destination->scale), destination->clip, sameLogicalSize);
  return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (dc == nullptr || rect == nullptr || brush == nullptr || dc->target == nullptr) return 0;
  if (brush->kind != GdiObject::Kind::Brush) return 0;
  // A hollow brush, like a rectangle outside the clip, is a success that draws nothing; 0 is kept
  // for bad arguments.
  if (brush->hollow) return 1;
  SDL_Rect target;
  if (ToTarget(dc, *rect, &target)) FillSurfaceRect(dc->target, target, brush->colour);
  return 1;
}

// Right and bottom are exclusive. For (0, 0, 10, 6) the brush fills all 10 by 6 pixels, then the
// pen covers rows 0 and 5 and columns 0 and 9, so the fill must come first. Edges are one logical
// pixel thick, which is two surface pixels at scale 2.
bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr || dc->target == nullptr) return false;
  if (right - left < 1 || bottom - top < 1) return true;
  FillRect(dc, std::array<RECT, 1>{RECT{left, top, right, bottom}}.data(), dc->brush);
  if (dc->pen != nullptr && !dc->pen->hollow) {
    const RECT edges[] = {{left, top, right, top + 1},
                          {left, bottom - 1, right, bottom},
                          {left, top, left + 1, bottom},
                          {right - 1, top, right, bottom}};
    for (const RECT& edge : edges) {
      SDL_Rect target;
      if (ToTarget(dc, edge, &target)) FillSurfaceRect(dc->target, target, dc->pen->colour);
    }
  }
  return true;
}

// Reads the top left surface pixel of the logical one: at scale 2 with a zero origin, (3, 1) reads
// pixel (6, 2). It is bounded by the surface, not by the clip, and relies on 32-bit pixels.
COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc == nullptr) return CLR_INVALID;
  SDL_Surface* surface = dc->target;
  if (surface == nullptr) return CLR_INVALID;
  const int px = (x + dc->origin.x) * dc->scale;
  const int py = (y + dc->origin.y) * dc->scale;
  if (px < 0 || py < 0 || px >= surface->w || py >= surface->h) return CLR_INVALID;
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + py * surface->pitch;
  const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[px];
  Uint8 r, g, b;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return RGB(r, g, b);
}

// Fills the whole scale by scale block of one logical pixel. A point outside the clip gives
// CLR_INVALID and draws nothing.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  if (dc == nullptr || dc->target == nullptr) return CLR_INVALID;
  SDL_Rect target;
  if (!ToTarget(dc, RECT{x, y, x + 1, y + 1}, &target)) return CLR_INVALID;
  FillSurfaceRect(dc->target, target, colour);
  return colour & 0xFFFFFF;
}

// Returns 0 for a bad mode and keeps the old one; 0 is neither of the two valid modes.
int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->backgroundMode, mode);
}

// Masking to 24 bits keeps a stored colour from ever equalling CLR_INVALID, the error result.
// SetTextColor does the same.
COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->backgroundColour, colour & 0xFFFFFF);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->textColour, colour & 0xFFFFFF);
}

}  // namespace pulsewell::platform
