// Deferred window moves applied together, and scrolling a window's pixels.
#include <algorithm>

#include "platform/message/message_queue_hooks.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

// The batch an HDWP points to. EndDeferWindowPos deletes it, and so does a DeferWindowPos given a
// dead window, so a caller must go on with the handle the last call returned.
struct DeferredMoves {
  struct Move {
    HWND window;
    HWND insertAfter;
    RECT rect;
    UINT flags;
  };
  std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return nullptr;
  auto* batch = new DeferredMoves;
  // The count only reserves room; a batch may take more moves than announced.
  batch->moves.reserve(static_cast<size_t>(count));
  return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width,
                    int32_t height, UINT flags) {
  if (batch == nullptr) return nullptr;
  if (!IsLiveWindow(window)) {
    // One dead window drops the whole batch, earlier moves included. The null returned passes
    // through further calls and makes EndDeferWindowPos return false.
    delete batch;
    return nullptr;
  }
  batch->moves.push_back({window, insertAfter, RECT{x, y, x + width, y + height}, flags});
  return batch;
}

bool EndDeferWindowPos(HDWP batch) {
  if (batch == nullptr) return false;
  bool ok = true;
  for (const auto& move : batch->moves) {
    // The call stands left of && so that it still runs after an earlier move has failed.
    ok = SetWindowPos(move.window, move.insertAfter, move.rect.left, move.rect.top,
                      move.rect.right - move.rect.left, move.rect.bottom - move.rect.top,
                      move.flags) &&
         ok;
  }
  delete batch;
  return ok;
}

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN updateRegion, RECT* updateRect, UINT flags) {
  if (!IsLiveWindow(window) || window->surface == nullptr || updateRegion != nullptr) return ERROR;
  RECT area;
  GetClientRect(window, &area);
  if (scroll != nullptr) IntersectRect(&area, &area, scroll);
  if (clip != nullptr) IntersectRect(&area, &area, clip);
  // Cleared before the early return, so a scroll that uncovers nothing reports an empty rectangle.
  if (updateRect != nullptr) *updateRect = RECT{0, 0, 0, 0};
  if (IsRectEmpty(&area) || (dx == 0 && dy == 0)) return NULLREGION;
  const RECT client = ClientRectInWindow(window);
  // What stays visible moves by (dx, dy) inside the area; the rest is the uncovered band.
  RECT moved = area;
  OffsetRect(&moved, dx, dy);
  RECT kept;
  const bool anyKept = IntersectRect(&kept, &moved, &area);
  if (anyKept) {
    // Source and target can overlap on the one surface, so pixels are read from a duplicate. With
    // an area 100 high and dy = -10, rows 10 to 100 land on 0 to 90 and the band is 90 to 100.
    SDL_Surface* copy = SDL_DuplicateSurface(window->surface);
    RECT source = kept;
    OffsetRect(&source, client.left - dx, client.top - dy);
    RECT target = kept;
    OffsetRect(&target, client.left, client.top);
    SDL_Rect from = ScaledRect(source, DrawingScale());
    SDL_Rect to = ScaledRect(target, DrawingScale());
    SDL_BlitSurface(copy, &from, window->surface, &to);
    SDL_FreeSurface(copy);
  }
  std::vector<RECT> band;
  if (!anyKept) {
    band.push_back(area);
  } else {
    // Top and bottom strips take the full width, side strips only the kept height, so a diagonal
    // scroll lists no corner twice.
    if (kept.top > area.top) band.push_back(RECT{area.left, area.top, area.right, kept.top});
    if (kept.bottom < area.bottom)
      band.push_back(RECT{area.left, kept.bottom, area.right, area.bottom});
    if (kept.left > area.left) band.push_back(RECT{area.left, kept.top, kept.left, kept.bottom});
    if (kept.right < area.right)
      band.push_back(RECT{kept.right, kept.top, area.right, kept.bottom});
  }
  {
    // A pending update moves along with the pixels it belongs to.
    std::lock_guard guard(RegistryLock());
    for (RECT& r : window->update) {
      RECT inside;
      if (IntersectRect(&inside, &r, &area)) OffsetRect(&r, dx, dy);
    }
  }
  RECT box{0, 0, 0, 0};
  for (const RECT& r : band) {
    UnionRect(&box, &box, &r);
    // Pending updates were shifted first, so this fresh band stays put. The lock is released by
    // now, as InvalidateRect changes the region it guards.
    if ((flags & SW_INVALIDATE) != 0) InvalidateRect(window, &r, (flags & SW_ERASE) != 0);
  }
  if (updateRect != nullptr) *updateRect = box;
  MarkScreenDirty();
  return band.empty() ? NULLREGION : SIMPLEREGION;
}

}  // namespace pulsewell::platform
