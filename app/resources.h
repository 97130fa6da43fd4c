// The program's resources, registered with the window system before the entry function runs
// (the desktop has no resource section): strings 1 and 2, the icon, the skin and button
// bitmaps, the accelerator table, the dialog templates and the high-resolution marker.
//
// Threads: user-interface thread, once, before CreateMainWindow.
#pragma once

#include "platform/message/types.h"

namespace pulsewell {

// The marker resource: type "CEUX", name "HI_RES_AWARE", the 16-bit value 1.
inline constexpr wchar_t kHiResAwareType[] = L"CEUX";
inline constexpr wchar_t kHiResAwareName[] = L"HI_RES_AWARE";

void RegisterResources(platform::HINSTANCE instance);

}  // namespace pulsewell
