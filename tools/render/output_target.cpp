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
  if (error_.empty()) error_ = "cannot write '" + path_ + "': " + reason;
  Abandon();
  return false;
}

bool OutputTarget::Open(const std::string& path) {
  path_ = path;
  error_.clear();
  if (path_ == "-") {
    if (isatty(STDOUT_FILENO)) return Fail("standard output is a terminal");
    fd_ = STDOUT_FILENO;
    return true;
  }
  struct stat target {};
  if (stat(path_.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return Fail(std::strerror(EISDIR));
    if (!S_ISREG(target.st_mode)) {
      fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return Fail(std::strerror(errno));
      ownsFd_ = true;
      return true;
    }
  }
  const std::string name = path_.substr(path_.find_last_of('/') + 1);
  std::string pattern = DirectoryOf(path_) + "/." + name + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return Fail(std::strerror(errno));
  ownsFd_ = true;
  temporaryPath_ = pattern;
  RemoveOnInterrupt(temporaryPath_);
  // mkostemp makes the file private; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool OutputTarget::Seekable() const {
  return fd_ >= 0 && lseek(fd_, 0, SEEK_CUR) >= 0;
}

bool OutputTarget::WriteAll(const void* bytes, size_t size) {
  if (fd_ < 0) return false;
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(fd_, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(std::strerror(written < 0 ? errno : EIO));
    next += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputTarget::WriteAllAt(const void* bytes, size_t size, off_t offset) {
  if (fd_ < 0) return false;
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = pwrite(fd_, next, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(std::strerror(written < 0 ? errno : EIO));
    next += written;
    offset += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputTarget::Commit() {
  if (fd_ < 0) return false;
  if (!temporaryPath_.empty() && fsync(fd_) != 0) return Fail(std::strerror(errno));
  const int fd = fd_;
  fd_ = -1;
  if (ownsFd_ && close(fd) != 0) return Fail(std::strerror(errno));
  if (!temporaryPath_.empty()) {
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) return Fail(std::strerror(errno));
    temporaryPath_.clear();
    RemoveOnInterrupt({});
  }
  return true;
}

void OutputTarget::Abandon() {
  if (fd_ >= 0 && ownsFd_) close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) {
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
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
