// Resources: a registry by module, type and name, filled by the program at start-up from its
// own code (the desktop has no resource section), and the loaders over it: strings,
// bitmaps, icons, dialog templates, named raw resources and the accelerator table, plus
// TranslateAccelerator for the message loop.
//
// Threads: registration and loading are safe from any thread (the registry is locked); the
// loaded bitmaps and icons, and TranslateAccelerator, belong to the user-interface thread.
//
// Formats: bitmaps are BMP file bytes (any depth SDL reads; converted to the screen's
// format on load). Icons (RT_GROUP_ICON, or RT_ICON) are ICO file bytes (DIB images of 8,
// 24 or 32 bits with their AND mask; the largest image is used) or plain BMP file bytes;
// LoadIcon scales to the system icon size (SM_CXICON × SM_CYICON, 32 × 32). Dialog templates
// (RT_DIALOG) are the device's binary DLGTEMPLATE bytes (dialog.h). Registered bytes are not
// copied: they must outlive the module (static data in the program).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message/message.h"
#include "platform/message/types.h"

namespace pulsewell::platform {

// A resource type or name: an ordinal (MAKEINTRESOURCE) or a wide string.
struct ResourceName {
  constexpr ResourceName(const wchar_t* name) : text(name), ordinal(0) {}  // NOLINT: implicit
  constexpr ResourceName(uint16_t id, int) : text(nullptr), ordinal(id) {}
  bool IsOrdinal() const { return text == nullptr; }
  const wchar_t* text;
  uint16_t ordinal;
};
constexpr ResourceName MAKEINTRESOURCE(uint16_t id) {
  return ResourceName(id, 0);
}

inline constexpr ResourceName RT_CURSOR = MAKEINTRESOURCE(1);
inline constexpr ResourceName RT_BITMAP = MAKEINTRESOURCE(2);
inline constexpr ResourceName RT_ICON = MAKEINTRESOURCE(3);
inline constexpr ResourceName RT_MENU = MAKEINTRESOURCE(4);
inline constexpr ResourceName RT_DIALOG = MAKEINTRESOURCE(5);
inline constexpr ResourceName RT_STRING = MAKEINTRESOURCE(6);
inline constexpr ResourceName RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline constexpr ResourceName RT_RCDATA = MAKEINTRESOURCE(10);
inline constexpr ResourceName RT_GROUP_ICON = MAKEINTRESOURCE(14);

// The running program's module; GetModuleHandle(nullptr) is the only module. Any thread.
HINSTANCE GetModuleHandle(LPCWSTR moduleName);

// Registration. Re-registering the same type and name replaces the entry. False for a null
// instance or empty data.
bool RegisterResource(HINSTANCE instance, ResourceName type, ResourceName name, const void* bytes,
                      size_t size);
// The bitmap (RT_BITMAP) or icon (RT_GROUP_ICON, RT_ICON) resource `name` drawn at `scale`
// (2 or more) times its size, in the same formats; LoadBitmap and the icon loaders pick the
// version for the drawing scale. The plain (1×) image stays the resource of that type.
bool RegisterScaledImage(HINSTANCE instance, ResourceName type, ResourceName name, int scale,
                         const void* bytes, size_t size);
// The string is copied.
bool RegisterString(HINSTANCE instance, UINT id, const wchar_t* text);

// Accelerator flags and entries.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
// The entries are copied.
bool RegisterAccelerators(HINSTANCE instance, UINT id, const ACCEL* entries, int count);

// Raw resources. FindResource returns null when absent; LoadResource returns the data
// (valid for the module's life); SizeofResource its size in bytes.
HRSRC FindResource(HINSTANCE instance, ResourceName name, ResourceName type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
const void* LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

// Copies at most bufferMax − 1 characters and a terminator; returns the characters copied
// (0 when the string is absent; the buffer then holds an empty string).
int LoadString(HINSTANCE instance, UINT id, wchar_t* buffer, int bufferMax);

// A new bitmap from a BMP resource; null when absent or unreadable. Release with
// DeleteObject. Drawn at the display's scale: from the version registered for that scale, or
// from the closest version resampled smoothly.
HBITMAP LoadBitmap(HINSTANCE instance, ResourceName name);
// A new icon at the system icon size; null when absent or unreadable. Release with
// DestroyIcon. Drawn at the display's scale, from the closest version, resampled smoothly.
HICON LoadIcon(HINSTANCE instance, ResourceName name);
bool DestroyIcon(HICON icon);
// Icon size; false for a bad handle.
bool GetIconSize(HICON icon, SIZE* size);

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;

// Draws an icon at (x, y) with its alpha or mask.
bool DrawIcon(HDC dc, int x, int y, HICON icon);

HACCEL LoadAccelerators(HINSTANCE instance, ResourceName name);
// For WM_KEYDOWN matching an entry (FVIRTKEY keys with the FCONTROL/FSHIFT/FALT modifiers
// held exactly), sends WM_COMMAND with the command in the low word and 1 in the high word
// to `window` and returns true. User-interface thread.
bool TranslateAccelerator(HWND window, HACCEL table, const MSG* message);

}  // namespace pulsewell::platform
