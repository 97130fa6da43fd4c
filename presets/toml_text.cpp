#include "presets/toml_text.h"

#include <charconv>
#include <sstream>

#include "presets/toml.h"

namespace pulsewell {

// The basic form only: toml++ would write a text holding ''' and a line feed as a multi-line
// literal that those quotes end early.
std::string TomlQuoted(const std::string& text) {
  const toml::value<std::string> value(text);
  std::ostringstream out;
  out << toml::toml_formatter(value, toml::format_flags::allow_unicode_strings);
  return out.str();
}

std::string TomlNumber(double value) {
  char text[32];
  const auto [end, failed] = std::to_chars(text, text + sizeof text, value);
  return failed == std::errc() ? std::string(text, end) : "0";
}

std::string TomlRamp(double start, double end) {
  if (start == end) return TomlNumber(start);
  std::string ramp = "[";
  ramp.append(TomlNumber(start)).append(", ").append(TomlNumber(end)).append("]");
  return ramp;
}

}  // namespace pulsewell
