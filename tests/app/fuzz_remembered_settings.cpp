// Feeds arbitrary bytes to the remembered settings' reader: whatever it accepts is within its
// limits and reads back the same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/remembered_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<pulsewell::RememberedSettings> read = pulsewell::ParseSettings(text, nullptr);
  if (!read) return 0;
  if (read->volumePercent < 0 || read->volumePercent > 100) std::abort();
  const std::optional<pulsewell::RememberedSettings> again =
      pulsewell::ParseSettings(pulsewell::FormatSettings(*read), nullptr);
  if (!again || !(*again == *read)) std::abort();
  return 0;
}
