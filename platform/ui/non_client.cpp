// Non-client parts drawn by the layer: the title bar with its caption and OK button, and the
// vertical scroll bar of WS_VSCROLL windows with its API and pointer handling.
#include <algorithm>

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Paints a window's caption, OK button and vertical scroll bar straight onto its surface, and
// turns pointer messages on those parts into WM_COMMAND and WM_VSCROLL. Scroll state lives in the
// window's `scrollBar`; drawing and hit testing both derive their geometry from it, so they agree
// on where the thumb is. Dragging changes just the track position: the window's handler must call
// SetScrollInfo or SetScrollPos to move the real one. Layout is in logical pixels and is scaled
// when drawn.
constexpr COLORREF kCaptionColour = RGB(16, 64, 128);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kTrackColour = RGB(224, 224, 224);
constexpr COLORREF kThumbColour = RGB(144, 144, 144);
constexpr COLORREF kArrowBoxColour = RGB(192, 192, 192);
constexpr COLORREF kArrowColour = RGB(32, 32, 32);
// This id is set on the scrolled window itself, so that window's own timers must not use it.
constexpr UINT_PTR kRepeatTimerId = 0x7F10;
constexpr UINT kRepeatDelayMs = 350;
constexpr UINT kRepeatPeriodMs = 80;
constexpr int kMinimumThumb = 8;

// The order matters: ScrollBarPointer uses these values as indexes into its table of scroll codes.
enum class BarPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct BarGeometry {
  SDL_Rect bar;  // window coordinates
  int trackTop;
  int trackLength;
  int thumbTop;
  int thumbLength;
};

// The last position at which a full page still fits. For 0 to 99 with a page of 10 it is 99 − 9 =
// 90; with no page it is the maximum. It is never below the minimum.
int HighestPosition(const ScrollBarState& state) {
  const int page = static_cast<int>(state.page);
  return std::max(state.minimum, state.maximum - std::max(page - 1, 0));
}

// Lays out the bar from top to bottom: arrow box, track, arrow box. With a track of 100, a range
// of 0 to 99 and a page of 10, the thumb is 100 × 10 / 100 = 10 long; position 45 of 90 then puts
// it (100 − 10) × 45 / 90 = 45 below the track's top. Products are 64-bit so that large ranges do
// not overflow.
BarGeometry GeometryOf(const Window* window) {
  const RECT client = ClientRectInWindow(window);
  BarGeometry g{};
  g.bar = SDL_Rect{client.right, client.top, kScrollBarWidth, client.bottom - client.top};
  g.trackTop = g.bar.y + kScrollBarWidth;
  g.trackLength = std::max(0, g.bar.h - 2 * kScrollBarWidth);
  const ScrollBarState& s = window->scrollBar;
  const int range = s.maximum - s.minimum + 1;
  g.thumbLength = s.page == 0 || range <= 0
                      ? kScrollBarWidth
                      : static_cast<int>(int64_t(g.trackLength) * s.page / range);
  // The lower bound shrinks with the track, because std::clamp needs its bounds in order: a track
  // of 5 gives a thumb of 5, not 8.
  g.thumbLength = std::clamp(g.thumbLength, std::min(kMinimumThumb, g.trackLength), g.trackLength);
  const int span = HighestPosition(s) - s.minimum;
  // During a drag the thumb follows the pointer even if the window has not updated its position.
  const int shown = s.tracking ? s.trackPosition : s.position;
  g.thumbTop = g.trackTop + (span <= 0 ? 0
                                       : static_cast<int>(int64_t(g.trackLength - g.thumbLength) *
                                                          (shown - s.minimum) / span));
  return g;
}

// Tests run downwards, each relying on the ones before it. The horizontal coordinate is not
// checked, so the caller must already know that the point is on the bar.
BarPart PartAt(const Window* window, POINT point) {
  const BarGeometry g = GeometryOf(window);
  if (point.y < g.bar.y || point.y >= g.bar.y + g.bar.h) return BarPart::None;
  if (point.y < g.trackTop) return BarPart::LineUp;
  if (point.y >= g.trackTop + g.trackLength) return BarPart::LineDown;
  if (point.y < g.thumbTop) return BarPart::PageUp;
  if (point.y >= g.thumbTop + g.thumbLength) return BarPart::PageDown;
  return BarPart::Thumb;
}

// A small filled triangle, 7 logical pixels wide and 4 high, with its top-left corner at the
// logical (x, y); drawn row by row in the surface's pixels, so its edges stay fine at any scale.
void DrawArrow(SDL_Surface* surface, int x, int y, bool up, int scale) {
  const int rows = 4 * scale;
  for (int row = 0; row < rows; ++row) {
    const int fromApex = up ? row : rows - 1 - row;
    // At scale 1 the four rows have half-widths 0, 1, 2 and 3, so they are 1, 3, 5 and 7 pixels
    // wide. At scale 2 the widest row is 2 × 6 + 2 = 14 pixels.
    const int half = fromApex * 3 * scale / (rows - 1);
    FillSurfaceRect(surface, SDL_Rect{(x + 3) * scale - half, y * scale + row, 2 * half + scale, 1},
                    kArrowColour);
  }
}

void FillLogical(SDL_Surface* surface, const SDL_Rect& logical, COLORREF colour, int scale) {
  FillSurfaceRect(
      surface, SDL_Rect{logical.x * scale, logical.y * scale, logical.w * scale, logical.h * scale},
      colour);
}

void DrawScrollBar(Window* window) {
  SDL_Surface* surface = window->surface;
  const int scale = DrawingScale();
  const BarGeometry g = GeometryOf(window);
  if (g.bar.h <= 0) return;
  FillLogical(surface, g.bar, kTrackColour, scale);
  FillLogical(surface, SDL_Rect{g.bar.x, g.bar.y, g.bar.w, kScrollBarWidth}, kArrowBoxColour,
              scale);
  FillLogical(surface, SDL_Rect{g.bar.x, g.trackTop + g.trackLength, g.bar.w, kScrollBarWidth},
              kArrowBoxColour, scale);
  DrawArrow(surface, g.bar.x + 3, g.bar.y + 4, true, scale);
  DrawArrow(surface, g.bar.x + 3, g.trackTop + g.trackLength + 5, false, scale);
  FillLogical(surface, SDL_Rect{g.bar.x + 2, g.thumbTop, g.bar.w - 4, g.thumbLength}, kThumbColour,
              scale);
}

void DrawCaption(Window* window) {
  SDL_Surface* surface = window->surface;
  const int scale = DrawingScale();
  const RECT client = ClientRectInWindow(window);
  FillSurfaceRect(surface, SDL_Rect{0, 0, surface->w, client.top * scale}, kCaptionColour);
  FontFace* face = FaceOf(DefaultBoldFont());
  if (face == nullptr) return;
  // The logical face decides the layout and the scaled one supplies the glyphs. If the client area
  // starts at 26, with a cell of 14 and an ascent of 11, the baseline is (12 / 2 + 11) = 17, or 34
  // at scale 2.
  FontFace* device = DeviceFace(face, scale);
  // Text in surface pixels, its baseline where the logical face puts it.
  const int baseline = ((client.top - CellHeightOf(face)) / 2 + AscentOf(face)) * scale;
  auto drawText = [&](const std::string& text, int x, COLORREF colour) {
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(
        TtfOf(device), text.c_str(),
        SDL_Color{GetRValue(colour), GetGValue(colour), GetBValue(colour), 255});
    // SDL_ttf returns null for empty text, so a window without a title gets a plain bar.
    if (rendered == nullptr) return;
    SDL_Rect at{x, baseline - AscentOf(device), rendered->w, rendered->h};
    SDL_Rect clip{0, 0, surface->w, client.top * scale};
    // Clipping keeps tall glyphs out of the client pixels below; it is lifted again because the
    // surface is shared with other drawing.
    SDL_SetClipRect(surface, &clip);
    SDL_BlitSurface(rendered, nullptr, surface, &at);
    SDL_SetClipRect(surface, nullptr);
    SDL_FreeSurface(rendered);
  };
  drawText(Utf8FromWide(window->text.c_str()), 6 * scale, kCaptionText);
  if (window->okButton) {
    const SDL_Rect box = ScaledRect(OkButtonRect(window), scale);
    FillSurfaceRect(surface, box, window->okPressed ? kCaptionText : RGB(48, 112, 192));
    int width = 0;
    TTF_SizeUTF8(TtfOf(device), "OK", &width, nullptr);
    drawText("OK", box.x + (box.w - width) / 2, window->okPressed ? kCaptionColour : kCaptionText);
  }
}

// The position is cut to 16 bits, so 70000 arrives as 4464. A handler with a larger range can read
// the full value from GetScrollInfo's nTrackPos during a drag.
void SendScroll(HWND window, WORD code, int position) {
  SendMessage(window, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

void RepeatTick(HWND window, UINT, UINT_PTR, uint32_t) {
  if (!IsLiveWindow(window) || !window->scrollBar.repeating) {
    KillTimer(window, kRepeatTimerId);
    return;
  }
  // Setting the same id again replaces the long first delay with the short period. The send comes
  // last because its handler may destroy the window.
  SetTimer(window, kRepeatTimerId, kRepeatPeriodMs, RepeatTick);
  SendScroll(window, window->scrollBar.repeatCode, 0);
}

// The inverse of the thumb placement in GeometryOf, rounded to the nearest position. With a travel
// of 90 and a span of 45, an offset of 31 gives (31 × 45 + 45) / 90 = 16.
int TrackPositionAt(const Window* window, int pointerY) {
  const ScrollBarState& s = window->scrollBar;
  const BarGeometry g = GeometryOf(window);
  const int travel = g.trackLength - g.thumbLength;
  const int span = HighestPosition(s) - s.minimum;
  if (travel <= 0 || span <= 0) return s.minimum;
  const int top = std::clamp(pointerY - s.grabOffset - g.trackTop, 0, travel);
  return s.minimum + static_cast<int>((int64_t(top) * span + travel / 2) / travel);
}

LRESULT ScrollBarPointer(HWND window, UINT message, POINT point) {
  ScrollBarState& s = window->scrollBar;
  if (message == kMsgNonClientDown) {
    const BarPart part = PartAt(window, point);
    if (part == BarPart::Thumb) {
      s.tracking = true;
      s.trackPosition = s.position;
      // Remembering where the thumb was gripped keeps it from jumping: a press at 54 on a thumb
      // starting at 50 stores 4, which TrackPositionAt subtracts again.
      s.grabOffset = point.y - GeometryOf(window).thumbTop;
      MarkScreenDirty();
      return 0;
    }
    const WORD codes[] = {0, SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    if (part == BarPart::None) return 0;
    s.repeatCode = codes[static_cast<int>(part)];
    // Set before the send: if the release is handled while the handler runs, the first tick finds
    // the flag cleared and kills the timer.
    s.repeating = true;
    SendScroll(window, s.repeatCode, 0);
    // The handler may have destroyed the window, and `s` with it, so liveness is checked first.
    if (IsLiveWindow(window)) SetTimer(window, kRepeatTimerId, kRepeatDelayMs, RepeatTick);
    return 0;
  }
  if (message == kMsgNonClientMove) {
    if (!s.tracking) return 0;
    const int position = TrackPositionAt(window, point.y);
    if (position != s.trackPosition) {
      s.trackPosition = position;
      MarkScreenDirty();
      SendScroll(window, SB_THUMBTRACK, position);
    }
    return 0;
  }
  // Release.
  if (s.tracking) {
    const int position = s.trackPosition;
    // Tracking is still on here, so a handler that asks for nTrackPos gets the dropped position
    // rather than the old one.
    SendScroll(window, SB_THUMBPOSITION, position);
    if (!IsLiveWindow(window)) return 0;
    window->scrollBar.tracking = false;
  }
  if (window->scrollBar.repeating) {
    window->scrollBar.repeating = false;
    KillTimer(window, kRepeatTimerId);
  }
  SendScroll(window, SB_ENDSCROLL, 0);
  MarkScreenDirty();
  return 0;
}

LRESULT OkButtonPointer(HWND window, UINT message, WindowPart part, POINT point) {
  const RECT ok = OkButtonRect(window);
  if (message == kMsgNonClientDown) {
    // A press on the caption also comes here and leaves the button up.
    window->okPressed = part == WindowPart::OkButton;
  } else if (message == kMsgNonClientUp && window->okPressed) {
    // State is reset before WM_COMMAND, whose handler may destroy the window; nothing touches the
    // window after the send. Releasing outside the button cancels the click.
    window->okPressed = false;
    MarkScreenDirty();
    if (PtInRect(&ok, point)) {
      SendMessage(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return 0;
  }
  MarkScreenDirty();
  return 0;
}

}  // namespace

RECT OkButtonRect(const Window* window) {
  const int width = window->rect.right - window->rect.left;
  // Logical window coordinates: a window 240 wide gets a button from 204 to 236. Drawing and the
  // release test share this rectangle.
  return RECT{width - 36, 4, width - 4, kCaptionHeight - 4};
}

void DrawNonClient(Window* window) {
  if (window->surface == nullptr) return;
  // The whole mask is compared because WS_CAPTION combines several style bits, and a window with
  // just a border has one of them.
  if ((window->style & WS_CAPTION) == WS_CAPTION) DrawCaption(window);
  if ((window->style & WS_VSCROLL) != 0) DrawScrollBar(window);
}

LRESULT HandleNonClientPointer(HWND window, UINT message, WindowPart part, POINT windowPoint) {
  if (part == WindowPart::ScrollBar) return ScrollBarPointer(window, message, windowPoint);
  if (part == WindowPart::OkButton || part == WindowPart::Caption) {
    return OkButtonPointer(window, message, part, windowPoint);
  }
  return 0;
}

// Applies range, page and position in that order, since each limits the next. The position is
// clamped again even when it is not passed: at 90 in 0 to 99, raising the page from 10 to 20 moves
// it to 80. No WM_VSCROLL is sent, so a scroll handler can call this without recursion.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw) {
  if (!IsLiveWindow(window) || bar != SB_VERT || info == nullptr) return 0;
  ScrollBarState& s = window->scrollBar;
  if ((info->fMask & SIF_RANGE) != 0) {
    s.minimum = info->nMin;
    s.maximum = std::max(info->nMin, info->nMax);
  }
  if ((info->fMask & SIF_PAGE) != 0) s.page = info->nPage;
  s.page = std::min<UINT>(s.page, static_cast<UINT>(s.maximum - s.minimum + 1));
  if ((info->fMask & SIF_POS) != 0) s.position = info->nPos;
  s.position = std::clamp(s.position, s.minimum, HighestPosition(s));
  if (redraw) MarkScreenDirty();
  return s.position;
}

bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  if (!IsLiveWindow(window) || bar != SB_VERT || info == nullptr) return false;
  if ((window->style & WS_VSCROLL) == 0) return false;
  const ScrollBarState& s = window->scrollBar;
  if ((info->fMask & SIF_RANGE) != 0) {
    info->nMin = s.minimum;
    info->nMax = s.maximum;
  }
  if ((info->fMask & SIF_PAGE) != 0) info->nPage = s.page;
  if ((info->fMask & SIF_POS) != 0) info->nPos = s.position;
  if ((info->fMask & SIF_TRACKPOS) != 0)
    info->nTrackPos = s.tracking ? s.trackPosition : s.position;
  return true;
}

int SetScrollPos(HWND window, int bar, int position, bool redraw) {
  if (!IsLiveWindow(window)) return 0;
  const int previous = window->scrollBar.position;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  // The comma drops the returned position, which may be 0 and would otherwise read as failure.
  return IsLiveWindow(window) && bar == SB_VERT &&
         (SetScrollInfo(window, bar, &info, redraw), true);
}

}  // namespace pulsewell::platform
