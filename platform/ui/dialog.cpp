// Dialogs from binary templates: reading the template, creating the dialog and its
// controls, the default dialog procedure, the modal loop and dialog units.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// A missing size means the caller vouches for the bytes (an in-memory template of its own).
constexpr size_t kUnboundedTemplate = SIZE_MAX;

class TemplateReader {
 public:
  TemplateReader(const uint8_t* data, size_t length) : bytes(data), size(length) {}

  bool Ok() const { return ok; }
  size_t Offset() const { return offset; }
  void AlignTo4() { offset = (offset + 3) & ~size_t(3); }

  uint16_t Word() {
    if (!Has(2)) return 0;
    const uint16_t value = static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    offset += 2;
    return value;
  }
  uint32_t Dword() {
    const uint32_t low = Word();
    return low | (uint32_t(Word()) << 16);
  }
  int16_t Short() { return static_cast<int16_t>(Word()); }

  struct Field {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::wstring text;
  };
  // A name-or-ordinal field: 0x0000 empty, 0xFFFF and an ordinal, or a UTF-16 string.
  Field NameOrOrdinal() {
    Field field;
    const uint16_t first = Word();
    if (first == 0xFFFF) {
      field.isOrdinal = true;
      field.ordinal = Word();
      return field;
    }
    for (uint16_t c = first; c != 0 && ok; c = Word())
      field.text.push_back(static_cast<wchar_t>(c));
    return field;
  }
  void Skip(size_t count) {
    if (Has(count)) offset += count;
  }

 private:
  bool Has(size_t count) {
    if (!ok || count > size || offset > size - count) {
      ok = false;
      return false;
    }
    return true;
  }
  const uint8_t* bytes;
  size_t size;
  size_t offset = 0;
  bool ok = true;
};

struct ItemSpec {
  DWORD style;
  DWORD exStyle;
  RECT units;
  int id;
  TemplateReader::Field classField;
  TemplateReader::Field title;
};

struct DialogSpec {
  DWORD style;
  DWORD exStyle;
  RECT units;
  std::wstring caption;
  bool hasFont = false;
  int points = 8;
  std::wstring face;
  std::vector<ItemSpec> items;
};

std::optional<DialogSpec> ReadTemplate(const void* bytes, size_t size) {
  if (bytes == nullptr) return std::nullopt;
  TemplateReader reader(static_cast<const uint8_t*>(bytes), size);
  DialogSpec parsed{};
  parsed.style = reader.Dword();
  parsed.exStyle = reader.Dword();
  const int count = reader.Word();
  const int x = reader.Short(), y = reader.Short(), cx = reader.Short(), cy = reader.Short();
  parsed.units = RECT{x, y, x + cx, y + cy};
  reader.NameOrOrdinal();  // menu: none on this system
  reader.NameOrOrdinal();  // class: always the dialog class
  parsed.caption = reader.NameOrOrdinal().text;
  if ((parsed.style & DS_SETFONT) != 0) {
    parsed.hasFont = true;
    parsed.points = reader.Word();
    parsed.face = reader.NameOrOrdinal().text;
  }
  for (int i = 0; i < count && reader.Ok(); ++i) {
    reader.AlignTo4();
    ItemSpec item{};
    item.style = reader.Dword();
    item.exStyle = reader.Dword();
    const int ix = reader.Short(), iy = reader.Short(), icx = reader.Short(), icy = reader.Short();
    item.units = RECT{ix, iy, ix + icx, iy + icy};
    item.id = reader.Word();
    item.classField = reader.NameOrOrdinal();
    item.title = reader.NameOrOrdinal();
    const size_t dataStart = reader.Offset();
    const uint16_t dataSize = reader.Word();
    if (dataSize > 2) reader.Skip(dataStart + dataSize - reader.Offset());
    parsed.items.push_back(std::move(item));
  }
  if (!reader.Ok()) return std::nullopt;
  return parsed;
}

const wchar_t* ClassForOrdinal(uint16_t ordinal) {
  switch (ordinal) {
    case 0x0080:
      return L"BUTTON";
    case 0x0082:
      return L"STATIC";
    case 0x0083:
      return L"LISTBOX";
    case 0x0085:
      return L"COMBOBOX";
    default:
      return nullptr;  // edit and scroll bar controls are not offered
  }
}

RECT ToPixels(const DialogState& dialog, const RECT& units) {
  auto x = [&](int v) {
    return static_cast<int32_t>(std::lround(double(v) * dialog.baseUnitX / 4));
  };
  auto y = [&](int v) {
    return static_cast<int32_t>(std::lround(double(v) * dialog.baseUnitY / 8));
  };
  return RECT{x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

void CreateItem(HWND dialog, HINSTANCE instance, const ItemSpec& item) {
  const wchar_t* className = item.classField.isOrdinal ? ClassForOrdinal(item.classField.ordinal)
                                                       : item.classField.text.c_str();
  if (className == nullptr) return;
  const RECT rect = ToPixels(*dialog->dialog, item.units);
  const std::wstring text = item.title.isOrdinal ? L"" : item.title.text;
  HWND control = CreateWindowEx(item.exStyle, className, text.c_str(), item.style | WS_CHILD,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                dialog, static_cast<HMENU>(item.id), instance, nullptr);
  if (control == nullptr) return;
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialog->dialog->font), 0);
  if (item.title.isOrdinal && item.classField.isOrdinal && item.classField.ordinal == 0x0082) {
    if ((item.style & 0x1F) == SS_ICON) {
      if (HICON icon = LoadIcon(instance, MAKEINTRESOURCE(item.title.ordinal))) {
        SendMessage(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      }
    } else if ((item.style & 0x1F) == SS_BITMAP) {
      if (HBITMAP bitmap = LoadBitmap(instance, MAKEINTRESOURCE(item.title.ordinal))) {
        SendMessage(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
      }
    }
  }
}

HWND CreateFromTemplate(HINSTANCE instance, const void* bytes, size_t size, HWND owner,
                        DLGPROC proc, LPARAM param, bool modal) {
  if (size == kUnboundedTemplate) {
    if (const size_t registered = RegisteredSizeOf(bytes); registered != 0) size = registered;
  }
  const std::optional<DialogSpec> parsed = ReadTemplate(bytes, size);
  if (!parsed) return nullptr;
  auto state = std::make_unique<DialogState>();
  state->proc = proc;
  state->modal = modal;
  state->font =
      parsed->hasFont ? CreatePointSizeFont(parsed->face, parsed->points, FW_NORMAL) : nullptr;
  state->ownsFont = state->font != nullptr;
  if (state->font == nullptr) state->font = DefaultFont();
  FontFace* face = FaceOf(state->font);
  state->baseUnitX = std::max(1, AverageLetterWidth(face));
  state->baseUnitY = std::max(1, CellHeightOf(face));
  const RECT client = ToPixels(*state, parsed->units);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  if ((parsed->style & WS_VSCROLL) != 0) width += kScrollBarWidth;
  if ((parsed->style & WS_CAPTION) == WS_CAPTION) height += kCaptionHeight;
  const DWORD style = (parsed->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  HWND dialog = CreateWindowEx(parsed->exStyle, kDialogClass, parsed->caption.c_str(), style,
                               client.left, client.top, width, height, owner, 0, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  dialog->okButton = (parsed->exStyle & WS_EX_CAPTIONOKBTN) != 0;
  dialog->font = state->font;
  dialog->dialog = std::move(state);
  for (const ItemSpec& item : parsed->items) CreateItem(dialog, instance, item);
  HWND first = nullptr;
  for (Window* child : dialog->children) {
    if ((child->style & WS_TABSTOP) != 0) {
      first = child;
      break;
    }
  }
  if (dialog->proc != nullptr) SetFocus(dialog);
  SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsLiveWindow(dialog)) return nullptr;
  if (!modal && (parsed->style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR RunModal(HINSTANCE instance, const void* bytes, size_t size, HWND owner, DLGPROC proc,
                 LPARAM param) {
  HWND previousFocus = GetFocus();
  HWND dialog = CreateFromTemplate(instance, bytes, size, owner, proc, param, true);
  if (dialog == nullptr) return -1;
  const bool disableOwner = IsLiveWindow(owner) && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, false);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(dialog);
  MSG message;
  while (IsLiveWindow(dialog) && !dialog->dialog->ended) {
    const int got = GetMessage(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  const INT_PTR result = IsLiveWindow(dialog) ? dialog->dialog->result : 0;
  // The owner comes back before the dialog goes, so activation returns to it.
  if (disableOwner && IsLiveWindow(owner)) EnableWindow(owner, true);
  if (IsLiveWindow(owner)) SetForegroundWindow(owner);
  if (IsLiveWindow(dialog)) DestroyWindow(dialog);
  if (IsLiveWindow(previousFocus)) SetFocus(previousFocus);
  return result;
}

}  // namespace

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = window->dialog.get();
  if (state != nullptr && state->proc != nullptr) {
    const INT_PTR answer = state->proc(window, message, wParam, lParam);
    if (answer != 0 || !IsLiveWindow(window)) return answer;
  }
  switch (message) {
    case WM_CLOSE:
      return 0;  // a dialog closes through its procedure
    case WM_ERASEBKGND: {
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessage(window, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(window)));
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               brush != nullptr ? brush : GetStockObject(WHITE_BRUSH));
      return 1;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const void* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
  return RunModal(instance, dialogTemplate, kUnboundedTemplate, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param) {
  return RunModal(instance, dialogTemplate, size, owner, proc, param);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, dialogTemplate, kUnboundedTemplate, owner, proc, param,
                            false);
}

HWND CreateDialogIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, dialogTemplate, size, owner, proc, param, false);
}

bool EndDialog(HWND dialog, INT_PTR result) {
  if (!IsLiveWindow(dialog) || dialog->dialog == nullptr || !dialog->dialog->modal) return false;
  dialog->dialog->ended = true;
  dialog->dialog->result = result;
  ShowWindow(dialog, SW_HIDE);
  return true;
}

bool MapDialogRect(HWND dialog, RECT* rect) {
  if (!IsLiveWindow(dialog) || dialog->dialog == nullptr || rect == nullptr) return false;
  *rect = ToPixels(*dialog->dialog, *rect);
  return true;
}

bool SetDlgItemText(HWND dialog, int id, LPCWSTR text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // namespace pulsewell::platform
