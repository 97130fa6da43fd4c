/*
 * Registers the program's resources under the given instance: title and class name, pictures, two
 * key tables, the high-resolution marker and the dialog templates. Pictures pass through
 * RegisterImage, which stores the base version under its id and then the larger ones under the
 * same id with a scale number. The key tables pair virtual keys with command ids from the main
 * window's header, so a key and a button can share one command. Code that loads a resource must
 * use the same id as here.
 */
#include "app/resources.h"

#include <cstdint>
#include <initializer_list>

#include "app/art_data.h"
#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "platform/ui/resource.h"

namespace pulsewell {

namespace {

using platform::MAKEINTRESOURCE;

constexpr uint16_t kHiResAware = 1;

// Virtual keys with Control, as the device's accelerator resources spell them.
constexpr platform::ACCEL kAccelerators[] = {
    {platform::FVIRTKEY | platform::FNOINVERT | platform::FCONTROL, 'A', CmdAbout},
    {platform::FVIRTKEY | platform::FNOINVERT | platform::FCONTROL, 'Q', CmdQuit},
};

// Keys a desktop user expects, as the buttons do; kept apart so the device's table stays as it
// was. "+" is Shift with the "=" key on many layouts and a key of its own on others.
constexpr platform::ACCEL kDesktopKeys[] = {
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_SPACE, CmdPlayPause},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_OEM_PLUS, CmdVolumeUp},
    {platform::FVIRTKEY | platform::FNOINVERT | platform::FSHIFT, platform::VK_OEM_PLUS,
     CmdVolumeUp},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_ADD, CmdVolumeUp},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_OEM_MINUS, CmdVolumeDown},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_SUBTRACT, CmdVolumeDown},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_F4, CmdOpenPresetList},
    {platform::FVIRTKEY | platform::FNOINVERT | platform::FALT, platform::VK_DOWN,
     CmdOpenPresetList},
    {platform::FVIRTKEY | platform::FNOINVERT, 'T', CmdSleepTimer},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_LEFT, CmdSeekBack},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_RIGHT, CmdSeekForward},
    {platform::FVIRTKEY | platform::FNOINVERT, platform::VK_HOME, CmdSeekStart},
};

// An image and its versions drawn at 2x, 3x and 4x.
void RegisterImage(platform::HINSTANCE instance, platform::ResourceName type, unsigned id,
                   const ArtFile& art, std::initializer_list<const ArtFile*> scaled) {
  platform::RegisterResource(instance, type, MAKEINTRESOURCE(static_cast<uint16_t>(id)), art.bytes,
                             art.size);
  // The scale comes from the place in the list, not from the picture: the first entry is 2x, the
  // next 3x, then 4x. Lists must therefore start at 2x and have no gaps; leaving out the 3x
  // picture would register the 4x one as 3x.
  int scale = 2;
  for (const ArtFile* version : scaled) {
    platform::RegisterScaledImage(instance, type, MAKEINTRESOURCE(static_cast<uint16_t>(id)),
                                  scale++, version->bytes, version->size);
  }
}

// Fixes the type to RT_BITMAP for the skin and the button strips. The icon needs another type and
// calls RegisterImage directly.
void RegisterBitmap(platform::HINSTANCE instance, unsigned id, const ArtFile& art,
                    std::initializer_list<const ArtFile*> scaled) {
  RegisterImage(instance, platform::RT_BITMAP, id, art, scaled);
}

}  // namespace

void RegisterResources(platform::HINSTANCE instance) {
  platform::RegisterString(instance, kIdsTitle, L"Pulsewell");
  platform::RegisterString(instance, kIdsClassName, L"PULSEWELL");
  // The braces hold pointers to the art records, in rising scale as RegisterImage expects.
  RegisterImage(instance, platform::RT_GROUP_ICON, kIdiIcon, kArtIcon,
                {&kArtIcon2x, &kArtIcon3x, &kArtIcon4x});
  RegisterBitmap(instance, kIdbSkin, kArtSkin, {&kArtSkin2x, &kArtSkin3x, &kArtSkin4x});
  RegisterBitmap(instance, kIdbPlayStrip, kArtPlayStrip,
                 {&kArtPlayStrip2x, &kArtPlayStrip3x, &kArtPlayStrip4x});
  RegisterBitmap(instance, kIdbTransportStrip, kArtTransportStrip,
                 {&kArtTransportStrip2x, &kArtTransportStrip3x, &kArtTransportStrip4x});
  RegisterBitmap(instance, kIdbHelpStrip, kArtHelpStrip,
                 {&kArtHelpStrip2x, &kArtHelpStrip3x, &kArtHelpStrip4x});
  // The count is worked out from the array, here 2 entries, so a new key needs only a new row.
  // This holds while the table is a true array; through a pointer the division would give a wrong
  // count.
  platform::RegisterAccelerators(instance, kIdrAccelerators, kAccelerators,
                                 static_cast<int>(sizeof kAccelerators / sizeof kAccelerators[0]));
  // A second table of 12 entries under its own id, so a window has to load both for the two sets
  // of keys to work.
  platform::RegisterAccelerators(instance, kIdrDesktopKeys, kDesktopKeys,
                                 static_cast<int>(sizeof kDesktopKeys / sizeof kDesktopKeys[0]));
  // The marker is keyed by two strings instead of a numeric id, and its size is that of the 16-bit
  // value, 2 bytes. Changing the constant's type would change the registered data.
  platform::RegisterResource(instance, kHiResAwareType, kHiResAwareName, &kHiResAware,
                             sizeof kHiResAware);
  RegisterDialogTemplates(instance);
}

}  // namespace pulsewell
