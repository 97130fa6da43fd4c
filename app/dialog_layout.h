// Laying out a dialog's controls from a dialog template resource in the device's binary format
// (a DLGTEMPLATE header followed by DLGITEMTEMPLATE items). The about box calls
// ApplyDialogLayout on every resize, on the user-interface thread, to switch between its
// portrait and landscape templates; the window system's codec (platform/ui/dialog_template.h)
// reads them.
#pragma once

#include "platform/message/types.h"
#include "platform/ui/dialog_template.h"

namespace pulsewell {

// Moves and resizes the dialog's controls to the rectangles of dialog template `templateId` and
// refreshes each from its item. False when the template cannot be found, loaded or read (no
// control is touched then), or, after every item that could be placed was placed, when a
// control is missing, a rectangle cannot be mapped, a move cannot be queued or applied, or two
// or more items carry the id 0xFFFF.
bool ApplyDialogLayout(platform::HINSTANCE instance, platform::HWND dialog, unsigned templateId);

// Refreshes one control from its item: sets a button's or static's text from a string title,
// replaces its icon or bitmap from an ordinal title (destroying the old one), and re-selects a
// list box's or combo box's current selection. A class given by name is left alone.
void RefreshLayoutItem(platform::HINSTANCE instance, platform::HWND dialog,
                       const platform::DialogTemplateItem& item,
                       const platform::DialogTemplateName& className,
                       const platform::DialogTemplateName& title);

}  // namespace pulsewell
