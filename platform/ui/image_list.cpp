// Image lists cut from strip bitmaps.
#include "platform/ui/image_list.h"

#include <algorithm>

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

// Holds equally sized images as separate SDL surfaces, each owned by the list and sized in logical
// pixels times the list's scale. ImageList_Add cuts them out of a strip bitmap and resamples when
// the strip has another scale; ImageList_Draw copies one to a context through the same CopyPixels
// path. The mask colour is applied as a colour key at drawing time, so the stored pixels keep it.
struct ImageList {
  int width = 0;  // logical
  int height = 0;
  int scale = 1;  // the images' pixels per logical pixel
  COLORREF maskColour = CLR_NONE;
  std::vector<SDL_Surface*> images;
};

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* list = new ImageList;
  list->width = width;
  list->height = height;
  list->scale = DrawingScale();
  return list;
}

bool ImageList_Destroy(HIMAGELIST list) {
  if (list == nullptr) return false;
  for (SDL_Surface* image : list->images) SDL_FreeSurface(image);
  delete list;
  return true;
}

int ImageList_Add(HIMAGELIST list, HBITMAP strip, HBITMAP) {
  if (list == nullptr || strip == nullptr || strip->kind != GdiObject::Kind::Bitmap) return -1;
  const int first = static_cast<int>(list->images.size());
  const SIZE stripSize = LogicalSizeOf(strip);
  // A strip 100 wide with images 16 wide gives 6 images and drops the last 4 columns.
  const int count = stripSize.cx / list->width;
  // A shorter strip fills only the top rows, and the rest of each image stays black; a taller one
  // is cut off.
  const int rows = std::min(list->height, stripSize.cy);
  for (int i = 0; i < count; ++i) {
    SDL_Surface* image = CreateSurface(list->width * list->scale, list->height * list->scale);
    if (image == nullptr) return -1;
    const SDL_Rect source =
        ScaledRect(RECT{i * list->width, 0, (i + 1) * list->width, rows}, strip->scale);
    const SDL_Rect target = ScaledRect(RECT{0, 0, list->width, rows}, list->scale);
    CopyPixels(strip->surface, source, image, target, SDL_Rect{0, 0, image->w, image->h}, true);
    list->images.push_back(image);
  }
  return count > 0 ? first : -1;
}

HIMAGELIST ImageList_LoadImage(HINSTANCE instance, ResourceName name, int width, int,
                               COLORREF maskColour, UINT type, UINT) {
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP strip = LoadBitmap(instance, name);
  if (strip == nullptr) return nullptr;
  HIMAGELIST list = ImageList_Create(width, LogicalSizeOf(strip).cy, ILC_COLOR, 0, 0);
  if (list != nullptr) {
    list->maskColour = maskColour;
    if (ImageList_Add(list, strip, nullptr) < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  // The images are copies, so the strip is deleted whether or not the list was made.
  DeleteObject(strip);
  return list;
}

bool ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  if (list == nullptr || dc == nullptr || dc->target == nullptr || index < 0 ||
      index >= static_cast<int>(list->images.size())) {
    return false;
  }
  SDL_Surface* image = list->images[static_cast<size_t>(index)];
  const bool keyed = (style & ILD_TRANSPARENT) != 0 && list->maskColour != CLR_NONE &&
                     list->maskColour != CLR_DEFAULT;
  // Set on every draw because the key stays on the surface, and an earlier transparent draw would
  // otherwise affect a normal one.
  SDL_SetColorKey(image, keyed ? SDL_TRUE : SDL_FALSE,
                  keyed ? MapColour(image, list->maskColour) : 0);
  const RECT placed{x + dc->origin.x, y + dc->origin.y, x + dc->origin.x + list->width,
                    y + dc->origin.y + list->height};
  CopyPixels(image, SDL_Rect{0, 0, image->w, image->h}, dc->target, ScaledRect(placed, dc->scale),
             dc->clip, true);
  return true;
}

}  // namespace pulsewell::platform
