// The about box: the program icon, the version line and the notice line, laid out from
// template 105 on a portrait screen and from 106 on a landscape or square one, again on every
// resize (a rotation included). The main window runs it modally from template 105 (Ctrl+A);
// the procedure runs on the user-interface thread.
#pragma once

#include "platform/message/types.h"

namespace pulsewell {

platform::INT_PTR AboutDialogProc(platform::HWND dialog, platform::UINT message,
                                  platform::WPARAM wParam, platform::LPARAM lParam);

}  // namespace pulsewell
