// Where a render or a plot goes. A regular file is written to an unnamed file in its folder
// (or, where the file system has none, a temporary one with a short name) and renamed over the
// target only once complete (after fsync), so a failed or interrupted write leaves no partial
// file. A symbolic link stays: the file it leads to is replaced, beside itself. A device or
// pipe (e.g. "/dev/null", a FIFO, "-" for standard output) is written directly. An existing
// file the user may not write is refused. One thread at a time.
#pragma once

#include <sys/types.h>

#include <string>

namespace pulsewell::render {

class OutputTarget {
 public:
  static constexpr off_t kWritebackBytes = off_t{8} << 20;

  OutputTarget() = default;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  ~OutputTarget();  // abandons an uncommitted file

  // Opens the descriptor to write to. False with Error() set when the target cannot be made.
  bool Open(const std::string& path);
  int Descriptor() const { return fd; }
  // A regular file, written aside and renamed over the target at Commit.
  bool ReplacesAFile() const { return unnamed || !temporaryPath.empty(); }
  bool Seekable() const;
  const std::string& Path() const { return path; }

  // Writes every byte, retrying short writes.
  bool WriteAll(const void* bytes, size_t size);
  // Writes every byte at `offset` of a seekable target (a header completed at the end).
  bool WriteAllAt(const void* bytes, size_t size, off_t offset);
  // For a file that replaces its target: once kWritebackBytes more have been written (by
  // WriteAll, or by a library through the descriptor), has the disk start on them, so that
  // Commit's fsync waits for the last of them only rather than for the whole file at once.
  void KeepDiskWriting();
  // Flushes, names and renames the file into place.
  bool Commit();
  // Closes and removes the temporary file, if any; the target is left as it was.
  void Abandon();

  // Records the first failure as "cannot write 'PATH': REASON" and abandons; returns false.
  bool Fail(const std::string& reason);
  const std::string& Error() const { return error; }

 private:
  bool OpenUnnamed();
  bool OpenNamedTemporary();
  bool NameUnnamed();

  std::string path;           // as the user gave it, for messages
  std::string finalPath;      // what is replaced: `path` with its links followed
  std::string temporaryPath;  // empty when writing directly or while unnamed
  bool unnamed = false;       // an O_TMPFILE not yet linked into the folder
  int fd = -1;
  bool ownsFd = false;    // false for standard output
  off_t writtenBack = 0;  // where the disk's writing was last started up to
  int replacedFd = -1;    // the file being replaced, until its cache is dropped
  std::string error;
};

// True for "-" and for an existing file that is neither regular nor a directory (a device
// or a pipe): what OutputTarget writes directly.
bool IsStreamTarget(const std::string& path);

// Writes `content` to `path` through an OutputTarget; false with `error` set on failure.
bool WriteWholeFile(const std::string& path, const std::string& content, std::string& error);

}  // namespace pulsewell::render
