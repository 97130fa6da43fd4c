/*
 * Rearranges the controls of an existing dialog from a template. The resource bytes are decoded,
 * each item is matched to a live control by its id, its rectangle is turned from dialog units into
 * pixels and queued as a deferred move, and its text, image or selection is refreshed. Controls
 * are neither created nor removed. Queued moves take effect when the batch ends, whereas the
 * refreshes happen at once inside the loop. An image handed to a control stays with it until a
 * later pass replaces it or the dialog's owner takes it back.
 */
#include "app/dialog_layout.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace pulsewell {
namespace {

using platform::DialogTemplate;
using platform::DialogTemplateItem;
using platform::DialogTemplateName;

// Loads image `ordinal` of `type` and hands it to the control; the control's previous image
// is released. A failed load leaves the old image in place.
void ReplaceImage(platform::HINSTANCE instance, platform::HWND control, platform::UINT type,
                  uint16_t ordinal) {
  using namespace pulsewell::platform;
  // Asked for before the new image goes in, because afterwards the control would report the new
  // one.
  void* const old = reinterpret_cast<void*>(SendMessage(control, STM_GETIMAGE, type, 0));
  void* const fresh = type == IMAGE_ICON
                          ? static_cast<void*>(LoadIcon(instance, MAKEINTRESOURCE(ordinal)))
                          : static_cast<void*>(LoadBitmap(instance, MAKEINTRESOURCE(ordinal)));
  if (fresh == nullptr) return;
  SendMessage(control, STM_SETIMAGE, type, reinterpret_cast<LPARAM>(fresh));
  // If the load returned the handle already on show, destroying it would take away the image just
  // set.
  if (old == nullptr || old == fresh) return;
  if (type == IMAGE_ICON) {
    DestroyIcon(static_cast<HICON>(old));
  } else {
    DeleteObject(static_cast<HBITMAP>(old));
  }
}

// Selects the current selection again, so the control redraws it at its new place.
void ReselectCurrent(platform::HWND control, platform::UINT getMessage, platform::UINT setMessage) {
  const platform::LRESULT current = platform::SendMessage(control, getMessage, 0, 0);
  // -1 means that nothing is selected; there is then no index to send back.
  if (current != -1)
    platform::SendMessage(control, setMessage, static_cast<platform::WPARAM>(current), 0);
}

// The span views the resource's own memory, so the caller frees nothing; an empty span stands for
// each kind of failure.
std::span<const uint8_t> LoadTemplateBytes(platform::HINSTANCE instance, unsigned templateId) {
  using namespace pulsewell::platform;
  HRSRC resource =
      FindResource(instance, MAKEINTRESOURCE(static_cast<uint16_t>(templateId)), RT_DIALOG);
  if (resource == nullptr) return {};
  HGLOBAL loaded = LoadResource(instance, resource);
  if (loaded == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return {};
  return {bytes, SizeofResource(instance, resource)};
}

}  // namespace

void RefreshLayoutItem(platform::HINSTANCE instance, platform::HWND dialog,
                       const DialogTemplateItem& item, const DialogTemplateName& className,
                       const DialogTemplateName& title) {
  using namespace pulsewell::platform;
  if (className.kind != DialogTemplateName::Kind::kOrdinal) return;
  HWND control = GetDlgItem(dialog, item.id);
  if (control == nullptr) return;
  switch (className.ordinal) {
    case kButtonClassOrdinal:
    case kStaticClassOrdinal:
      if (title.kind == DialogTemplateName::Kind::kString) {
        SetWindowText(control, TemplateText(title).c_str());
      } else if (title.kind == DialogTemplateName::Kind::kOrdinal) {
        // The kind of static sits in the low style bits. An icon static (3) passes this test; a
        // bitmap static (0x0E) gives 0x0E & 3 = 2 and goes on to the next one. With any other
        // style an ordinal title loads nothing.
        if ((item.style & 3) == 3) {
          ReplaceImage(instance, control, IMAGE_ICON, title.ordinal);
        } else if ((item.style & 0x0E) == 0x0E) {
          ReplaceImage(instance, control, IMAGE_BITMAP, title.ordinal);
        }
      }
      break;
    case kListBoxClassOrdinal:
      ReselectCurrent(control, LB_GETCURSEL, LB_SETCURSEL);
      break;
    case kComboBoxClassOrdinal:
      ReselectCurrent(control, CB_GETCURSEL, CB_SETCURSEL);
      break;
    default:
      break;
  }
}

bool ApplyDialogLayout(platform::HINSTANCE instance, platform::HWND dialog, unsigned templateId) {
  using namespace pulsewell::platform;
  const std::span<const uint8_t> bytes = LoadTemplateBytes(instance, templateId);
  if (bytes.empty()) return false;
  // The whole template is read before any control is touched, so a malformed one changes
  // nothing.
  const std::optional<DialogTemplate> layout = ReadDialogTemplate(bytes);
  if (!layout) return false;
  HDWP batch = BeginDeferWindowPos(static_cast<int>(layout->items.size()));
  if (batch == nullptr) return false;

  bool result = true;
  int unnamedItems = 0;
  for (const DialogTemplateItem& item : layout->items) {
    HWND control = GetDlgItem(dialog, item.id);
    if (control == nullptr) {
      result = false;
      continue;
    }
    // The template stores a size but MapDialogRect converts corners: an item at 12, 12 sized 21 by
    // 20 becomes 12, 12, 33, 32, and the pixel width and height are taken from the mapped edges.
    RECT rect{item.x, item.y, item.x + item.cx, item.y + item.cy};
    if (!MapDialogRect(dialog, &rect)) {
      result = false;
      continue;
    }
    // SWP_NOZORDER makes the null insert-after window ignored, so the controls keep their stacking
    // and tab order.
    HDWP next = DeferWindowPos(batch, control, nullptr, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, SWP_NOZORDER);
    if (next == nullptr) {
      // The failed call released the batch; the remaining moves go into a fresh one.
      result = false;
      next = BeginDeferWindowPos(1);
      if (next == nullptr) return false;
    }
    batch = next;
    RefreshLayoutItem(instance, dialog, item, item.className, item.title);
    // GetDlgItem yields one control per id, so a single item with 0xFFFF can be placed, but two
    // would both be applied to the same control.
    if (item.id == 0xFFFF) ++unnamedItems;
  }
  if (!EndDeferWindowPos(batch)) result = false;
  if (unnamedItems >= 2) result = false;
  return result;
}

}  // namespace pulsewell
