#include "tools/render/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace pulsewell::render {

namespace {

// Two buffers, so the handler never reads one that is being rewritten: the pointer is
// switched only after the new path is complete.
char pathBuffers[2][4096];
std::atomic<const char*> pendingPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

void OnInterrupt(int signal) {
  if (const char* path = pendingPath.load()) unlink(path);
  struct sigaction restore {};
  restore.sa_handler = SIG_DFL;
  sigaction(signal, &restore, nullptr);
  raise(signal);
}

}  // namespace

void RemoveOnInterrupt(const std::string& path) {
  static bool installed = false;
  if (!installed) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                       SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGTRAP, SIGABRT, SIGSYS}) {
      // An ignored one (nohup's SIGHUP, a background job's SIGINT) ends nothing: it stays so.
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
      sigaction(signal, &action, nullptr);
    }
    installed = true;
  }
  if (path.empty() || path.size() >= sizeof pathBuffers[0]) {
    pendingPath.store(nullptr);
    return;
  }
  char* spare = pendingPath.load() == pathBuffers[0] ? pathBuffers[1] : pathBuffers[0];
  std::memcpy(spare, path.c_str(), path.size() + 1);
  pendingPath.store(spare);
}

}  // namespace pulsewell::render
