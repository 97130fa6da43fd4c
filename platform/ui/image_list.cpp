// Image lists cut from strip bitmaps.
#include "platform/ui/image_list.h"

#include <algorithm>

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

struct ImageList {
  int width = 0;
  int height = 0;
  COLORREF maskColour = CLR_NONE;
  std::vector<SDL_Surface*> images;
};

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* list = new ImageList;
  list->width = width;
  list->height = height;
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
  const int count = strip->surface->w / list->width;
  for (int i = 0; i < count; ++i) {
    SDL_Surface* image = CreateSurface(list->width, list->height);
    if (image == nullptr) return -1;
    SDL_Rect source{i * list->width, 0, list->width, std::min(list->height, strip->surface->h)};
    SDL_BlitSurface(strip->surface, &source, image, nullptr);
    list->images.push_back(image);
  }
  return count > 0 ? first : -1;
}

HIMAGELIST ImageList_LoadImage(HINSTANCE instance, ResourceName name, int width, int,
                               COLORREF maskColour, UINT type, UINT) {
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP strip = LoadBitmap(instance, name);
  if (strip == nullptr) return nullptr;
  HIMAGELIST list = ImageList_Create(width, strip->surface->h, ILC_COLOR, 0, 0);
  if (list != nullptr) {
    list->maskColour = maskColour;
    if (ImageList_Add(list, strip, nullptr) < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  DeleteObject(strip);
  return list;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  return list != nullptr ? static_cast<int>(list->images.size()) : 0;
}

bool ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  if (list == nullptr || width == nullptr || height == nullptr) return false;
  *width = list->width;
  *height = list->height;
  return true;
}

bool ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  if (list == nullptr || dc == nullptr || dc->target == nullptr || index < 0 ||
      index >= static_cast<int>(list->images.size())) {
    return false;
  }
  SDL_Surface* image = list->images[static_cast<size_t>(index)];
  const bool keyed = (style & ILD_TRANSPARENT) != 0 && list->maskColour != CLR_NONE &&
                     list->maskColour != CLR_DEFAULT;
  SDL_SetColorKey(image, keyed ? SDL_TRUE : SDL_FALSE,
                  keyed ? MapColour(image, list->maskColour) : 0);
  SDL_SetClipRect(dc->target, &dc->clip);
  SDL_Rect at{x + dc->origin.x, y + dc->origin.y, image->w, image->h};
  SDL_BlitSurface(image, nullptr, dc->target, &at);
  SDL_SetClipRect(dc->target, nullptr);
  return true;
}

}  // namespace pulsewell::platform
