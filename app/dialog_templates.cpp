/*
 * Builds the about box's two layouts and the help page as template structures, encodes them to
 * bytes and registers those under their resource ids. Both about layouts come from one builder fed
 * with a small set of positions, so they hold the same controls under the same ids and differ only
 * in width, style and text placement. That match lets a layout pass move an open dialog's controls
 * from one arrangement to the other.
 */
#include "app/dialog_templates.h"

#include "app/resource_ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace pulsewell {
namespace {

using platform::DialogTemplate;
using platform::DialogTemplateItem;
using platform::DialogTemplateName;
using platform::WriteDialogTemplate;

// The about box's procedure looks the icon up by this same number to release it, so the two
// constants must change together.
constexpr uint16_t kIdAboutIcon = 201;
constexpr uint16_t kIdAboutVersion = 202;
constexpr uint16_t kIdAboutNotice = 203;

DialogTemplateItem StaticItem(uint16_t id, uint32_t style, int16_t x, int16_t y, int16_t cx,
                              int16_t cy, DialogTemplateName title) {
  DialogTemplateItem item;
  item.style = style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.id = id;
  // The class is given by ordinal because a layout pass leaves an item with a class name alone,
  // without refreshing its text or icon.
  item.className = DialogTemplateName::Ordinal(platform::kStaticClassOrdinal);
  item.title = std::move(title);
  return item;
}

// What differs between the two about layouts, in dialog units; the icon's place, the height and
// the notice's width are fixed in AboutTemplate.
struct AboutPlacement {
  int16_t width;
  uint32_t style;
  int16_t versionX, versionY, versionCx;
  int16_t noticeX, noticeY;
};

DialogTemplate AboutTemplate(const AboutPlacement& at) {
  using namespace pulsewell::platform;
  DialogTemplate dialog;
  dialog.style = at.style;
  dialog.exStyle = WS_EX_CAPTIONOKBTN;
  dialog.cx = at.width;
  dialog.cy = 129;
  dialog.caption = DialogTemplateName::String(u"About Pulsewell");
  dialog.pointSize = 8;
  dialog.faceName = DialogTemplateName::String(u"MS Shell Dlg");
  constexpr uint32_t kText = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
  // The icon covers x 12 to 33 and y 12 to 32. Portrait text starts below it at y 36, landscape
  // text beside it at x 48, so neither overlaps it.
  dialog.items = {
      StaticItem(kIdAboutIcon, WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE, 12, 12, 21, 20,
                 DialogTemplateName::Ordinal(kIdiIcon)),
      StaticItem(kIdAboutVersion, kText | SS_NOPREFIX, at.versionX, at.versionY, at.versionCx, 8,
                 DialogTemplateName::String(u"Pulsewell Version " PULSEWELL_SHORT_VERSION)),
      StaticItem(kIdAboutNotice, kText, at.noticeX, at.noticeY, 66, 8,
                 DialogTemplateName::String(u"\u00A9 2026 Pulsewell")),
  };
  return dialog;
}

}  // namespace

DialogTemplate AboutPortraitTemplate() {
  using namespace pulsewell::platform;
  return AboutTemplate({.width = 156,
                        .style = WS_POPUP | WS_CAPTION | DS_SHELLFONT,
                        .versionX = 12,
                        .versionY = 36,
                        .versionCx = 70,
                        .noticeX = 12,
                        .noticeY = 48});
}

DialogTemplate AboutLandscapeTemplate() {
  using namespace pulsewell::platform;
  return AboutTemplate({.width = 210,
                        .style = WS_POPUP | WS_CAPTION | DS_SETFONT,
                        .versionX = 48,
                        .versionY = 12,
                        // As wide as in portrait: at 66 units the version line's last word
                        // wraps away in this system's dialog font.
                        .versionCx = 70,
                        .noticeX = 48,
                        .noticeY = 24});
}

// Only the frame, caption and font are described; with no items, the template itself creates no
// controls.
DialogTemplate HelpTemplate() {
  using namespace pulsewell::platform;
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VSCROLL | DS_SHELLFONT;
  dialog.cx = 163;
  dialog.cy = 158;
  dialog.caption = DialogTemplateName::String(u"Pulsewell Help");
  dialog.pointSize = 8;
  dialog.faceName = DialogTemplateName::String(u"MS Shell Dlg");
  return dialog;
}

void RegisterDialogTemplates(platform::HINSTANCE instance) {
  // The registry keeps pointers to the bytes, so they live as long as the program.
  static const std::vector<uint8_t> kPortrait = WriteDialogTemplate(AboutPortraitTemplate());
  static const std::vector<uint8_t> kLandscape = WriteDialogTemplate(AboutLandscapeTemplate());
  static const std::vector<uint8_t> kHelp = WriteDialogTemplate(HelpTemplate());
  // This table is local, but its entries refer to the static vectors, so the pointers registered
  // below stay valid after it is gone.
  const struct {
    unsigned id;
    const std::vector<uint8_t>& bytes;
  } templates[] = {
      {kIddAboutPortrait, kPortrait}, {kIddAboutLandscape, kLandscape}, {kIddHelp, kHelp}};
  for (const auto& t : templates) {
    platform::RegisterResource(instance, platform::RT_DIALOG,
                               platform::MAKEINTRESOURCE(static_cast<uint16_t>(t.id)),
                               t.bytes.data(), t.bytes.size());
  }
}

}  // namespace pulsewell
