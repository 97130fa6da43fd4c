// Image lists: equally sized images cut from a horizontal strip bitmap, drawn by index.
//
// Threads: user-interface thread only.
#pragma once

#include "platform/message/types.h"
#include "platform/ui/resource.h"

namespace pulsewell::platform {

inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
bool ImageList_Destroy(HIMAGELIST list);
// Appends the strip's images (its width divided by the list's image width; a remainder is
// dropped); the mask is ignored. Returns the index of the first new image, −1 on failure.
// The bitmap is copied; the caller keeps it.
int ImageList_Add(HIMAGELIST list, HBITMAP strip, HBITMAP mask);
// Loads a bitmap resource and cuts it into images of `width` × the bitmap's height. With a
// mask colour other than CLR_NONE, pixels of that colour are transparent when drawn with
// ILD_TRANSPARENT. Null when the bitmap is absent. `type` must be IMAGE_BITMAP.
HIMAGELIST ImageList_LoadImage(HINSTANCE instance, ResourceName name, int width, int grow,
                               COLORREF maskColour, UINT type, UINT flags);
// False for a bad index.
bool ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

}  // namespace pulsewell::platform
