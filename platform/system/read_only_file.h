// A regular file opened for reading by position, for files too large to read whole (the cue
// samples). Opening never blocks: the name is opened without waiting and the open descriptor
// is checked, so a name swapped for a FIFO or a device between a check and the open is
// refused instead of hanging. The open file stays readable when its name is replaced or
// removed afterwards.
//
// Any thread. ReadAt and Size may be called from several threads at once (each read names its
// own position); Open and the destructor by the owner only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pulsewell::platform {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // True when `path` names a regular file that could be opened; otherwise false with the
  // reason ("a FIFO, not a regular file", "a directory, not a file", the system's message).
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return fd >= 0; }
  // The file's size now, or -1 when it cannot be read.
  int64_t Size() const;
  // Up to `count` bytes from `offset`; fewer at the end of the file, -1 on a read error
  // (with errno's message in `reason` when given).
  int64_t ReadAt(int64_t offset, void* into, size_t count, std::string* reason = nullptr) const;

 private:
  int fd = -1;
};

// What a host file-status says about a name that is not a regular file.
std::string NotRegularReason(unsigned mode);

}  // namespace pulsewell::platform
