#include "platform/system/condition.h"

#include <algorithm>
#include <vector>

namespace pulsewell::platform {

namespace {

// Every live condition, for RequestQuit.
struct Registry {
  std::mutex mutex;
  std::vector<Condition*> conditions;  // guarded by mutex
};

// Never destroyed: a static condition may outlive it at exit.
Registry& TheRegistry() {
  static Registry& registry = *new Registry;
  return registry;
}

}  // namespace

Condition::Condition(std::mutex& guard) : mutex(guard) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.conditions.push_back(this);
}

Condition::~Condition() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::erase(registry.conditions, this);
}

void Condition::WakeAllForQuit() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (Condition* condition : registry.conditions) {
    { std::lock_guard waiters(condition->mutex); }
    condition->wake.notify_all();
  }
}

}  // namespace pulsewell::platform
