// The help page: kHelpText painted white on the panel blue into a 240 × 650 page image and
// shown through the dialog's vertical scroll bar, one text line per scroll step. The main
// window's help command calls ShowHelp; everything here runs on the user-interface thread.
#pragma once

#include "platform/message/types.h"

namespace pulsewell {

inline constexpr int kHelpPageWidth = 240;
inline constexpr int kHelpPageHeight = 650;

// Runs dialog 143 modally over the main window; returns when it ends. Does nothing when the
// template cannot be loaded or the dialog cannot be created.
void ShowHelp();

platform::INT_PTR HelpDialogProc(platform::HWND dialog, platform::UINT message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);

// The vertical scroll bar in text lines: range 0 .. max, and a page of the lines the client
// area shows. The highest position, max − page + 1, is the last whose view still ends inside
// the page image, so the whole text can be reached whatever the font and the orientation.
struct HelpScrollRange {
  int max;
  int page;
};
constexpr HelpScrollRange HelpScrollRangeFor(int lineHeight, int clientHeight) {
  const int page = clientHeight / lineHeight > 1 ? clientHeight / lineHeight : 1;
  const int highest =
      kHelpPageHeight > clientHeight ? (kHelpPageHeight - clientHeight) / lineHeight : 0;
  return {highest + page - 1, page};
}

}  // namespace pulsewell
