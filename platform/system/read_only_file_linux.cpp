#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/read_only_file.h"

namespace pulsewell::platform {

std::string NotRegularReason(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd >= 0) close(fd);
}

bool ReadOnlyFile::Open(const std::string& path, std::string& reason) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
  // Non-blocking, so that a FIFO with no writer returns at once; the descriptor is checked,
  // not the name, so nothing can be swapped in between.
  const int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (opened < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(opened, &status) != 0) {
    reason = std::strerror(errno);
    close(opened);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = NotRegularReason(status.st_mode);
    close(opened);
    return false;
  }
  // Reads of a regular file wait for the disk whatever the flag says; clear it all the same,
  // so that no read ever answers EAGAIN.
  const int flags = fcntl(opened, F_GETFL);
  if (flags >= 0) fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  fd = opened;
  return true;
}

int64_t ReadOnlyFile::Size() const {
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

int64_t ReadOnlyFile::ReadAt(int64_t offset, void* into, size_t count, std::string* reason) const {
  if (fd < 0 || offset < 0) return -1;
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, static_cast<char*>(into) + done, count - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (reason != nullptr) *reason = std::strerror(errno);
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

}  // namespace pulsewell::platform
