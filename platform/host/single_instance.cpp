#include "platform/host/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/system/system.h"

namespace pulsewell::platform {

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kAcknowledge[] = "ok\n";
constexpr int kRequestTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 2000;
constexpr int kConnectAttempts = 20;  // the holder may still be setting up its socket
constexpr uint32_t kConnectRetryMs = 50;

// Owned by the user-interface thread; the listener only reads the descriptors it was given.
struct LockState {
  int lockFd = -1;
  int listenFd = -1;
  int wakeFds[2] = {-1, -1};
  std::string socketPath;
  std::thread listener;
};
LockState lockState;

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's private folder, else a private folder of ours in the
// temp directory; empty when neither can be had.
std::string InstanceFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    if (IsPrivateFolder(runtime)) return runtime;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/pulsewell-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(folder) ? folder : std::string();
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

bool PeerIsThisUser(int connection) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == getuid();
}

void ServeConnection(int connection, void (*onRaiseRequest)()) {
  if (!PeerIsThisUser(connection) || !WaitReadable(connection, kRequestTimeoutMs)) return;
  char request[16] = {};
  const ssize_t n = recv(connection, request, sizeof request - 1, 0);
  if (n != static_cast<ssize_t>(sizeof kRaiseRequest - 1) ||
      std::strcmp(request, kRaiseRequest) != 0)
    return;
  if (onRaiseRequest) onRaiseRequest();
  (void)send(connection, kAcknowledge, sizeof kAcknowledge - 1, MSG_NOSIGNAL);
}

void ListenerThreadProc(int listenFd, int wakeFd, void (*onRaiseRequest)()) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ServeConnection(connection, onRaiseRequest);
    close(connection);
  }
}

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Binds the socket and starts the listener; on any failure the lock still stands, only
// without a way to be raised.
void StartListener(void (*onRaiseRequest)()) {
  sockaddr_un address;
  if (!SocketAddress(lockState.socketPath, &address)) return;
  unlink(lockState.socketPath.c_str());  // left by a crashed run; we hold the lock now
  lockState.listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lockState.listenFd < 0 ||
      bind(lockState.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(lockState.listenFd, 4) != 0 || pipe2(lockState.wakeFds, O_CLOEXEC) != 0) {
    Close(lockState.listenFd);
    return;
  }
  try {
    lockState.listener =
        std::thread(ListenerThreadProc, lockState.listenFd, lockState.wakeFds[0], onRaiseRequest);
  } catch (const std::system_error&) {
    Close(lockState.listenFd);
    Close(lockState.wakeFds[0]);
    Close(lockState.wakeFds[1]);
  }
}

}  // namespace

InstanceLock CreateInstanceLock(const char* name, void (*onRaiseRequest)()) {
  const std::string folder = InstanceFolder();
  if (folder.empty()) return INSTANCE_FIRST;
  const std::string base = folder + "/" + name;
  const int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return INSTANCE_FIRST;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? INSTANCE_RUNNING : INSTANCE_FIRST;
  }
  lockState.lockFd = fd;
  lockState.socketPath = base + ".sock";
  StartListener(onRaiseRequest);
  return INSTANCE_FIRST;
}

bool ActivateRunningInstance(const char* name) {
  const std::string folder = InstanceFolder();
  sockaddr_un address;
  if (folder.empty() || !SocketAddress(folder + "/" + name + ".sock", &address)) return false;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      char reply[8] = {};
      const bool sent = send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sizeof kRaiseRequest - 1);
      const bool answered = sent && WaitReadable(fd, kReplyTimeoutMs) &&
                            recv(fd, reply, sizeof reply - 1, 0) > 0 &&
                            std::strcmp(reply, kAcknowledge) == 0;
      close(fd);
      return answered;
    }
    close(fd);
    Sleep(kConnectRetryMs);
  }
  return false;
}

void CloseInstanceLock() {
  if (lockState.listener.joinable()) {
    (void)write(lockState.wakeFds[1], "q", 1);
    lockState.listener.join();
  }
  Close(lockState.wakeFds[0]);
  Close(lockState.wakeFds[1]);
  if (lockState.listenFd >= 0) {
    Close(lockState.listenFd);
    unlink(lockState.socketPath.c_str());
  }
  // The lock file stays: removing a locked file would let a newcomer lock a fresh inode
  // while an old holder still runs.
  Close(lockState.lockFd);
}

}  // namespace pulsewell::platform
