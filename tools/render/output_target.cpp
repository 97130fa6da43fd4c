#include "tools/render/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/render/interrupt_cleanup.h"

namespace pulsewell::render {

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputTarget::~OutputTarget() {
  Abandon();
}

bool OutputTarget::Fail(const std::string& reason) {
  if (error.empty()) error = "cannot write '" + path + "': " + reason;
  Abandon();
  return false;
}

bool OutputTarget::Open(const std::string& destination) {
  path = destination;
  error.clear();
  if (path == "-") {
    if (isatty(STDOUT_FILENO)) return Fail("standard output is a terminal");
    fd = STDOUT_FILENO;
    return true;
  }
  struct stat target {};
  if (stat(path.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return Fail(std::strerror(EISDIR));
    if (!S_ISREG(target.st_mode)) {
      fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return Fail(std::strerror(errno));
      ownsFd = true;
      return true;
    }
  }
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string pattern = DirectoryOf(path) + "/." + name + ".XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(std::strerror(errno));
  ownsFd = true;
  temporaryPath = pattern;
  RemoveOnInterrupt(temporaryPath);
  // mkostemp makes the file private; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return true;
}

bool OutputTarget::Seekable() const {
  return fd >= 0 && lseek(fd, 0, SEEK_CUR) >= 0;
}

bool OutputTarget::WriteAll(const void* bytes, size_t size) {
  if (fd < 0) return false;
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(fd, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(std::strerror(written < 0 ? errno : EIO));
    next += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputTarget::WriteAllAt(const void* bytes, size_t size, off_t offset) {
  if (fd < 0) return false;
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = pwrite(fd, next, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(std::strerror(written < 0 ? errno : EIO));
    next += written;
    offset += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputTarget::Commit() {
  if (fd < 0) return false;
  if (!temporaryPath.empty() && fsync(fd) != 0) return Fail(std::strerror(errno));
  const int closing = fd;
  fd = -1;
  if (ownsFd && close(closing) != 0) return Fail(std::strerror(errno));
  if (!temporaryPath.empty()) {
    if (rename(temporaryPath.c_str(), path.c_str()) != 0) return Fail(std::strerror(errno));
    temporaryPath.clear();
    RemoveOnInterrupt({});
  }
  return true;
}

void OutputTarget::Abandon() {
  if (fd >= 0 && ownsFd) close(fd);
  fd = -1;
  if (!temporaryPath.empty()) {
    unlink(temporaryPath.c_str());
    temporaryPath.clear();
    RemoveOnInterrupt({});
  }
}

bool IsStreamTarget(const std::string& path) {
  struct stat target {};
  if (path == "-") return true;
  return stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

bool WriteWholeFile(const std::string& path, const std::string& content, std::string& error) {
  OutputTarget target;
  if (!target.Open(path) || !target.WriteAll(content.data(), content.size()) || !target.Commit()) {
    error = target.Error();
    return false;
  }
  return true;
}

}  // namespace pulsewell::render
