// The system's rectangle helpers. Right and bottom are exclusive.
#include <algorithm>

#include "platform/message/types.h"

namespace pulsewell::platform {

bool SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (rect == nullptr) return false;
  *rect = RECT{left, top, right, bottom};
  return true;
}

// Null counts as empty, and so does an inverted rectangle such as left 10, right 4.
bool IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

bool PtInRect(const RECT* rect, POINT point) {
  return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
         point.y >= rect->top && point.y < rect->bottom;
}

bool IntersectRect(RECT* result, const RECT* a, const RECT* b) {
  if (result == nullptr || a == nullptr || b == nullptr) return false;
  // Built in a local, so `result` may be the same rectangle as `a` or `b`. Spans 0..10 and 6..20
  // overlap in 6..10; spans 0..5 and 5..9 give 5..5, which is empty because they only touch.
  const RECT overlap{std::max(a->left, b->left), std::max(a->top, b->top),
                     std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&overlap)) {
    *result = RECT{0, 0, 0, 0};
    return false;
  }
  *result = overlap;
  return true;
}

bool UnionRect(RECT* result, const RECT* a, const RECT* b) {
  if (result == nullptr || a == nullptr || b == nullptr) return false;
  // An empty input is left out, as its coordinates would stretch the union: {0, 0, 0, 0} joined
  // with 50..60 must stay 50..60, not become 0..60.
  if (IsRectEmpty(a)) {
    *result = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *result = *a;
  } else {
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                   std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(result);
}

bool OffsetRect(RECT* rect, int32_t dx, int32_t dy) {
  if (rect == nullptr) return false;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return true;
}

// Both sides move, so the width grows by 2 * dx: 10..20 with dx 3 becomes 7..23. Negative values
// shrink, and may leave an inverted rectangle, which IsRectEmpty reports as empty.
bool InflateRect(RECT* rect, int32_t dx, int32_t dy) {
  if (rect == nullptr) return false;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return true;
}

}  // namespace pulsewell::platform
