// The names the program gives its sound, kept for the sink that shows them.
#include <mutex>

#include "platform/wave/sink.h"
#include "platform/wave/wave_output_names.h"

namespace pulsewell::platform {

namespace {

struct OutputNames {
  std::mutex mutex;  // taken last: nothing else is locked while it is held
  WaveOutputIdentity identity;
  std::string title;
};

// Never destroyed, like the layer: a sink may read it while the program leaves main.
OutputNames& TheNames() {
  static OutputNames& names = *new OutputNames;
  return names;
}

}  // namespace

void SetWaveOutputIdentity(const WaveOutputIdentity& identity) {
  OutputNames& names = TheNames();
  std::lock_guard lock(names.mutex);
  names.identity = identity;
}

void SetWaveOutputTitle(const std::string& title) {
  {
    OutputNames& names = TheNames();
    std::lock_guard lock(names.mutex);
    if (names.title == title) return;
    names.title = title;
  }
  wave_detail::RetitleSink();
}

namespace wave_detail {

WaveOutputIdentity OutputIdentity() {
  OutputNames& names = TheNames();
  std::lock_guard lock(names.mutex);
  return names.identity;
}

std::string OutputTitle() {
  OutputNames& names = TheNames();
  std::lock_guard lock(names.mutex);
  return names.title.empty() ? names.identity.name : names.title;
}

}  // namespace wave_detail
}  // namespace pulsewell::platform
