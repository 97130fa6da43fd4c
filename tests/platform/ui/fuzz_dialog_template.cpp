// Drives the dialog template reader on arbitrary bytes: it must refuse or decode, never read
// past the end, and its text conversion takes any UTF-16. What it decodes must survive a write and
// a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = pulsewell::platform;
  const std::optional<platform::DialogTemplate> read =
      platform::ReadDialogTemplate(std::span<const uint8_t>(data, size));
  if (!read) return 0;
  platform::TemplateText(read->caption);
  for (const platform::DialogTemplateItem& item : read->items) platform::TemplateText(item.title);
  const std::vector<uint8_t> written = platform::WriteDialogTemplate(*read);
  const std::optional<platform::DialogTemplate> again = platform::ReadDialogTemplate(written);
  if (!again || !(*again == *read)) std::abort();
  return 0;
}
