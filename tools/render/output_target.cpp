#include "tools/render/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "tools/render/interrupt_cleanup.h"

namespace pulsewell::render {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows before ELOOP

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at, which need not exist yet; `path` itself when
// it is no link. False with errno set for a loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat entry {};
    if (lstat(resolved.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return true;
    std::string link(static_cast<size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(resolved.c_str(), link.data(), link.size());
    if (length < 0) return false;
    link.resize(static_cast<size_t>(length));
    resolved = link.starts_with('/') ? link : DirectoryOf(resolved) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// A random name of 9 bytes in `directory`: a temporary name must fit wherever the target's
// name does, however long that is.
std::string ShortTemporaryName(const std::string& directory, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + "/.pw";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

std::string ProcessFdPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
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
  // A device or pipe is written in place, also through a link of /proc's that no readlink
  // can follow ("/dev/stdout" on a pipe reads "pipe:[...]").
  if (IsStreamTarget(path)) {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(std::strerror(errno));
    ownsFd = true;
    return true;
  }
  // A link is kept: its target is what gets replaced.
  if (!FollowLinks(path, finalPath)) return Fail(std::strerror(errno));
  struct stat target {};
  if (stat(finalPath.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return Fail(std::strerror(EISDIR));
    // Replacing goes through the folder, but a file its owner made read-only is not ours to
    // overwrite.
    if (faccessat(AT_FDCWD, finalPath.c_str(), W_OK, AT_EACCESS) != 0) {
      return Fail(std::strerror(errno));
    }
    replacedFd = open(finalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } else if (errno != ENOENT) {
    return Fail(std::strerror(errno));
  }
  return OpenUnnamed() || OpenNamedTemporary();
}

bool OutputTarget::OpenUnnamed() {
  // An unnamed file leaves nothing behind whatever ends the process; it gets a name only at
  // Commit, through /proc.
  fd = open(DirectoryOf(finalPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (access(ProcessFdPath(fd).c_str(), F_OK) != 0) {
    close(fd);
    fd = -1;
    return false;
  }
  ownsFd = true;
  unnamed = true;
  return true;
}

bool OutputTarget::OpenNamedTemporary() {
  std::string pattern = DirectoryOf(finalPath) + "/.pwXXXXXX";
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

bool OutputTarget::NameUnnamed() {
  std::mt19937 random(std::random_device{}());
  const std::string directory = DirectoryOf(finalPath);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ShortTemporaryName(directory, random);
    if (linkat(AT_FDCWD, ProcessFdPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      temporaryPath = std::move(name);
      RemoveOnInterrupt(temporaryPath);
      unnamed = false;
      return true;
    }
    if (errno != EEXIST) return Fail(std::strerror(errno));
  }
  return Fail(std::strerror(EEXIST));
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
  KeepDiskWriting();
  return true;
}

void OutputTarget::KeepDiskWriting() {
  if (fd < 0 || !ReplacesAFile()) return;
  if (replacedFd >= 0) {
    // The cache of the file being replaced is of no further use: dropped here, beside the
    // render, rather than all at once by the rename at the end. Its content stays on disk.
    posix_fadvise(replacedFd, 0, 0, POSIX_FADV_DONTNEED);
    close(replacedFd);
    replacedFd = -1;
  }
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < writtenBack + kWritebackBytes) return;
  // Only a start: the pages are written while the render goes on. A file system without it
  // leaves all to the fsync, as before.
  sync_file_range(fd, writtenBack, end - writtenBack, SYNC_FILE_RANGE_WRITE);
  writtenBack = end;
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
  if (replacedFd >= 0) close(replacedFd);
  replacedFd = -1;
  if (ReplacesAFile() && fsync(fd) != 0) return Fail(std::strerror(errno));
  if (unnamed && !NameUnnamed()) return false;
  const int closing = fd;
  fd = -1;
  if (ownsFd && close(closing) != 0) return Fail(std::strerror(errno));
  if (!temporaryPath.empty()) {
    if (rename(temporaryPath.c_str(), finalPath.c_str()) != 0) return Fail(std::strerror(errno));
    temporaryPath.clear();
    RemoveOnInterrupt({});
  }
  return true;
}

void OutputTarget::Abandon() {
  if (fd >= 0 && ownsFd) close(fd);
  fd = -1;
  if (replacedFd >= 0) close(replacedFd);
  replacedFd = -1;
  unnamed = false;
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
