// Dialog templates in the device's binary format, read and written in one place: dialog
// creation reads them, a dialog's layout can be re-read from them, and the program writes its
// own. The layout is the one described in dialog.h.
//
// Reading is bounds-checked: a template that would end past its bytes is refused whole, so
// outside bytes (a fuzzer's, a corrupt resource) are safe to hand in.
//
// Threads: any; nothing is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pulsewell::platform {

// Predefined control class ordinals.
inline constexpr uint16_t kButtonClassOrdinal = 0x0080;
inline constexpr uint16_t kStaticClassOrdinal = 0x0082;
inline constexpr uint16_t kListBoxClassOrdinal = 0x0083;
inline constexpr uint16_t kComboBoxClassOrdinal = 0x0085;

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
  bool IsOrdinal(uint16_t value) const { return kind == Kind::kOrdinal && ordinal == value; }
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

// Serialises a template: header, name-or-ordinal fields, the font block when the style has
// DS_SETFONT, and each item on a 4-byte boundary with its creation-data size word. The item
// count comes from `dialog.items`. ReadDialogTemplate reads back what this writes.
std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog);

// A string field as the window system's text (wchar_t holds whole code points): surrogate
// pairs joined, unpaired surrogates as U+FFFD. Empty for an ordinal or an empty field.
std::wstring TemplateText(const DialogTemplateName& name);

}  // namespace pulsewell::platform
