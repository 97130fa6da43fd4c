#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/read_only_file.h"
#include "platform/system/small_file.h"

namespace pulsewell::platform {

bool ReadSmallFile(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once instead of waiting.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = fstat(fd, &status) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = NotRegularReason(status.st_mode);
    ok = false;
  } else if (static_cast<unsigned long long>(status.st_size) > limit) {
    error = "larger than " + std::to_string(limit / 1024) + " KiB";
    ok = false;
  }
  // Read to the end rather than trusting the size: the file may grow meanwhile.
  char chunk[16384];
  while (ok) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (bytes.size() + static_cast<size_t>(got) > limit) {
      error = "larger than " + std::to_string(limit / 1024) + " KiB";
      ok = false;
    } else {
      bytes.append(chunk, static_cast<size_t>(got));
    }
  }
  close(fd);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace pulsewell::platform
