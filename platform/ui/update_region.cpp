// Update regions: what each window must repaint, the one part of the window system touched
// from any thread (InvalidateRect), under RegistryLock(); paints are generated from it when
// the loop retrieves them.
#include <algorithm>

#include "platform/message/message_queue_hooks.h"
#include "platform/ui/screen_host.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Beyond this many rectangles an update region collapses to its bounding box.
constexpr size_t kMaximumUpdateRectangles = 32;

// The caller holds RegistryLock(). The rectangle is in client coordinates and is clipped to
// sharedClientSize, the copy that ReplaceSurface writes under the same lock, so threads other than
// the user-interface one can use it. A rectangle wholly outside adds nothing, not even the erase
// request.
void AddToUpdateLocked(Window* window, RECT rect, bool erase) {
  const RECT bounds{0, 0, window->sharedClientSize.cx, window->sharedClientSize.cy};
  if (!IntersectRect(&rect, &rect, &bounds)) return;
  // An erase request sticks: a later call with erase false does not withdraw it, and it counts
  // even when the rectangle is already covered.
  window->erasePending = window->erasePending || erase;
  for (const RECT& existing : window->update) {
    RECT overlap;
    // The overlap equals the new rectangle exactly when an existing one contains it: {10,10,20,20}
    // against {0,0,100,100} adds nothing. The reverse is not merged, so a larger newcomer is
    // appended beside the smaller ones.
    if (IntersectRect(&overlap, &existing, &rect) && overlap.left == rect.left &&
        overlap.top == rect.top && overlap.right == rect.right && overlap.bottom == rect.bottom) {
      return;  // already covered
    }
  }
  window->update.push_back(rect);
  // The 33rd rectangle triggers the collapse, after which the list holds one box.
  if (window->update.size() > kMaximumUpdateRectangles) {
    RECT box = window->update.front();
    for (const RECT& r : window->update) UnionRect(&box, &box, &r);
    window->update.assign(1, box);
  }
}

}  // namespace

void InvalidateWhole(Window* window, bool erase) {
  {
    std::lock_guard guard(RegistryLock());
    AddToUpdateLocked(window, RECT{0, 0, window->sharedClientSize.cx, window->sharedClientSize.cy},
                      erase);
  }
  MarkScreenDirty();
  detail::WakeMessageLoop();
}

// Candidates come in creation order, so a parent is offered before its children. The region is not
// cleared here: the same window comes back on each call until its region is emptied, for instance
// by ValidateRect.
bool NextPaint(HWND filter, MSG* message) {
  std::vector<Window*> candidates;
  {
    std::lock_guard guard(RegistryLock());
    for (Window* window : LiveWindowsLocked()) {
      if (!window->update.empty() && (filter == nullptr || filter == window)) {
        candidates.push_back(window);
      }
    }
  }
  for (Window* window : candidates) {
    // A hidden window keeps its region and gets its paint once it and its ancestors are visible.
    if (!IsShownOnScreen(window)) continue;
    *message = MSG{window, WM_PAINT, 0, 0, 0, POINT{0, 0}};
    return true;
  }
  return false;
}

bool UpdateWindow(HWND window) {
  if (!IsLiveWindow(window)) return false;
  bool pending;
  {
    std::lock_guard guard(RegistryLock());
    pending = !window->update.empty();
  }
  // Sent directly rather than queued, and after the lock is released: the handler will take the
  // same non-recursive lock.
  if (pending && IsShownOnScreen(window)) SendMessage(window, WM_PAINT, 0, 0);
  return true;
}

bool InvalidateRect(HWND window, const RECT* rect, bool erase) {
  {
    std::lock_guard guard(RegistryLock());
    // Liveness is checked under the same lock as the change. DestroyTree removes a window from the
    // registry under this lock before deleting it, so the window cannot vanish in between.
    if (!IsLiveWindowLocked(window)) return false;
    const RECT whole{0, 0, window->sharedClientSize.cx, window->sharedClientSize.cy};
    AddToUpdateLocked(window, rect != nullptr ? *rect : whole, erase);
  }
  detail::WakeMessageLoop();
  return true;
}

bool ValidateRect(HWND window, const RECT* rect) {
  if (!IsLiveWindow(window)) return false;
  std::lock_guard guard(RegistryLock());
  if (rect == nullptr) {
    window->update.clear();
    window->erasePending = false;
    return true;
  }
  // Drop the rectangles the given one covers; partial overlaps stay whole.
  std::erase_if(window->update, [&](const RECT& r) {
    return r.left >= rect->left && r.top >= rect->top && r.right <= rect->right &&
           r.bottom <= rect->bottom;
  });
  // For example, validating {0,0,50,50} drops {10,10,20,20} but keeps {40,40,60,60}; the erase
  // request lapses only when nothing is left.
  if (window->update.empty()) window->erasePending = false;
  return true;
}

bool GetUpdateRect(HWND window, RECT* rect, bool erase) {
  if (!IsLiveWindow(window)) return false;
  RECT box{0, 0, 0, 0};
  bool eraseNow = false;
  {
    std::lock_guard guard(RegistryLock());
    for (const RECT& r : window->update) UnionRect(&box, &box, &r);
    eraseNow = erase && window->erasePending;
  }
  // The erase message goes out with the lock released, since DefWindowProc takes it again through
  // IsLiveWindow. The box was computed beforehand, so the result describes the region as it was
  // before the erase.
  if (eraseNow) {
    HDC dc = GetDC(window);
    SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(window, dc);
    std::lock_guard guard(RegistryLock());
    window->erasePending = false;
  }
  if (rect != nullptr) *rect = box;
  return !IsRectEmpty(&box);
}

}  // namespace pulsewell::platform
