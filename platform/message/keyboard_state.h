// Internal: the keyboard state the host input keeps for GetKeyState.
#pragma once

#include "platform/message/types.h"

namespace pulsewell::platform::detail {

// Any thread; the host input calls it on the user-interface thread.
void SetKeyDown(UINT virtualKey, bool down);

}  // namespace pulsewell::platform::detail
