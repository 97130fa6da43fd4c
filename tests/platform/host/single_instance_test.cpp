// The per-user instance lock: who is first, how a later start reaches the first, what a
// crashed run leaves behind, and what is not listened to.
#include "platform/host/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace pulsewell::platform {
namespace {

std::atomic<int> raiseRequests{0};
void CountRaise() {
  raiseRequests.fetch_add(1);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Connects to the socket and sends `request`; returns what came back.
std::string Exchange(const std::string& socketPath, const std::string& request) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    (void)send(fd, request.data(), request.size(), 0);
    char buffer[16];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) reply.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return reply;
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.empty());
    raiseRequests.store(0);
  }
  void TearDown() override { CloseInstanceLock(); }
  pulsewell::test::PrivateRuntimeDirectory runtime{"pulsewell-lock-test"};
  const std::string folder = runtime.Path();
};

TEST_F(SingleInstance, TheFirstHoldsTheLockAndALaterStartRaisesIt) {
  EXPECT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  // A second open of the same lock, as another start would make.
  EXPECT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_RUNNING);
  EXPECT_TRUE(ActivateRunningInstance("player"));
  EXPECT_EQ(raiseRequests.load(), 1);
  // Other names are other locks.
  EXPECT_FALSE(ActivateRunningInstance("other"));

  CloseInstanceLock();
  EXPECT_FALSE(Exists(folder + "/player.sock"));
  EXPECT_FALSE(ActivateRunningInstance("player"));
}

TEST_F(SingleInstance, WhatACrashedRunLeftNeverBlocksAStart) {
  // A lock file nobody holds and a socket file nobody listens on.
  close(open((folder + "/player.lock").c_str(), O_CREAT | O_RDWR, 0600));
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (folder + "/player.sock").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);

  EXPECT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  EXPECT_TRUE(ActivateRunningInstance("player"));
  EXPECT_EQ(raiseRequests.load(), 1);
}

TEST_F(SingleInstance, IgnoresAnyOtherRequest) {
  ASSERT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  for (const char* request : {"hello\n", "raise", "raise\nraise\n", ""}) {
    EXPECT_EQ(Exchange(folder + "/player.sock", request), "") << request;
  }
  EXPECT_EQ(raiseRequests.load(), 0);
  EXPECT_EQ(Exchange(folder + "/player.sock", "raise\n"), "ok\n");
  EXPECT_EQ(raiseRequests.load(), 1);
}

TEST_F(SingleInstance, AFolderOthersCanEnterIsNotUsed) {
  const std::string shared = folder + "/shared";
  const std::string temp = folder + "/tmp";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);

  ASSERT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  EXPECT_FALSE(Exists(shared + "/player.lock"));
  const std::string own = temp + "/pulsewell-" + std::to_string(getuid());
  EXPECT_TRUE(Exists(own + "/player.lock"));
  struct stat st {};
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ActivateRunningInstance("player"));
}

// Holds `count` connections to the socket open without a word, as a stopped or hostile
// process of the same user would.
struct SilentPeers {
  std::vector<int> fds;
  SilentPeers(const std::string& socketPath, int count) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        break;  // the queue is full
      }
      fds.push_back(fd);
    }
  }
  ~SilentPeers() {
    for (const int fd : fds) close(fd);
  }
};

TEST_F(SingleInstance, SilentPeersDelayNoOtherStart) {
  ASSERT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  for (const int silent : {1, 10, 200}) {
    SilentPeers peers(folder + "/player.sock", silent);
    EXPECT_GE(peers.fds.size(), 1u);
    raiseRequests.store(0);
    EXPECT_TRUE(ActivateRunningInstance("player")) << silent << " silent peers";
    EXPECT_EQ(raiseRequests.load(), 1) << silent << " silent peers";
  }
}

TEST_F(SingleInstance, AHolderThatDoesNotAnswerIsGivenUpOn) {
  // A holder that is stopped: its lock is held and its socket listens, but nothing accepts,
  // and its queue is full.
  const int lock = open((folder + "/player.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (folder + "/player.sock").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 1), 0);
  EXPECT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_RUNNING);
  EXPECT_FALSE(ActivateRunningInstance("player")) << "room in the queue, no answer";
  SilentPeers filling(folder + "/player.sock", 100);
  EXPECT_FALSE(ActivateRunningInstance("player")) << "the queue full";
  close(listening);
  close(lock);
}

// A holder that forked a helper without exec (SDL's message box on X11) and ended while the
// helper still runs: the lock went with the holder, so the next start is the first.
TEST_F(SingleInstance, AHelperForkedByTheHolderDoesNotKeepTheLock) {
  int helperGate[2];
  int helperReady[2];
  ASSERT_EQ(pipe(helperGate), 0);
  ASSERT_EQ(pipe(helperReady), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(helperGate[1]);
    if (CreateInstanceLock("player", CountRaise) != INSTANCE_FIRST) _exit(2);
    if (fork() == 0) {
      (void)!write(helperReady[1], "r", 1);  // the fork, handlers and all, is done
      char byte;
      (void)!read(helperGate[0], &byte, 1);  // until the test ends it
      _exit(0);
    }
    _exit(0);  // without closing the lock, as a killed holder ends
  }
  close(helperGate[0]);
  close(helperReady[1]);
  char byte;
  ASSERT_EQ(read(helperReady[0], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(CreateInstanceLock("player", CountRaise), INSTANCE_FIRST);
  EXPECT_TRUE(ActivateRunningInstance("player"));
  EXPECT_EQ(raiseRequests.load(), 1);
  close(helperGate[1]);
  close(helperReady[0]);
}

// Two starts of a user without privileges whose runtime folder is private but read-only; exits
// 0 when the second found the first.
void TwoStartsWithAReadOnlyRuntimeFolder() {
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
    std::exit(2);
  }
  char base[] = "/tmp/pulsewell-readonly-XXXXXX";
  if (mkdtemp(base) == nullptr) std::exit(3);
  const std::string runtime = std::string(base) + "/run";
  const std::string temp = std::string(base) + "/tmp";
  mkdir(runtime.c_str(), 0500);
  mkdir(temp.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);
  const InstanceLock first = CreateInstanceLock("player", CountRaise);
  const InstanceLock second = CreateInstanceLock("player", CountRaise);
  const bool answered = ActivateRunningInstance("player");
  CloseInstanceLock();
  chmod(runtime.c_str(), 0700);
  std::filesystem::remove_all(base);
  std::exit(first == INSTANCE_FIRST && second == INSTANCE_RUNNING && answered ? 0 : 1);
}

TEST_F(SingleInstance, AReadOnlyRuntimeFolderFallsBackToTheTempFolder) {
  EXPECT_EXIT(TwoStartsWithAReadOnlyRuntimeFolder(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pulsewell::platform
