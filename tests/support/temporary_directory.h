// Scratch folders for tests: made fresh, private to the test, and gone with the object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pulsewell::test {

// A new folder (mode 0700) in the temp directory, removed with everything in it on
// destruction. Path() is empty when it could not be made.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& prefix = "pulsewell-test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& Path() const { return path; }
  // The names of the folder's entries, in no particular order.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path;
};

// A private XDG_RUNTIME_DIR for the object's life, where the player keeps its instance lock
// and socket: tests running side by side never meet there. The previous value is restored.
class PrivateRuntimeDirectory {
 public:
  explicit PrivateRuntimeDirectory(const std::string& prefix = "pulsewell-runtime");
  ~PrivateRuntimeDirectory();
  PrivateRuntimeDirectory(const PrivateRuntimeDirectory&) = delete;
  PrivateRuntimeDirectory& operator=(const PrivateRuntimeDirectory&) = delete;

  std::string Path() const { return folder.Path().string(); }

 private:
  TemporaryDirectory folder;
  std::optional<std::string> previous;
};

}  // namespace pulsewell::test
