/*
 * Converts text one character at a time in each direction, putting U+FFFD where a value or
 * sequence cannot be converted and carrying on after it.
 */
#include "base/utf8.h"

#include <cstdint>

namespace pulsewell {

std::string Utf8FromWide(const wchar_t* text, int length) {
  std::string out;
  if (text == nullptr) return out;
  // With a length given, zero characters inside the text are converted too instead of ending it.
  for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
    auto c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // For example, U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view text) {
  constexpr wchar_t kReplacement = 0xFFFD;
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t code = lead;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else if (lead >= 0x80) {
      // Too large for the length test below, so the byte is replaced.
      extra = text.size();  // a stray continuation byte or an invalid lead
    }
    // The whole sequence must lie inside the text before any continuation byte is read.
    bool valid = extra < text.size() - i;
    for (size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    out += valid ? static_cast<wchar_t>(code) : kReplacement;
    // After a failure only the lead is skipped, so the following bytes are tried afresh: E2 82 41
    // gives U+FFFD twice, then "A".
    i += valid ? extra + 1 : 1;
  }
  return out;
}

}  // namespace pulsewell
