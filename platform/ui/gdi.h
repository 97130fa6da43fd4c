// Drawing: device contexts over the windows' pixels and over bitmaps, drawing objects
// (bitmaps, solid brushes, pens, fonts), copying, rectangles and text.
//
// Threads: user-interface thread only.
//
// A window's paint context (BeginPaint) draws only inside the update region; GetDC draws on
// the client area without that clipping. A memory context (CreateCompatibleDC) starts with a
// 1×1 bitmap selected and draws on whatever bitmap is selected. Every context starts with
// the white brush, the black pen, the default font (DejaVu Sans with a 13-pixel cell, no
// external leading), black text, a white opaque background.
//
// Fonts: LOGFONT's face name and weight are resolved through fontconfig to the closest
// installed face ("Verdana", "Tahoma", "MS Shell Dlg" → DejaVu Sans; "Impact" → a condensed
// bold sans, DejaVu Sans Condensed Bold when installed). A positive height is the cell height
// in pixels, a negative one the character (em) height, 0 the default 13-pixel cell.
#pragma once

#include <cstdint>

#include "platform/message/types.h"

namespace pulsewell::platform {

struct PAINTSTRUCT {
  HDC hdc;
  bool fErase;   // true when the background still needs erasing (WM_ERASEBKGND was not handled)
  RECT rcPaint;  // bounding box of the update region, client coordinates
};

// Sends WM_ERASEBKGND first when the update region asked for it.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);  // null window: the whole screen
int ReleaseDC(HWND window, HDC dc);

HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// A bitmap of the screen's pixel format, filled with black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// Selects a bitmap (memory contexts only), brush, pen or font; returns the previous object
// of that kind, or null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects are never deleted; a selected object is not deleted (false).
bool DeleteObject(HGDIOBJ object);

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);

HBRUSH CreateSolidBrush(COLORREF colour);

struct BITMAP {
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};

inline constexpr int LF_FACESIZE = 32;
inline constexpr int32_t FW_DONTCARE = 0;
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
struct LOGFONT {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  wchar_t lfFaceName[LF_FACESIZE];
};

// Fills a BITMAP for a bitmap (size at least sizeof(BITMAP)) or a LOGFONT for a font;
// returns the bytes written, 0 for other objects or a short buffer.
int GetObject(HGDIOBJ object, int size, void* buffer);

HFONT CreateFontIndirect(const LOGFONT* font);

struct TEXTMETRIC {
  int32_t tmHeight;
  int32_t tmAscent;
  int32_t tmDescent;
  int32_t tmInternalLeading;
  int32_t tmExternalLeading;
  int32_t tmAveCharWidth;
  int32_t tmMaxCharWidth;
  int32_t tmWeight;
};
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
bool GetTextExtentPoint32(HDC dc, const wchar_t* text, int length, SIZE* size);

inline constexpr uint32_t SRCCOPY = 0x00CC0020;
// Only SRCCOPY is supported.
bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, uint32_t rasterOperation);
bool StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, uint32_t rasterOperation);

// Fills the interior with the selected brush and outlines it with the selected pen.
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Each returns the previous value.
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
// Draws `text` (length −1: up to the terminator) into `rect` with the selected font and
// colours, clipped to `rect` unless DT_NOCLIP. A line feed breaks the line; DT_WORDBREAK
// also wraps at spaces (a word wider than the rectangle is broken between characters).
// DT_VCENTER and DT_BOTTOM apply only with DT_SINGLELINE, as on the device. DT_CALCRECT
// measures: it sets rect's right and bottom and draws nothing. '&' is drawn as it is (no
// prefix underlining). Returns the text's height.
int DrawTextW(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format);

}  // namespace pulsewell::platform
