#include "app/dialog_layout.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace pulsewell {
namespace {

constexpr size_t kHeaderNamesOffset = 18;
constexpr size_t kItemNamesOffset = 18;
constexpr uint16_t kOrdinalMarker = 0xFFFF;
constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kStaticClass = 0x0082;
constexpr uint16_t kListBoxClass = 0x0083;
constexpr uint16_t kComboBoxClass = 0x0085;

// Little-endian reads at any alignment; the caller has checked the bounds.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
uint32_t DoubleWord(std::span<const uint8_t> bytes, size_t at) {
  return Word(bytes, at) | (static_cast<uint32_t>(Word(bytes, at + 2)) << 16);
}
int16_t SignedWord(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int16_t>(Word(bytes, at));
}

bool Fits(std::span<const uint8_t> bytes, size_t at, size_t length) {
  return at <= bytes.size() && length <= bytes.size() - at;
}

// Decodes the field at `at` and moves `at` past it.
std::optional<DialogTemplateName> ReadName(std::span<const uint8_t> bytes, size_t& at) {
  const std::optional<size_t> end = SkipNameOrOrdinal(bytes, at);
  if (!end) return std::nullopt;
  DialogTemplateName name;
  const uint16_t first = Word(bytes, at);
  if (first == kOrdinalMarker) {
    name = DialogTemplateName::Ordinal(Word(bytes, at + 2));
  } else if (first != 0) {
    name.kind = DialogTemplateName::Kind::kString;
    for (size_t p = at; p + 2 < *end; p += 2)
      name.text.push_back(static_cast<char16_t>(Word(bytes, p)));
  }
  at = *end;
  return name;
}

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
  const size_t end = size == 0 ? p + 2 : p + size;
  if (end > bytes.size()) return std::nullopt;
  if (end > p + 2) item.creationData.assign(bytes.begin() + p + 2, bytes.begin() + end);
  at = end;
  return item;
}

// Template strings are UTF-16; the window system's text is wchar_t (UTF-32 here). Unpaired
// surrogates become U+FFFD.
std::wstring WideText(const std::u16string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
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

// Loads image `ordinal` of `type` and hands it to the control; the control's previous image
// is released. A failed load leaves the old image in place.
void ReplaceImage(platform::HINSTANCE instance, platform::HWND control, platform::UINT type,
                  uint16_t ordinal) {
  using namespace pulsewell::platform;
  void* const old = reinterpret_cast<void*>(SendMessage(control, STM_GETIMAGE, type, 0));
  void* const fresh = type == IMAGE_ICON
                          ? static_cast<void*>(LoadIcon(instance, MAKEINTRESOURCE(ordinal)))
                          : static_cast<void*>(LoadBitmap(instance, MAKEINTRESOURCE(ordinal)));
  if (fresh == nullptr) return;
  SendMessage(control, STM_SETIMAGE, type, reinterpret_cast<LPARAM>(fresh));
  if (old == nullptr || old == fresh) return;
  if (type == IMAGE_ICON) {
    DestroyIcon(static_cast<HICON>(old));
  } else {
    DeleteObject(static_cast<HBITMAP>(old));
  }
}

// Selects the current selection again, so the control redraws it at its new place.
void ReselectCurrent(platform::HWND control, platform::UINT getMessage, platform::UINT setMessage) {
  const platform::LRESULT current = platform::SendMessage(control, getMessage, 0, 0);
  if (current != -1)
    platform::SendMessage(control, setMessage, static_cast<platform::WPARAM>(current), 0);
}

std::span<const uint8_t> LoadTemplateBytes(platform::HINSTANCE instance, unsigned templateId) {
  using namespace pulsewell::platform;
  HRSRC resource =
      FindResource(instance, MAKEINTRESOURCE(static_cast<uint16_t>(templateId)), RT_DIALOG);
  if (resource == nullptr) return {};
  HGLOBAL loaded = LoadResource(instance, resource);
  if (loaded == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return {};
  return {bytes, SizeofResource(instance, resource)};
}

}  // namespace

std::optional<size_t> SkipNameOrOrdinal(std::span<const uint8_t> resource, size_t field) {
  if (!Fits(resource, field, 2)) return std::nullopt;
  const uint16_t first = Word(resource, field);
  if (first == kOrdinalMarker) {
    if (!Fits(resource, field, 4)) return std::nullopt;
    return field + 4;
  }
  for (size_t p = field; Fits(resource, p, 2); p += 2) {
    if (Word(resource, p) == 0) return p + 2;
  }
  return std::nullopt;
}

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
  for (DialogTemplateName* name : {&dialog.menu, &dialog.className, &dialog.caption}) {
    std::optional<DialogTemplateName> read = ReadName(resource, at);
    if (!read) return std::nullopt;
    *name = std::move(*read);
  }
  if (dialog.style & platform::DS_SETFONT) {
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
    at = (at + 3) & ~size_t{3};
    std::optional<DialogTemplateItem> item = ReadItem(resource, at);
    if (!item) return std::nullopt;
    dialog.items.push_back(std::move(*item));
  }
  return dialog;
}

void RefreshLayoutItem(platform::HINSTANCE instance, platform::HWND dialog,
                       const DialogTemplateItem& item, const DialogTemplateName& className,
                       const DialogTemplateName& title) {
  using namespace pulsewell::platform;
  if (className.kind != DialogTemplateName::Kind::kOrdinal) return;
  HWND control = GetDlgItem(dialog, item.id);
  if (control == nullptr) return;
  switch (className.ordinal) {
    case kButtonClass:
    case kStaticClass:
      if (title.kind == DialogTemplateName::Kind::kString) {
        SetWindowText(control, WideText(title.text).c_str());
      } else if (title.kind == DialogTemplateName::Kind::kOrdinal) {
        if ((item.style & 3) == 3) {
          ReplaceImage(instance, control, IMAGE_ICON, title.ordinal);
        } else if ((item.style & 0x0E) == 0x0E) {
          ReplaceImage(instance, control, IMAGE_BITMAP, title.ordinal);
        }
      }
      break;
    case kListBoxClass:
      ReselectCurrent(control, LB_GETCURSEL, LB_SETCURSEL);
      break;
    case kComboBoxClass:
      ReselectCurrent(control, CB_GETCURSEL, CB_SETCURSEL);
      break;
    default:
      break;
  }
}

bool ApplyDialogLayout(platform::HINSTANCE instance, platform::HWND dialog, unsigned templateId) {
  using namespace pulsewell::platform;
  const std::span<const uint8_t> bytes = LoadTemplateBytes(instance, templateId);
  if (bytes.empty()) return false;
  // The whole template is read before any control is touched, so a malformed one changes
  // nothing.
  const std::optional<DialogTemplate> layout = ReadDialogTemplate(bytes);
  if (!layout) return false;
  HDWP batch = BeginDeferWindowPos(static_cast<int>(layout->items.size()));
  if (batch == nullptr) return false;

  bool result = true;
  int unnamedItems = 0;
  for (const DialogTemplateItem& item : layout->items) {
    HWND control = GetDlgItem(dialog, item.id);
    if (control == nullptr) {
      result = false;
      continue;
    }
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    if (!MapDialogRect(dialog, &rect)) {
      result = false;
      continue;
    }
    HDWP next = DeferWindowPos(batch, control, nullptr, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, SWP_NOZORDER);
    if (next == nullptr) {
      // The failed call released the batch; the remaining moves go into a fresh one.
      result = false;
      next = BeginDeferWindowPos(1);
      if (next == nullptr) return false;
    }
    batch = next;
    RefreshLayoutItem(instance, dialog, item, item.className, item.title);
    if (item.id == 0xFFFF) ++unnamedItems;
  }
  if (!EndDeferWindowPos(batch)) result = false;
  if (unnamedItems >= 2) result = false;
  return result;
}

}  // namespace pulsewell
