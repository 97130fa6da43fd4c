#include "app/about_dialog.h"

#include "app/dialog_layout.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

constexpr DWORD kAboutDialogFlags =
    SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU;
static_assert(kAboutDialogFlags == 45);
constexpr int kIdIcon = 201;

// Static controls do not own their images: the icon the last layout pass handed over is
// taken back and destroyed with the dialog, so an opening leaves nothing behind.
void ReleaseIcon(HWND dialog) {
  HWND control = GetDlgItem(dialog, kIdIcon);
  if (control == nullptr) return;
  auto icon = reinterpret_cast<HICON>(SendMessage(control, STM_SETIMAGE, IMAGE_ICON, 0));
  if (icon != nullptr) DestroyIcon(icon);
}

}  // namespace

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Sizing the dialog to the screen delivers the WM_SIZE that lays it out.
      const SHINITDLGINFO shell{SHIDIM_FLAGS, dialog, kAboutDialogFlags};
      SHInitDialog(&shell);
      return TRUE;
    }
    case WM_SIZE: {
      // The screen's orientation decides, not the dialog's new size.
      const bool portrait = GetSystemMetrics(SM_CYSCREEN) > GetSystemMetrics(SM_CXSCREEN);
      ApplyDialogLayout(ProgramInstance(), dialog,
                        portrait ? kIddAboutPortrait : kIddAboutLandscape);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return 0;
      EndDialog(dialog, IDOK);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_DESTROY:
      ReleaseIcon(dialog);
      return 0;
    default:
      return 0;
  }
}

}  // namespace pulsewell
