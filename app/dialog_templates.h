// The program's dialog templates in the device's binary format: the about box in portrait (105)
// and landscape (106), and the help page (143). The main window's resource code calls
// RegisterDialogTemplates once, on the user-interface thread, before any dialog is opened.
#pragma once

#include "platform/message/types.h"
#include "platform/ui/dialog_template.h"

namespace pulsewell {

platform::DialogTemplate AboutPortraitTemplate();   // 105
platform::DialogTemplate AboutLandscapeTemplate();  // 106
platform::DialogTemplate HelpTemplate();            // 143

// Adds the three templates to the instance's dialog resources.
void RegisterDialogTemplates(platform::HINSTANCE instance);

}  // namespace pulsewell
