// The help page: kHelpText painted white on the panel blue into a 240 × 650 page image and
// shown through the dialog's vertical scroll bar, one text line per scroll step. The main
// window's help command calls ShowHelp; everything here runs on the user-interface thread.
#pragma once

#include "platform/ui/types.h"

namespace pulsewell {

inline constexpr int kHelpPageWidth = 240;
inline constexpr int kHelpPageHeight = 650;
inline constexpr int kHelpScrollMax = 67;  // scroll range 0 .. 67, in lines

// Runs dialog 143 modally over the main window; returns when it ends. Does nothing when the
// template cannot be loaded or the dialog cannot be created.
void ShowHelp();

platform::INT_PTR HelpDialogProc(platform::HWND dialog, platform::UINT message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);

// The scroll bar's page, in lines, for a text line height in pixels.
constexpr int HelpPageLines(int lineHeight) {
  return kHelpPageHeight / lineHeight;
}

}  // namespace pulsewell
