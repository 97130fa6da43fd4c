#include "app/resources.h"

#include <cstdint>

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

void RegisterBitmap(platform::HINSTANCE instance, unsigned id, const ArtFile& art) {
  platform::RegisterResource(instance, platform::RT_BITMAP, MAKEINTRESOURCE(id), art.bytes,
                             art.size);
}

}  // namespace

void RegisterResources(platform::HINSTANCE instance) {
  platform::RegisterString(instance, kIdsTitle, L"Pulsewell");
  platform::RegisterString(instance, kIdsClassName, L"PULSEWELL");
  platform::RegisterResource(instance, platform::RT_GROUP_ICON, MAKEINTRESOURCE(kIdiIcon),
                             kArtIcon.bytes, kArtIcon.size);
  RegisterBitmap(instance, kIdbSkin, kArtSkin);
  RegisterBitmap(instance, kIdbPlayStrip, kArtPlayStrip);
  RegisterBitmap(instance, kIdbTransportStrip, kArtTransportStrip);
  RegisterBitmap(instance, kIdbHelpStrip, kArtHelpStrip);
  platform::RegisterAccelerators(instance, kIdrAccelerators, kAccelerators,
                                 static_cast<int>(sizeof kAccelerators / sizeof kAccelerators[0]));
  platform::RegisterResource(instance, kHiResAwareType, kHiResAwareName, &kHiResAware,
                             sizeof kHiResAware);
  RegisterDialogTemplates(instance);
}

}  // namespace pulsewell
