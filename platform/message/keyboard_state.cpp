// Which keys are held, as the host input last reported them.
#include "platform/message/keyboard_state.h"

#include <array>
#include <atomic>

#include "platform/message/message.h"

namespace pulsewell::platform {
namespace {

std::array<std::atomic<bool>, 256>& KeysDown() {
  static std::array<std::atomic<bool>, 256> keys{};
  return keys;
}

}  // namespace

int16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return KeysDown()[static_cast<size_t>(virtualKey)].load(std::memory_order_relaxed)
             ? static_cast<int16_t>(0x8000)
             : 0;
}

namespace detail {

void SetKeyDown(UINT virtualKey, bool down) {
  if (virtualKey > 255) return;
  KeysDown()[virtualKey].store(down, std::memory_order_relaxed);
}

}  // namespace detail
}  // namespace pulsewell::platform
