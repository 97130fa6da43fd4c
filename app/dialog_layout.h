// Laying out a dialog's controls from a dialog template resource in the device's binary format
// (a DLGTEMPLATE header followed by DLGITEMTEMPLATE items). The about box calls
// ApplyDialogLayout on every resize, on the user-interface thread, to switch between its
// portrait and landscape templates. ReadDialogTemplate is the pure, bounds-checked walk under it,
// also used by the tests and the fuzzer on arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/message/types.h"

namespace pulsewell {

// A name-or-ordinal field: empty, an ordinal (0xFFFF then a 16-bit value) or a UTF-16 string.
struct DialogTemplateName {
  enum class Kind { kEmpty, kOrdinal, kString };
  Kind kind = Kind::kEmpty;
  uint16_t ordinal = 0;
  std::u16string text;

  static DialogTemplateName Ordinal(uint16_t value) { return {Kind::kOrdinal, value, {}}; }
  static DialogTemplateName String(std::u16string value) {
    return {Kind::kString, 0, std::move(value)};
  }
  bool operator==(const DialogTemplateName&) const = default;
};

struct DialogTemplateItem {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t cx = 0;
  int16_t cy = 0;
  uint16_t id = 0;
  DialogTemplateName className;
  DialogTemplateName title;
  // The bytes after the size word. The size word counts itself, so it reads 2 + this size
  // when there is creation data and 0 when there is none.
  std::vector<uint8_t> creationData;
  bool operator==(const DialogTemplateItem&) const = default;
};

struct DialogTemplate {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t cx = 0;
  int16_t cy = 0;
  DialogTemplateName menu;
  DialogTemplateName className;
  DialogTemplateName caption;
  // Present only when the style has DS_SETFONT.
  uint16_t pointSize = 0;
  DialogTemplateName faceName;
  std::vector<DialogTemplateItem> items;
  bool operator==(const DialogTemplate&) const = default;
};

// The offset just after the name-or-ordinal field at `field`, or nothing when the field does not
// end inside `resource` (a string without its terminator, a cut ordinal).
std::optional<size_t> SkipNameOrOrdinal(std::span<const uint8_t> resource, size_t field);

// Decodes a whole template; nothing when any part of it would lie past the end of `resource`.
std::optional<DialogTemplate> ReadDialogTemplate(std::span<const uint8_t> resource);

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
                       const DialogTemplateItem& item, const DialogTemplateName& className,
                       const DialogTemplateName& title);

}  // namespace pulsewell
