#include "presets/toml_pre_scan.h"

#include <vector>

namespace pulsewell {

namespace {

constexpr const char* kStrayNonAscii =
    "characters beyond ASCII belong in a text in quotes or in a comment";

}  // namespace

// TOML allows bytes beyond ASCII only in texts and comments; the parser's faults lie as part of
// a bare value, and in a multi-line text right after a backslash or after a line-ending
// backslash's white space, so such bytes are refused anywhere else. A quote inside a bare word
// does not open a text: the parser reads it as part of the word, and so does this scan (a
// quoted key in an inline table written without spaces is therefore refused as well; preset
// files have none).
//
// Nesting is counted from the root: each segment of a table header counts two levels (each may
// step through an array of tables), each further segment of a dotted key one, each array and
// inline table one. The count never falls below the depth toml++ builds.
std::optional<TomlTextFault> PreScanToml(std::string_view text) {
  enum class State { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
  State state = State::Plain;
  uint32_t line = 1;
  uint32_t column = 0;
  // Whether a value is being read (after = until the end of its line, or of its brackets),
  // and whether a bare word (a key, a number, a word the parser will refuse) is.
  bool inValue = false;
  bool bare = false;
  // The arrays and inline tables open around this point, each with the level it stands at.
  struct Open {
    char bracket;
    int level;
  };
  std::vector<Open> open;
  bool inHeader = false;
  bool inInlineKey = false;  // dots separate the segments of a key inside an inline table
  int tableLevel = 0;        // the level of the table the last header opened
  int level = 1;             // the level of what the key or value being read defines
  auto EndLine = [&] {
    bare = false;
    if (open.empty()) {
      inValue = false;
      inHeader = false;
      level = tableLevel + 1;
    }
  };
  size_t i = 0;
  auto next = [&]() {
    const char c = text[i++];
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    return c;
  };
  auto ahead = [&](std::string_view token) { return text.substr(i, token.size()) == token; };
  auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  auto fault = [&](const std::string& reason) { return TomlTextFault{line, column, reason}; };
  auto tooDeep = [&] {
    return fault("tables, keys and values nest more than " + std::to_string(kMaxTomlNesting) +
                 " levels deep");
  };
  while (i < text.size()) {
    switch (state) {
      case State::Plain: {
        if (!bare && (ahead("\"\"\"") || ahead("'''"))) {
          state = text[i] == '"' ? State::MultiBasic : State::MultiLiteral;
          next(), next(), next();
          break;
        }
        const char c = next();
        if (!isAscii(c)) return fault(kStrayNonAscii);
        if (c == '#') {
          state = State::Comment;
          bare = false;
        } else if (c == '\n') {
          EndLine();
        } else if (c == ' ' || c == '\t' || c == '\r') {
          bare = false;
        } else if ((c == '"' || c == '\'') && !bare) {
          state = c == '"' ? State::Basic : State::Literal;
        } else if (inValue) {
          // Only white space, ], }, a comma and # end a bare value for the parser.
          if (c == ']' || c == '}') {
            bare = false;
            inInlineKey = false;
            if (!open.empty()) {
              level = open.back().level;
              open.pop_back();
            }
          } else if (c == ',') {
            bare = false;
            if (!open.empty()) {
              inInlineKey = open.back().bracket == '{';
              level = open.back().level + 1;
            }
          } else if ((c == '[' || c == '{') && !bare) {
            open.push_back({c, level});
            inInlineKey = c == '{';
            if (++level > kMaxTomlNesting) return tooDeep();
          } else if (c == '.' && inInlineKey) {
            bare = false;
            if (++level > kMaxTomlNesting) return tooDeep();
          } else if (c == '=' && inInlineKey) {
            inInlineKey = false;
          } else if (c != '=' || bare) {
            bare = true;
          }
        } else if (c == '=') {
          inValue = true;
          bare = false;
        } else {
          bare = c != '[' && c != ']' && c != '.';
          if (c == '[' && !inHeader) {
            inHeader = true;
            level = 2;
          } else if (c == ']' && inHeader) {
            inHeader = false;
            tableLevel = level;
            level = tableLevel + 1;
          } else if (c == '.' && (level += inHeader ? 2 : 1) > kMaxTomlNesting) {
            return tooDeep();
          }
        }
        break;
      }
      case State::Comment:
        if (next() == '\n') {
          state = State::Plain;
          EndLine();
        }
        break;
      case State::Basic:
      case State::Literal: {
        const char c = next();
        if (state == State::Basic && c == '\\' && i < text.size() && text[i] != '\n') {
          next();
        } else if (c == (state == State::Basic ? '"' : '\'') || c == '\n') {
          state = State::Plain;
          if (c == '\n') EndLine();
        }
        break;
      }
      case State::MultiBasic:
      case State::MultiLiteral: {
        const char quote = state == State::MultiBasic ? '"' : '\'';
        if (ahead(std::string(3, quote))) {
          next(), next(), next();
          // Up to two more quotes belong to the text.
          for (int k = 0; k < 2 && i < text.size() && text[i] == quote; ++k) next();
          state = State::Plain;
          break;
        }
        const char c = next();
        if (state != State::MultiBasic || c != '\\' || i >= text.size()) break;
        // The parser asks whether what follows a backslash, and the first letter after any
        // spaces or tabs there, is white space.
        size_t end = i;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
        if (end < text.size() && !isAscii(text[end])) {
          while (i <= end) next();
          return fault(kStrayNonAscii);
        }
        if (end < text.size() && (text[end] == '\n' || text[end] == '\r')) {
          // A line-ending backslash: the white space after it goes, up to the next text.
          while (i < text.size() &&
                 std::string_view(" \t\r\n").find(text[i]) != std::string_view::npos) {
            next();
          }
          if (i < text.size() && !isAscii(text[i])) {
            next();
            return fault(kStrayNonAscii);
          }
        } else {
          next();  // an escaped character
        }
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace pulsewell
