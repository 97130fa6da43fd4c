#include "platform/host/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system/system.h"

namespace pulsewell::platform {

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kAcknowledge[] = "ok\n";
// A peer has this long to send its request; a silent one delays no other, it only holds a
// slot until then.
constexpr int kRequestTimeoutMs = 500;
constexpr size_t kMaxPeers = 32;  // beyond, the oldest silent peer makes way
constexpr int kBacklog = SOMAXCONN;
// A later start waits this long in all for an answer: to connect (the holder may still be
// setting up its socket, or its queue may be full) and for the acknowledgement.
constexpr int kAnswerDeadlineMs = 2000;
constexpr uint32_t kConnectRetryMs = 50;

// Owned by the user-interface thread; the listener only reads the descriptors it was given.
// The two descriptors are atomic for ForkedChildDropsTheLock, which may run on any thread.
struct LockState {
  std::atomic<int> lockFd{-1};
  std::atomic<int> listenFd{-1};
  int wakeFds[2] = {-1, -1};
  std::string socketPath;
  std::thread listener;
};
LockState lockState;

// The user's own folder, closed to others, that this process can make files in.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's private, writable folder, else a private folder of
// ours in the temp directory; empty when neither can be had.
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

bool PeerIsThisUser(int connection) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == getuid();
}

// A connection waiting for its request, with what it has sent so far.
struct Peer {
  int fd = -1;
  std::chrono::steady_clock::time_point deadline;
  std::string received;
};

// Reads what `peer` sent; true once it is done with (answered, refused or gone).
bool ServePeer(Peer& peer, void (*onRaiseRequest)()) {
  char buffer[16];
  const ssize_t n = recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (n <= 0) return true;
  peer.received.append(buffer, static_cast<size_t>(n));
  const std::string_view wanted(kRaiseRequest, sizeof kRaiseRequest - 1);
  if (peer.received.size() < wanted.size()) return !wanted.starts_with(peer.received);
  if (peer.received != wanted) return true;
  if (onRaiseRequest) onRaiseRequest();
  (void)send(peer.fd, kAcknowledge, sizeof kAcknowledge - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  return true;
}

// Serves every peer at once: none waits for another's request.
void ListenerThreadProc(int listenFd, int wakeFd, void (*onRaiseRequest)()) {
  using Clock = std::chrono::steady_clock;
  std::vector<Peer> peers;
  for (;;) {
    std::vector<pollfd> fds = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int timeoutMs = -1;
    const Clock::time_point now = Clock::now();
    for (const Peer& peer : peers) {
      fds.push_back({peer.fd, POLLIN, 0});
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(peer.deadline - now).count();
      const int leftMs = static_cast<int>(std::max<decltype(left)>(left, 0));
      timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    const Clock::time_point served = Clock::now();
    std::vector<Peer> waiting;
    for (size_t i = 0; i < peers.size(); ++i) {
      Peer& peer = peers[i];
      const bool done =
          (fds[i + 2].revents && ServePeer(peer, onRaiseRequest)) || served >= peer.deadline;
      if (done) {
        close(peer.fd);
      } else {
        waiting.push_back(std::move(peer));
      }
    }
    peers = std::move(waiting);
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    if (!PeerIsThisUser(connection)) {
      close(connection);
      continue;
    }
    if (peers.size() >= kMaxPeers) {
      close(peers.front().fd);
      peers.erase(peers.begin());
    }
    peers.push_back({connection, served + std::chrono::milliseconds(kRequestTimeoutMs), {}});
  }
  for (const Peer& peer : peers) close(peer.fd);
}

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void Close(std::atomic<int>& fd) {
  if (const int was = fd.exchange(-1); was >= 0) close(was);
}

// A child forked without exec (SDL's message box on X11 is one) shares the lock's open file
// and would hold the lock, and the socket, after this process ended, refusing every later
// start until the child ends. The lock belongs to this process only.
void ForkedChildDropsTheLock() {
  if (const int fd = lockState.lockFd.load(); fd >= 0) close(fd);
  if (const int fd = lockState.listenFd.load(); fd >= 0) close(fd);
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
      listen(lockState.listenFd, kBacklog) != 0 || pipe2(lockState.wakeFds, O_CLOEXEC) != 0) {
    Close(lockState.listenFd);
    return;
  }
  try {
    lockState.listener = std::thread(ListenerThreadProc, lockState.listenFd.load(),
                                     lockState.wakeFds[0], onRaiseRequest);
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
  static const bool childHandlerInstalled =
      pthread_atfork(nullptr, nullptr, ForkedChildDropsTheLock) == 0;
  (void)childHandlerInstalled;
  lockState.lockFd = fd;
  lockState.socketPath = base + ".sock";
  StartListener(onRaiseRequest);
  return INSTANCE_FIRST;
}

bool ActivateRunningInstance(const char* name) {
  const std::string folder = InstanceFolder();
  sockaddr_un address;
  if (folder.empty() || !SocketAddress(folder + "/" + name + ".sock", &address)) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAnswerDeadlineMs);
  auto msLeft = [&] {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
  };
  // Never blocks: a holder that is stopped, or whose queue is full, costs the deadline only.
  int fd = -1;
  while (fd < 0) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    close(fd);
    fd = -1;
    if (msLeft() == 0) return false;
    Sleep(static_cast<uint32_t>(std::min<int>(kConnectRetryMs, msLeft())));
  }
  bool answered = send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(sizeof kRaiseRequest - 1);
  std::string reply;
  while (answered && reply.size() < sizeof kAcknowledge - 1) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, msLeft());
    if (ready < 0 && errno == EINTR) continue;
    char buffer[8];
    const ssize_t n = ready == 1 ? recv(fd, buffer, sizeof buffer, 0) : -1;
    if (n <= 0) answered = false;
    if (n > 0) reply.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answered && reply == kAcknowledge;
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
