#include "base/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace pulsewell {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (no overlong form, no surrogate,
// nothing above U+10FFFF), with its code point; 0 when the byte there starts none.
size_t SequenceAt(std::string_view text, size_t i, uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // The bytes E0 80 9B pass the checks above but give 0x1B, below 0x800, so they are refused here
  // and escaped singly.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const size_t length = SequenceAt(text, i, code);
    // The longest escape is six characters and a terminator, since a control code never exceeds
    // 0x9F.
    char escaped[8];
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += escaped;
      ++i;
    } else if (IsControl(code)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
      out += escaped;
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string TerminalLines(std::string_view text) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    // On the last line `end` is npos, and substr clamps the huge count to what is left.
    out += TerminalText(text.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

bool HasControlCharacter(std::string_view text, bool lineFeedAllowed) {
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const size_t length = SequenceAt(text, i, code);
    // A malformed byte is passed over: 0x9B on its own does not count here, though TerminalText
    // escapes it.
    if (length != 0 && IsControl(code) && !(lineFeedAllowed && code == '\n')) return true;
    i += length == 0 ? 1 : length;
  }
  return false;
}

}  // namespace pulsewell
