/*
 * Makes scratch folders that vanish with their objects, and points XDG_RUNTIME_DIR at one. That
 * variable belongs to the whole process, so such objects must nest for the right value to return.
 */
#include "tests/support/temporary_directory.h"

#include <stdlib.h>

namespace pulsewell::test {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
  // mkdtemp fills in the X's in place; on failure path stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> TemporaryDirectory::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

PrivateRuntimeDirectory::PrivateRuntimeDirectory(const std::string& prefix) : folder(prefix) {
  // Unset and empty stay distinct, so each is restored as it was.
  if (const char* value = getenv("XDG_RUNTIME_DIR")) previous = value;
  setenv("XDG_RUNTIME_DIR", Path().c_str(), 1);
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory() {
  if (previous) {
    setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace pulsewell::test
