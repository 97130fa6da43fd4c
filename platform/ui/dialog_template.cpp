// The template codec: a bounds-checked reader and the writer of the same layout.
#include "platform/ui/dialog_template.h"

#include <algorithm>

#include "base/byte_order.h"
#include "platform/ui/dialog.h"

namespace pulsewell::platform {
namespace {

// Turns a binary dialog template into a DialogTemplate and back. Reading moves one offset forward
// through the bytes: ReadDialogTemplate decodes the header and its fields, ReadItem then takes
// each item from the next 4-byte boundary, and a failed bounds check ends the whole read with
// nothing. Writing appends the same sequence to a TemplateBytes, so a layout change on one side
// has to be made on the other. Alignment counts from the start of the bytes on both sides.
constexpr size_t kHeaderNamesOffset = 18;
// Two 4-byte styles, four 2-byte coordinates and the 2-byte id make 18. The header comes to the
// same length because its item count replaces the id.
constexpr size_t kItemNamesOffset = 18;
constexpr uint16_t kOrdinalMarker = 0xFFFF;

// Little-endian reads at any alignment; the caller has checked the bounds.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return ReadLe16(bytes.data() + at);
}
uint32_t DoubleWord(std::span<const uint8_t> bytes, size_t at) {
  return ReadLe32(bytes.data() + at);
}
int16_t SignedWord(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int16_t>(Word(bytes, at));
}

// Subtracts instead of adding so that a large `length` cannot wrap around. With 20 bytes, offset
// 18 and length 2 fit; offset 21 fails the first test, before 20 - 21 could wrap.
bool Fits(std::span<const uint8_t> bytes, size_t at, size_t length) {
  return at <= bytes.size() && length <= bytes.size() - at;
}

// Decodes the field at `at` and moves `at` past it.
std::optional<DialogTemplateName> ReadName(std::span<const uint8_t> bytes, size_t& at) {
  // This does all the bounds checking for the field: once it succeeds, the reads below need none.
  // On failure `at` stays where it was.
  const std::optional<size_t> end = SkipNameOrOrdinal(bytes, at);
  if (!end) return std::nullopt;
  DialogTemplateName name;
  const uint16_t first = Word(bytes, at);
  if (first == kOrdinalMarker) {
    name = DialogTemplateName::Ordinal(Word(bytes, at + 2));
  } else if (first != 0) {
    name.kind = DialogTemplateName::Kind::kString;
    // Stops before the terminator. "OK" at offset 18 ends at 24: the units at 18 and 20 are taken,
    // and 22 fails because 22 + 2 is not below 24.
    for (size_t p = at; p + 2 < *end; p += 2)
      name.text.push_back(static_cast<char16_t>(Word(bytes, p)));
  }
  at = *end;
  return name;
}

// Works on its own offset `p` and moves `at` only when the whole item was decoded. The caller has
// already aligned `at`.
std::optional<DialogTemplateItem> ReadItem(std::span<const uint8_t> bytes, size_t& at) {
  if (!Fits(bytes, at, kItemNamesOffset)) return std::nullopt;
  DialogTemplateItem item;
  item.style = DoubleWord(bytes, at);
  item.exStyle = DoubleWord(bytes, at + 4);
  item.x = SignedWord(bytes, at + 8);
  item.y = SignedWord(bytes, at + 10);
  item.cx = SignedWord(bytes, at + 12);
  item.cy = SignedWord(bytes, at + 14);
  item.id = Word(bytes, at + 16);
  size_t p = at + kItemNamesOffset;
  std::optional<DialogTemplateName> className = ReadName(bytes, p);
  if (!className) return std::nullopt;
  std::optional<DialogTemplateName> title = ReadName(bytes, p);
  if (!title) return std::nullopt;
  item.className = std::move(*className);
  item.title = std::move(*title);
  if (!Fits(bytes, p, 2)) return std::nullopt;
  // A non-zero size counts the size word itself.
  const uint16_t size = Word(bytes, p);
  // With the size word at 40, a size of 6 ends the item at 46 and leaves 4 data bytes from 42; a
  // size of 0 ends it at 42 with no data.
  const size_t end = size == 0 ? p + 2 : p + size;
  if (end > bytes.size()) return std::nullopt;
  if (end > p + 2) item.creationData.assign(bytes.begin() + p + 2, bytes.begin() + end);
  at = end;
  return item;
}

class TemplateBytes {
 public:
  void Word(uint16_t value) { AppendLe16(bytes, value); }
  void DoubleWord(uint32_t value) { AppendLe32(bytes, value); }
  void Name(const DialogTemplateName& name) {
    switch (name.kind) {
      case DialogTemplateName::Kind::kEmpty:
        Word(0);
        break;
      case DialogTemplateName::Kind::kOrdinal:
        Word(kOrdinalMarker);
        Word(name.ordinal);
        break;
      case DialogTemplateName::Kind::kString:
        for (char16_t c : name.text) Word(static_cast<uint16_t>(c));
        Word(0);
        break;
    }
  }
  void AlignToDoubleWord() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  void Append(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  // Hands the buffer over by moving it, so this is the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(bytes); }

 private:
  std::vector<uint8_t> bytes;
};

}  // namespace

// The marker counts only as the first word; inside a string 0xFFFF is an ordinary unit.
std::optional<size_t> SkipNameOrOrdinal(std::span<const uint8_t> resource, size_t field) {
  if (!Fits(resource, field, 2)) return std::nullopt;
  const uint16_t first = Word(resource, field);
  if (first == kOrdinalMarker) {
    if (!Fits(resource, field, 4)) return std::nullopt;
    return field + 4;
  }
  // Starts at the first word again, so an empty field returns `field + 2` on the first pass.
  for (size_t p = field; Fits(resource, p, 2); p += 2) {
    if (Word(resource, p) == 0) return p + 2;
  }
  return std::nullopt;
}

// Bytes left over after the last item are ignored, so `resource` may be longer than the template.
std::optional<DialogTemplate> ReadDialogTemplate(std::span<const uint8_t> resource) {
  if (!Fits(resource, 0, kHeaderNamesOffset)) return std::nullopt;
  DialogTemplate dialog;
  dialog.style = DoubleWord(resource, 0);
  dialog.exStyle = DoubleWord(resource, 4);
  const uint16_t itemCount = Word(resource, 8);
  dialog.x = SignedWord(resource, 10);
  dialog.y = SignedWord(resource, 12);
  dialog.cx = SignedWord(resource, 14);
  dialog.cy = SignedWord(resource, 16);
  size_t at = kHeaderNamesOffset;
  // The list is in file order, and each read starts where the previous one ended.
  for (DialogTemplateName* name : {&dialog.menu, &dialog.className, &dialog.caption}) {
    std::optional<DialogTemplateName> read = ReadName(resource, at);
    if (!read) return std::nullopt;
    *name = std::move(*read);
  }
  // Without the flag the items follow at once, and reading a font here would consume the first
  // item's bytes.
  if (dialog.style & DS_SETFONT) {
    if (!Fits(resource, at, 2)) return std::nullopt;
    dialog.pointSize = Word(resource, at);
    at += 2;
    std::optional<DialogTemplateName> face = ReadName(resource, at);
    if (!face) return std::nullopt;
    dialog.faceName = std::move(*face);
  }
  // Each item would take at least 20 bytes, so a huge count in a short resource fails early
  // instead of reserving memory for it.
  dialog.items.reserve(std::min<size_t>(itemCount, resource.size() / 20));
  for (uint16_t i = 0; i < itemCount; ++i) {
    // Rounds up to a multiple of 4: 45 becomes 48 and 48 stays. The result may lie past the end,
    // which ReadItem's first check refuses.
    at = (at + 3) & ~size_t{3};
    std::optional<DialogTemplateItem> item = ReadItem(resource, at);
    if (!item) return std::nullopt;
    dialog.items.push_back(std::move(*item));
  }
  return dialog;
}

std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog) {
  TemplateBytes out;
  out.DoubleWord(dialog.style);
  out.DoubleWord(dialog.exStyle);
  out.Word(static_cast<uint16_t>(dialog.items.size()));
  for (int16_t v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) out.Word(static_cast<uint16_t>(v));
  out.Name(dialog.menu);
  out.Name(dialog.className);
  out.Name(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    out.Word(dialog.pointSize);
    out.Name(dialog.faceName);
  }
  for (const DialogTemplateItem& item : dialog.items) {
    out.AlignToDoubleWord();
    out.DoubleWord(item.style);
    out.DoubleWord(item.exStyle);
    for (int16_t v : {item.x, item.y, item.cx, item.cy}) out.Word(static_cast<uint16_t>(v));
    out.Word(item.id);
    out.Name(item.className);
    out.Name(item.title);
    // Four data bytes give a size word of 6.
    out.Word(item.creationData.empty() ? 0 : static_cast<uint16_t>(2 + item.creationData.size()));
    out.Append(item.creationData);
  }
  return out.Take();
}

std::wstring TemplateText(const DialogTemplateName& name) {
  if (name.kind != DialogTemplateName::Kind::kString) return {};
  const std::u16string& text = name.text;
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    // The test of `i + 1` comes before `text[i + 1]` is read, so a high surrogate at the very end
    // falls through to the unpaired case.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. This needs a wchar_t wider than
      // 16 bits.
      wide.push_back(
          static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      wide.push_back(L'\uFFFD');
    } else {
      wide.push_back(static_cast<wchar_t>(unit));
    }
  }
  return wide;
}

}  // namespace pulsewell::platform
