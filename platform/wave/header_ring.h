// A first-in first-out ring of buffer headers. It grows only when it holds more headers than
// ever before, so steady-state queuing never allocates. Guarded by the wave layer's lock.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/wave/wave.h"

namespace platform::wave_detail {

class HeaderRing {
 public:
  HeaderRing() : slots_(16) {}
  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }
  WAVEHDR* Front() const { return slots_[head_]; }
  void Pop() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  // Both may throw std::bad_alloc when they have to grow.
  void Reserve(size_t count) {
    while (slots_.size() < count) Grow();
  }
  void Push(WAVEHDR* header) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = header;
    ++count_;
  }

 private:
  void Grow() {
    std::vector<WAVEHDR*> larger(slots_.size() * 2);
    for (size_t i = 0; i < count_; ++i) larger[i] = slots_[(head_ + i) % slots_.size()];
    slots_.swap(larger);
    head_ = 0;
  }

  std::vector<WAVEHDR*> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace platform::wave_detail
