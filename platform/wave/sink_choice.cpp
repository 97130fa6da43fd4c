/*
 * Matches the PULSEWELL_AUDIO text exactly and case-sensitively; a refused value leaves the choice
 * untouched and fills in the error.
 */
#include <cstring>

#include "platform/wave/sink.h"

namespace pulsewell::platform::wave_detail {

bool ParseSinkChoice(const char* value, SinkChoice* choice, std::string* error) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "sdl") == 0) {
    choice->kind = SinkChoice::Kind::kSdl;
    return true;
  }
  if (std::strcmp(value, "null") == 0) {
    choice->kind = SinkChoice::Kind::kNull;
    return true;
  }
  // A bare "file:" falls through to the error; "file:a.wav" gives the path a.wav.
  if (std::strncmp(value, "file:", 5) == 0 && value[5] != '\0') {
    choice->kind = SinkChoice::Kind::kFile;
    choice->path = value + 5;
    return true;
  }
  *error = std::string("PULSEWELL_AUDIO=") + value + " is not sdl, null or file:PATH";
  return false;
}

}  // namespace pulsewell::platform::wave_detail
