// The program's dialog templates in the device's binary format: the about box in portrait (105)
// and landscape (106), and the help page (143). The main window's resource code calls
// RegisterDialogTemplates once, on the user-interface thread, before any dialog is opened.
#pragma once

#include <cstdint>
#include <vector>

#include "app/dialog_layout.h"
#include "platform/message/types.h"

namespace pulsewell {

// Serialises a template: header, name-or-ordinal fields, the font block when the style has
// DS_SETFONT, and each item on a 4-byte boundary with its creation-data size word. The item
// count comes from `dialog.items`. ReadDialogTemplate reads back what this writes.
std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog);

DialogTemplate AboutPortraitTemplate();   // 105
DialogTemplate AboutLandscapeTemplate();  // 106
DialogTemplate HelpTemplate();            // 143

// Adds the three templates to the instance's dialog resources.
void RegisterDialogTemplates(platform::HINSTANCE instance);

}  // namespace pulsewell
