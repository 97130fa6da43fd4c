// Drives the dialog template walk on arbitrary bytes: it must refuse or decode, never read past
// the end. What it decodes must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/dialog_layout.h"
#include "app/dialog_templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<pulsewell::DialogTemplate> read =
      pulsewell::ReadDialogTemplate(std::span<const uint8_t>(data, size));
  if (!read) return 0;
  const std::vector<uint8_t> written = pulsewell::WriteDialogTemplate(*read);
  const std::optional<pulsewell::DialogTemplate> again = pulsewell::ReadDialogTemplate(written);
  if (!again || !(*again == *read)) std::abort();
  return 0;
}
