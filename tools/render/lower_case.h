// ASCII lower case, for matching names and file endings without regard to case.
#pragma once

#include <cctype>
#include <string>

namespace pulsewell::render {

inline std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace pulsewell::render
