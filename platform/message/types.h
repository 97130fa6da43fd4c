// The window system's basic types and handles: geometry, colours, and the opaque handles of
// windows, device contexts, drawing objects, icons, image lists, accelerator tables and
// modules. Plain values; safe on any thread. The objects behind the handles belong to the
// user-interface thread unless a function's comment says otherwise.
#pragma once

#include <cstdint>

namespace pulsewell::platform {

struct Window;
struct DeviceContext;
struct GdiObject;
struct Icon;
struct ImageList;
struct AcceleratorTable;
struct Module;
struct ResourceEntry;
struct DeferredMoves;
struct Region;

using HWND = Window*;
using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
// Bitmaps, brushes, pens and fonts are all drawing objects: one handle type serves them, so
// SelectObject's answer needs no cast.
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;
using HICON = Icon*;
using HIMAGELIST = ImageList*;
using HACCEL = AcceleratorTable*;
using HINSTANCE = Module*;
using HRSRC = ResourceEntry*;
using HGLOBAL = const void*;
using HDWP = DeferredMoves*;
using HRGN = Region*;
using HMENU = uintptr_t;  // no menus on this system; child windows carry their id here

using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using BOOL = int;
using COLORREF = uint32_t;  // 0x00BBGGRR
using LPCWSTR = const wchar_t*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

struct POINT {
  int32_t x;
  int32_t y;
};

struct SIZE {
  int32_t cx;
  int32_t cy;
};

// Right and bottom are exclusive.
struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
         (static_cast<COLORREF>(blue) << 16);
}
constexpr uint8_t GetRValue(COLORREF colour) {
  return static_cast<uint8_t>(colour);
}
constexpr uint8_t GetGValue(COLORREF colour) {
  return static_cast<uint8_t>(colour >> 8);
}
constexpr uint8_t GetBValue(COLORREF colour) {
  return static_cast<uint8_t>(colour >> 16);
}

constexpr WORD LOWORD(uintptr_t value) {
  return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
  return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
// Signed coordinates packed in an LPARAM by the pointer messages.
constexpr int32_t GET_X_LPARAM(LPARAM value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
constexpr int32_t GET_Y_LPARAM(LPARAM value) {
  return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

// Rectangle helpers of the system.
bool SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool IsRectEmpty(const RECT* rect);
bool PtInRect(const RECT* rect, POINT point);
bool IntersectRect(RECT* result, const RECT* a, const RECT* b);
bool UnionRect(RECT* result, const RECT* a, const RECT* b);
bool OffsetRect(RECT* rect, int32_t dx, int32_t dy);
bool InflateRect(RECT* rect, int32_t dx, int32_t dy);

}  // namespace pulsewell::platform
