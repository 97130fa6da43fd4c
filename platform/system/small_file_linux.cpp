/*
 * Reads and replaces small files with plain POSIX calls. A write makes the missing folders, then
 * fills, flushes and closes a temporary file beside the target before renaming it; a failure on
 * the way removes the temporary file. A read opens first and judges the open descriptor, then
 * collects chunks until the end of the file or the limit. Both give false and put the reason in
 * the caller's string.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/read_only_file.h"
#include "platform/system/small_file.h"

namespace pulsewell::platform {

namespace {

// Makes every missing folder of `folder` (mode 0700).
bool MakeFolders(const std::string& folder, std::string& error) {
  // The search starts past the leading slash, so an absolute path never yields an empty part.
  // "/a/b" gives "/a", then, with no further slash, the whole "/a/b", which ends the loop.
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  // One write may take only some of the bytes, so `done` moves on by what was accepted and the
  // rest is offered again. Empty `bytes` succeed without a write.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

bool WriteSmallFileAtomically(const std::string& path, const std::string& bytes,
                              std::string& error) {
  const size_t cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0 && !MakeFolders(path.substr(0, cut), error)) {
    return false;
  }
  // The same folder keeps the rename within one file system, where it can replace the target in
  // one step. mkostemp overwrites the six X's, hence the writable copy with its own terminator.
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  temporary = name.data();
  // The flush comes before the rename, so that the final name is not given to data the disk has
  // yet to take.
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  // The descriptor is closed whatever happened before, but its error is reported only when no
  // earlier one would be lost.
  if (close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

bool ReadSmallFile(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once instead of waiting.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The open descriptor is examined, not the path, so the file checked is the one read even if the
  // name is replaced meanwhile.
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
  // A failure midway leaves no partial content with the caller.
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace pulsewell::platform
