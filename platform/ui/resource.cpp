// The resource registry and its loaders: raw resources, strings, bitmaps, icons and
// accelerator tables.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>

#include "base/byte_order.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

// Keeps one process-wide registry of resources and turns its entries into bitmaps, icons, strings
// and accelerator tables. Raw resources and images are stored as pointers to the caller's bytes,
// while strings and accelerators are copied. An image load finds the plain entry, lets
// ChooseVersion pick the best registered scale, decodes it and resamples it to the drawing scale.
// Find and ChooseVersion each take the registry's non-recursive lock, so they must not be called
// with it held. Entries are never removed, which keeps the handles that point into the registry
// valid.
struct Module {};

// A view of bytes owned by whoever registered them; copying an entry copies only the pointer and
// size.
struct ResourceEntry {
  const void* bytes = nullptr;
  size_t size = 0;
};

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

namespace {

// A type or name as a registry key: ordinals and upper-cased names never collide.
std::wstring KeyOf(ResourceName name) {
  // Ordinal 5 becomes "#5" and the name "logo" becomes "$LOGO", so names match whatever their
  // case, and even a name spelled "#5" stays apart as "$#5".
  if (name.IsOrdinal()) return L"#" + std::to_wstring(name.ordinal);
  std::wstring key = L"$";
  for (const wchar_t* c = name.text; *c != 0; ++c) {
    key.push_back(static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*c))));
  }
  return key;
}

// `lock` guards all four maps. Everything that reads or changes them takes it first.
struct Resources {
  std::mutex lock;
  std::map<std::pair<std::wstring, std::wstring>, std::unique_ptr<ResourceEntry>> entries;
  // Bitmaps and icons drawn at larger scales, by type, name and scale.
  std::map<std::tuple<std::wstring, std::wstring, int>, ResourceEntry> scaledImages;
  std::map<UINT, std::wstring> strings;
  std::map<UINT, std::unique_ptr<AcceleratorTable>> accelerators;
};

Resources& TheResources() {
  // Built on first use, so registration works even from another file's static initialiser.
  static Resources resources;
  return resources;
}

Module& TheModule() {
  static Module module;
  return module;
}

// Returns a new ARGB8888 surface that the caller must free, or null. `bitsPerPixel` is written
// only once SDL has read the image.
SDL_Surface* DecodeBmp(const void* bytes, size_t size, int* bitsPerPixel) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the depth field at
  // offset 28 is within bounds.
  if (size < 54) return nullptr;
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (data[0] != 'B' || data[1] != 'M') return nullptr;
  SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  // The final 1 makes SDL close the stream, whether or not the load succeeds.
  SDL_Surface* loaded = stream != nullptr ? SDL_LoadBMP_RW(stream, 1) : nullptr;
  if (loaded == nullptr) return nullptr;
  if (bitsPerPixel != nullptr) *bitsPerPixel = ReadLe16(data + 28);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  return converted;
}

// The largest DIB image of an ICO file, with its AND mask applied as transparency.
SDL_Surface* DecodeIco(const uint8_t* data, size_t size) {
  // An ICO file starts with a zero word, type 1 and the image count, followed by 16 bytes for each
  // image.
  if (size < 6 || ReadLe16(data) != 0 || ReadLe16(data + 2) != 1) return nullptr;
  const int count = ReadLe16(data + 4);
  if (count == 0 || size < 6 + size_t(count) * 16) return nullptr;
  int best = -1;
  int bestWidth = 0;
  for (int i = 0; i < count; ++i) {
    // The directory stores width in one byte, where 0 stands for 256. Among equal widths the first
    // entry wins.
    const int width = data[6 + i * 16] == 0 ? 256 : data[6 + i * 16];
    if (width > bestWidth) {
      bestWidth = width;
      best = i;
    }
  }
  const uint8_t* entry = data + 6 + best * 16;
  const uint32_t length = ReadLe32(entry + 8);
  const uint32_t offset = ReadLe32(entry + 12);
  // Testing `offset` first keeps `size - offset` from wrapping; comparing `offset + length` with
  // the size could overflow in 32 bits.
  if (offset > size || length > size - offset || length < 40) return nullptr;
  const uint8_t* dib = data + offset;
  const uint32_t headerSize = ReadLe32(dib);
  const auto width = static_cast<int32_t>(ReadLe32(dib + 4));
  // The stored height covers the colour rows and the mask rows together, so a 32-pixel icon says
  // 64.
  const int32_t height = static_cast<int32_t>(ReadLe32(dib + 8)) / 2;
  const int bits = ReadLe16(dib + 14);
  if (headerSize < 40 || headerSize > length || width <= 0 || height <= 0 || width > 1024 ||
      height > 1024 || (bits != 8 && bits != 24 && bits != 32 && bits != 4 && bits != 1)) {
    return nullptr;
  }
  uint32_t colours = ReadLe32(dib + 32);
  // A colour count of 0 means the full palette: 256 entries at 8 bits, 1024 bytes.
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const size_t paletteBytes = bits <= 8 ? size_t(colours) * 4 : 0;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits need 30 bytes and take 32. The mask below
  // follows the same rule at 1 bit per pixel.
  const size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
  const size_t maskRow = ((size_t(width) + 31) / 32) * 4;
  const size_t pixelBytes = rowBytes * size_t(height);
  if (headerSize + paletteBytes + pixelBytes > length) return nullptr;
  // An image whose mask is cut short is still used, just without the mask.
  const bool hasMask = headerSize + paletteBytes + pixelBytes + maskRow * size_t(height) <= length;
  // Rebuild a BMP file of the colour image for SDL to decode.
  std::vector<uint8_t> bmp(14 + headerSize + paletteBytes + pixelBytes);
  bmp[0] = 'B';
  bmp[1] = 'M';
  WriteLe32(bmp.data() + 2, static_cast<uint32_t>(bmp.size()));
  WriteLe32(bmp.data() + 10, static_cast<uint32_t>(14 + headerSize + paletteBytes));
  std::memcpy(bmp.data() + 14, dib, headerSize + paletteBytes + pixelBytes);
  // Replaces the doubled height copied from the icon; otherwise SDL would look for twice as many
  // rows as the rebuilt file holds.
  WriteLe32(bmp.data() + 14 + 8, static_cast<uint32_t>(height));
  SDL_Surface* image = DecodeBmp(bmp.data(), bmp.size(), nullptr);
  if (image == nullptr || !hasMask) return image;
  const uint8_t* mask = dib + headerSize + paletteBytes + pixelBytes;
  SDL_LockSurface(image);
  for (int y = 0; y < height; ++y) {
    // Mask rows are stored bottom-up and surface rows top-down: with height 32, row 0 reads mask
    // row 31.
    const uint8_t* maskLine = mask + size_t(height - 1 - y) * maskRow;
    auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(image->pixels) + y * image->pitch);
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit, so x = 10 tests bit 5 of byte 1. A set bit clears
      // the alpha byte and keeps the colour.
      if ((maskLine[x / 8] >> (7 - x % 8)) & 1) row[x] &= 0x00FFFFFF;
    }
  }
  SDL_UnlockSurface(image);
  return image;
}

// Takes ownership of `image`: it is either returned unchanged or freed, so the caller must go on
// with the result alone, which may be null.
SDL_Surface* ScaleTo(SDL_Surface* image, int width, int height) {
  if (image->w == width && image->h == height) return image;
  SDL_Surface* scaled = ResampleSmooth(image, nullptr, width, height);
  SDL_FreeSurface(image);
  return scaled;
}

// The version of a bitmap or icon closest to `scale`: that scale itself, else the nearest
// larger one (scaling down keeps detail), else the largest smaller one; 1 is the plain
// resource.
struct ImageVersion {
  ResourceEntry bytes;
  int scale = 0;
};
ImageVersion ChooseVersion(ResourceName type, ResourceName name, const ResourceEntry& plain,
                           int scale) {
  ImageVersion best{plain, 1};
  if (scale == 1) return best;
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  for (const auto& [key, entry] : resources.scaledImages) {
    if (std::get<0>(key) != KeyOf(type) || std::get<1>(key) != KeyOf(name)) continue;
    const int candidate = std::get<2>(key);
    // While the best is too small, anything larger improves it; once it is large enough, only a
    // smaller one that still reaches `scale` does. For scale 3 with versions 2, 4 and 6, the
    // choice moves from 1 to 2 to 4 and stays there.
    const bool better =
        best.scale < scale ? candidate > best.scale : candidate >= scale && candidate < best.scale;
    if (better) best = ImageVersion{entry, candidate};
  }
  return best;
}

// The bitmap at `scale`: its version for that scale, or the closest one resampled smoothly.
SDL_Surface* DecodeBitmapAt(ResourceName name, const ResourceEntry& plain, int scale) {
  ImageVersion version = ChooseVersion(RT_BITMAP, name, plain, scale);
  SDL_Surface* image = DecodeBmp(version.bytes.bytes, version.bytes.size, nullptr);
  if (version.scale != 1 &&
      (image == nullptr || image->w % version.scale != 0 || image->h % version.scale != 0)) {
    SDL_FreeSurface(image);  // unreadable, or not a whole version of the bitmap: the plain one
    version = ImageVersion{plain, 1};
    image = DecodeBmp(plain.bytes, plain.size, nullptr);
  }
  if (image == nullptr || version.scale == scale) return image;
  // The check above makes the division exact: a 4× version 400 pixels wide stands for 100 logical
  // pixels and becomes 300 at scale 3.
  return ScaleTo(image, image->w / version.scale * scale, image->h / version.scale * scale);
}

// Takes the name before the type, while the key holds the type first. Both have the same C++ type,
// so swapped arguments would compile and simply find nothing.
const ResourceEntry* Find(ResourceName name, ResourceName type) {
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto found = resources.entries.find({KeyOf(type), KeyOf(name)});
  return found != resources.entries.end() ? found->second.get() : nullptr;
}

// `width` and `height` are logical; 0 keeps the image's own size.
// ICO file bytes or plain BMP file bytes.
SDL_Surface* DecodeIconBytes(const ResourceEntry& entry) {
  const auto* data = static_cast<const uint8_t*>(entry.bytes);
  // The signature decides the format; an ICO file starts with two zero bytes, so the two cannot be
  // confused.
  return entry.size >= 2 && data[0] == 'B' && data[1] == 'M'
             ? DecodeBmp(entry.bytes, entry.size, nullptr)
             : DecodeIco(data, entry.size);
}

HICON LoadIconSized(HINSTANCE instance, ResourceName name, int width, int height) {
  if (instance == nullptr) return nullptr;
  const int scale = DrawingScale();
  SDL_Surface* image = nullptr;
  int versionScale = 1;
  // RT_ICON is tried when the group icon is absent or cannot be decoded.
  for (ResourceName type : {RT_GROUP_ICON, RT_ICON}) {
    const ResourceEntry* entry = Find(name, type);
    if (entry == nullptr) continue;
    const ImageVersion version = ChooseVersion(type, name, *entry, scale);
    image = DecodeIconBytes(version.bytes);
    versionScale = version.scale;
    if (image == nullptr && version.scale != 1) {
      image = DecodeIconBytes(*entry);  // an unreadable version: the plain icon
      versionScale = 1;
    }
    if (image != nullptr) break;
  }
  if (image == nullptr) return nullptr;
  // A requested width of 32 at scale 2 gives 64 pixels. With width 0, a 3× version 96 pixels wide
  // counts as 32 logical pixels and also gives 64.
  image = ScaleTo(image, (width > 0 ? width : image->w / versionScale) * scale,
                  (height > 0 ? height : image->h / versionScale) * scale);
  if (image == nullptr) return nullptr;
  SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
  // The icon owns the surface until DestroyIcon; the scale is kept so that GetIconSize can return
  // logical sizes.
  return new Icon{image, scale};
}

}  // namespace

// The name is ignored: every call returns the same non-null handle, which the other calls check
// only against null.
HINSTANCE GetModuleHandle(LPCWSTR) {
  return &TheModule();
}

bool RegisterResource(HINSTANCE instance, ResourceName type, ResourceName name, const void* bytes,
                      size_t size) {
  if (instance == nullptr || bytes == nullptr || size == 0) return false;
  if ((!type.IsOrdinal() && type.text == nullptr) || (!name.IsOrdinal() && name.text == nullptr)) {
    return false;
  }
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto& slot = resources.entries[{KeyOf(type), KeyOf(name)}];
  if (slot == nullptr) slot = std::make_unique<ResourceEntry>();
  // The existing entry is rewritten in place, so an HRSRC found earlier now describes the new
  // bytes.
  slot->bytes = bytes;
  slot->size = size;
  return true;
}

bool RegisterScaledImage(HINSTANCE instance, ResourceName type, ResourceName name, int scale,
                         const void* bytes, size_t size) {
  // Scale 1 is refused because it belongs to RegisterResource. A scaled version alone is not
  // loadable: the loaders look for the plain entry first.
  if (instance == nullptr || bytes == nullptr || size == 0 || scale < 2) return false;
  if ((!type.IsOrdinal() && type.text == nullptr) || (!name.IsOrdinal() && name.text == nullptr)) {
    return false;
  }
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  resources.scaledImages[{KeyOf(type), KeyOf(name), scale}] = ResourceEntry{bytes, size};
  return true;
}

bool RegisterString(HINSTANCE instance, UINT id, const wchar_t* text) {
  if (instance == nullptr || text == nullptr) return false;
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  resources.strings[id] = text;
  return true;
}

bool RegisterAccelerators(HINSTANCE instance, UINT id, const ACCEL* entries, int count) {
  if (instance == nullptr || entries == nullptr || count <= 0) return false;
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto& table = resources.accelerators[id];
  if (table == nullptr) table = std::make_unique<AcceleratorTable>();
  // The table keeps its address, so an HACCEL loaded earlier sees the new entries.
  table->entries.assign(entries, entries + count);
  return true;
}

HRSRC FindResource(HINSTANCE instance, ResourceName name, ResourceName type) {
  if (instance == nullptr) return nullptr;
  return const_cast<ResourceEntry*>(Find(name, type));
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
  // Hands out the registered pointer itself, so there is no copy to release.
  return instance != nullptr && resource != nullptr ? resource->bytes : nullptr;
}

const void* LockResource(HGLOBAL data) {
  return data;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
  return instance != nullptr && resource != nullptr ? static_cast<DWORD>(resource->size) : 0;
}

// The registered size of a template that starts at `bytes`, 0 when it is not a resource.
size_t RegisteredSizeOf(const void* bytes) {
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  for (const auto& [key, entry] : resources.entries) {
    // Only the exact start address matches; a pointer into the middle of a resource gives 0.
    if (entry->bytes == bytes) return entry->size;
  }
  return 0;
}

int LoadString(HINSTANCE instance, UINT id, wchar_t* buffer, int bufferMax) {
  if (buffer == nullptr || bufferMax <= 0) return 0;
  // Set before any lookup, so a missing string or null instance leaves an empty string behind.
  buffer[0] = 0;
  if (instance == nullptr) return 0;
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto found = resources.strings.find(id);
  if (found == resources.strings.end()) return 0;
  // One place is kept for the terminator: "Hello" with bufferMax 4 gives "Hel" and returns 3.
  const size_t count = std::min(found->second.size(), static_cast<size_t>(bufferMax - 1));
  std::copy_n(found->second.begin(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

HBITMAP LoadBitmap(HINSTANCE instance, ResourceName name) {
  if (instance == nullptr) return nullptr;
  const ResourceEntry* entry = Find(name, RT_BITMAP);
  // The size check comes first because the depth is read straight from the header at offset 28,
  // before anything is decoded.
  if (entry == nullptr || entry->size < 54) return nullptr;
  // The plain resource's depth is the bitmap's depth at every scale.
  const int bits = ReadLe16(static_cast<const uint8_t*>(entry->bytes) + 28);
  const int scale = DrawingScale();
  SDL_Surface* image = DecodeBitmapAt(name, *entry, scale);
  if (image == nullptr) return nullptr;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(image, kPixelFormat, 0);
  SDL_FreeSurface(image);
  return NewBitmapObject(converted, bits, scale);
}

HICON LoadIcon(HINSTANCE instance, ResourceName name) {
  return LoadIconSized(instance, name, kIconSize, kIconSize);
}

bool DestroyIcon(HICON icon) {
  if (icon == nullptr) return false;
  SDL_FreeSurface(icon->surface);
  delete icon;
  return true;
}

bool GetIconSize(HICON icon, SIZE* size) {
  if (icon == nullptr || size == nullptr) return false;
  *size = SIZE{icon->surface->w / icon->scale, icon->surface->h / icon->scale};
  return true;
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) {
  if (dc == nullptr || icon == nullptr || dc->target == nullptr) return false;
  SIZE size{0, 0};
  GetIconSize(icon, &size);
  // Placed in logical units, offset by the DC's origin; ScaledRect then turns the rectangle into
  // target pixels.
  const RECT placed{x + dc->origin.x, y + dc->origin.y, x + dc->origin.x + size.cx,
                    y + dc->origin.y + size.cy};
  CopyPixels(icon->surface, SDL_Rect{0, 0, icon->surface->w, icon->surface->h}, dc->target,
             ScaledRect(placed, dc->scale), dc->clip, true);
  return true;
}

HACCEL LoadAccelerators(HINSTANCE instance, ResourceName name) {
  // Tables are registered by number only, so a text name finds nothing. The returned table still
  // belongs to the registry.
  if (instance == nullptr || !name.IsOrdinal()) return nullptr;
  Resources& resources = TheResources();
  std::lock_guard guard(resources.lock);
  auto found = resources.accelerators.find(name.ordinal);
  return found != resources.accelerators.end() ? found->second.get() : nullptr;
}

bool TranslateAccelerator(HWND window, HACCEL table, const MSG* message) {
  if (table == nullptr || message == nullptr || message->message != WM_KEYDOWN) return false;
  if (!IsWindow(window)) return false;
  // As held at the key press, not as held now.
  const bool control = (message->lParam & kKeyControlHeld) != 0;
  const bool shift = (message->lParam & kKeyShiftHeld) != 0;
  const bool alt = (message->lParam & kKeyAltHeld) != 0;
  for (const ACCEL& entry : table->entries) {
    if ((entry.fVirt & FVIRTKEY) == 0 || entry.key != message->wParam) continue;
    // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
    if (((entry.fVirt & FCONTROL) != 0) != control || ((entry.fVirt & FSHIFT) != 0) != shift ||
        ((entry.fVirt & FALT) != 0) != alt) {
      continue;
    }
    // The command is handled before this call returns, and the first matching entry wins.
    SendMessage(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return true;
  }
  return false;
}

}  // namespace pulsewell::platform
