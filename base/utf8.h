// UTF-8 to and from wide text (UTF-32 on the desktop): the window system, the host and
// everything read from or written to files speak UTF-8, the program's texts are wide.
#pragma once

#include <string>
#include <string_view>

namespace pulsewell {

// The first `length` characters of `text`, or up to its terminator when `length` is negative
// ("" for null). A value that is no character (a surrogate, or above U+10FFFF) becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* text, int length = -1);

// A malformed sequence becomes U+FFFD (the preset reader's parser has checked its texts).
std::wstring WideFromUtf8(std::string_view text);

}  // namespace pulsewell
