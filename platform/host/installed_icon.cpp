#include "platform/host/installed_icon.h"

#include <filesystem>
#include <system_error>

#include "platform/system/system.h"

namespace pulsewell::platform {

std::string InstalledIconUrl(const std::string& name) {
  const std::filesystem::path program = ExecutablePath();
  if (program.empty()) return std::string();
  const std::filesystem::path folder = program.parent_path();
  for (const char* share : {"../../share", "../share"}) {
    for (const char* size : {"256x256", "128x128", "72x72", "48x48"}) {
      const std::filesystem::path icon =
          folder / share / "icons/hicolor" / size / "apps" / (name + ".png");
      // Passing an error_code makes the filesystem calls report failure instead of throwing, so a
      // bad candidate is skipped.
      std::error_code error;
      if (!std::filesystem::is_regular_file(icon, error)) continue;
      const std::filesystem::path whole = std::filesystem::weakly_canonical(icon, error);
      if (error) continue;
      return "file://" + whole.string();
    }
  }
  return std::string();
}

}  // namespace pulsewell::platform
