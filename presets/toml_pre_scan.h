// A scan of a preset file's text before toml++ parses it, refusing what the parser cannot take
// safely. toml++ 3.3.0 (what Debian 12 ships) has two faults that a file can reach:
//
// - Undefined behaviour on some bytes beyond ASCII outside texts and comments: the parser
//   reaches TOML_UNREACHABLE in its Unicode white-space tables for them (upstream issues 190
//   and 295), mended upstream by pull request 305 (July 2026), after the 3.4.0 release.
// - Recursion once per level of nesting (`parser::update_region_ends` and the tree's
//   destructors), with no bound on dotted keys or table headers (TOML_MAX_NESTED_VALUES bounds
//   only arrays and inline tables inside a value): `a.a.a…= 1` some 225,000 levels deep (about
//   450 KB) overflows an 8 MiB stack, 20,000 levels do under AddressSanitizer. 3.4.0 and
//   upstream's parser after that mend recurse the same way: no version bounds it.
//
// A preset needs 4 levels; refusing more than kMaxTomlNesting keeps the parser's stack use
// to a few tens of KiB on any thread, so it needs no thread of its own. The scan can go once
// the packaged toml++ has that mend and bounds its nesting itself.
//
// Any thread; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulsewell {

inline constexpr int kMaxTomlNesting = 100;

struct TomlTextFault {
  uint32_t line = 0;    // from 1
  uint32_t column = 0;  // from 1, in bytes
  std::string reason;
};

// The first place in `text` (without its byte order mark) that the parser must not see.
std::optional<TomlTextFault> PreScanToml(std::string_view text);

}  // namespace pulsewell
