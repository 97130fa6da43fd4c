// The CPUs this process may run on: its affinity mask, not the machine, so that a render
// pinned to two CPUs plans for two.
#pragma once

#include <sched.h>

namespace pulsewell::render {

inline int UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

}  // namespace pulsewell::render
