// UTF-8 to and from the wide (UTF-32 on the desktop) texts of the catalogue: descriptions
// are wide, everything read from or written to files is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pulsewell {

std::string Utf8(const wchar_t* text);
// `text` must be valid UTF-8 (the preset reader's parser has checked it); a malformed
// sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

}  // namespace pulsewell
