/*
 * Matches the setting's text, case-sensitively, against a fixed set of forms and keeps whatever
 * follows the colon as a name or path, unchecked.
 */
#include <cstring>

#include "platform/wave/sink.h"

namespace pulsewell::platform::wave_detail {

bool ParseSinkChoice(const char* value, SinkChoice* choice, std::string* error) {
  *choice = SinkChoice{};
  if (value == nullptr || *value == '\0') return true;
  if (std::strcmp(value, "pulse") == 0) {
    choice->kind = SinkChoice::Kind::kPulse;
    return true;
  }
  // "pulse:desk" yields sink "desk"; a bare "pulse:" matches no form and ends in the error.
  if (std::strncmp(value, "pulse:", 6) == 0 && value[6] != '\0') {
    choice->kind = SinkChoice::Kind::kPulse;
    choice->sink = value + 6;
    return true;
  }
  if (std::strcmp(value, "sdl") == 0) {
    choice->kind = SinkChoice::Kind::kSdl;
    return true;
  }
  if (std::strcmp(value, "null") == 0) {
    choice->kind = SinkChoice::Kind::kNull;
    return true;
  }
  if (std::strncmp(value, "file:", 5) == 0 && value[5] != '\0') {
    choice->kind = SinkChoice::Kind::kFile;
    choice->path = value + 5;
    return true;
  }
  *error =
      std::string("PULSEWELL_AUDIO=") + value + " is not pulse, pulse:SINK, sdl, null or file:PATH";
  // The choice still reads kAny here, so only the return value tells failure from the default.
  return false;
}

}  // namespace pulsewell::platform::wave_detail
