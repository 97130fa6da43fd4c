// Where a render or a plot goes. A regular file is written to a temporary file beside it and
// renamed over the target only once complete (after fsync), so a failed or interrupted write
// leaves no partial file; a device or pipe (e.g. "/dev/null", a FIFO, "-" for standard
// output) is written directly. One thread at a time.
#pragma once

#include <sys/types.h>

#include <string>

namespace pulsewell::render {

class OutputTarget {
 public:
  OutputTarget() = default;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  ~OutputTarget();  // abandons an uncommitted file

  // Opens the descriptor to write to. False with Error() set when the target cannot be made.
  bool Open(const std::string& path);
  int Descriptor() const { return fd; }
  bool Seekable() const;
  const std::string& Path() const { return path; }

  // Writes every byte, retrying short writes.
  bool WriteAll(const void* bytes, size_t size);
  // Writes every byte at `offset` of a seekable target (a header completed at the end).
  bool WriteAllAt(const void* bytes, size_t size, off_t offset);
  // Flushes and renames the file into place.
  bool Commit();
  // Closes and removes the temporary file, if any; the target is left as it was.
  void Abandon();

  // Records the first failure as "cannot write 'PATH': REASON" and abandons; returns false.
  bool Fail(const std::string& reason);
  const std::string& Error() const { return error; }

 private:
  std::string path;
  std::string temporaryPath;  // empty when writing directly
  int fd = -1;
  bool ownsFd = false;  // false for standard output
  std::string error;
};

// True for "-" and for an existing file that is neither regular nor a directory (a device
// or a pipe): what OutputTarget writes directly.
bool IsStreamTarget(const std::string& path);

// Writes `content` to `path` through an OutputTarget; false with `error` set on failure.
bool WriteWholeFile(const std::string& path, const std::string& content, std::string& error);

}  // namespace pulsewell::render
