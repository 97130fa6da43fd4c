// A first-in first-out ring of buffer headers. It grows only when it holds more headers than
// ever before, so steady-state queuing never allocates. Guarded by the wave layer's lock.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/wave/wave.h"

namespace pulsewell::platform::wave_detail {

class HeaderRing {
 public:
  HeaderRing() : slots(16) {}
  bool Empty() const { return count == 0; }
  size_t Size() const { return count; }
  WAVEHDR* Front() const { return slots[head]; }
  void Pop() {
    head = (head + 1) % slots.size();
    --count;
  }
  // Both may throw std::bad_alloc when they have to grow.
  void Reserve(size_t wanted) {
    while (slots.size() < wanted) Grow();
  }
  void Push(WAVEHDR* header) {
    if (count == slots.size()) Grow();
    slots[(head + count) % slots.size()] = header;
    ++count;
  }

 private:
  void Grow() {
    std::vector<WAVEHDR*> larger(slots.size() * 2);
    for (size_t i = 0; i < count; ++i) larger[i] = slots[(head + i) % slots.size()];
    slots.swap(larger);
    head = 0;
  }

  std::vector<WAVEHDR*> slots;
  size_t head = 0;
  size_t count = 0;
};

}  // namespace pulsewell::platform::wave_detail
