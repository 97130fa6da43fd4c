/*
 * Guesses which name a mistyped text was aiming at. NearestName cuts each lowered name at its
 * spaces, gives the prefixes that a single name begins with to EditsToAPrefix, and keeps the
 * closest. A tie between two names, or too many edits, gives an empty string.
 */
#include "tools/render/name_suggestion.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "tools/render/lower_case.h"

namespace pulsewell::render {

namespace {

// The fewest edits from `typed` to any prefix of `candidate`.
size_t EditsToAPrefix(const std::string& typed, const std::string& candidate) {
  const size_t n = typed.size();
  std::vector<std::vector<size_t>> d(candidate.size() + 1, std::vector<size_t>(n + 1));
  for (size_t j = 0; j <= n; ++j) d[0][j] = j;
  size_t best = n;
  for (size_t i = 1; i <= candidate.size(); ++i) {
    d[i][0] = i;
    for (size_t j = 1; j <= n; ++j) {
      const size_t change = candidate[i - 1] == typed[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap costs one edit where two changes would cost 2: for "lihgt" against "light", d[4][4]
      // becomes d[2][2] + 1 = 1.
      if (i > 1 && j > 1 && candidate[i - 1] == typed[j - 2] && candidate[i - 2] == typed[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    // The last column has all of `typed` used up, so taking the minimum over the rows leaves the
    // rest of the candidate free: "med" against "meditation" costs 0.
    best = std::min(best, d[i][n]);
  }
  return best;
}

}  // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& names) {
  const std::string wanted = LowerCase(typed);
  if (wanted.empty()) return {};
  std::vector<std::string> lowered;
  for (const std::string& name : names) lowered.push_back(LowerCase(name));

  std::string best;
  size_t bestEdits = SIZE_MAX;
  size_t bestOwner = SIZE_MAX;
  bool tied = false;
  for (size_t owner = 0; owner < lowered.size(); ++owner) {
    const std::string& name = lowered[owner];
    for (size_t end = name.find(' ');; end = name.find(' ', end + 1)) {
      const std::string prefix = name.substr(0, end);
      const auto sharing = std::count_if(
          lowered.begin(), lowered.end(),
          [&](const std::string& other) { return other.compare(0, prefix.size(), prefix) == 0; });
      // Two names that are equal once lowered share every prefix, so neither is ever suggested.
      const size_t edits = sharing == 1 ? EditsToAPrefix(wanted, prefix) : SIZE_MAX;
      if (edits < bestEdits) {
        best = prefix;
        bestEdits = edits;
        bestOwner = owner;
        tied = false;
      } else if (edits == bestEdits && edits != SIZE_MAX && owner != bestOwner) {
        // Equally near prefixes of one owner are no tie; the shorter, found first, stays.
        tied = true;
      }
      if (end == std::string::npos) break;
    }
  }
  // Five letters allow max(1, 5 / 4) = 1 edit, eight allow 2. With no candidate bestEdits is still
  // SIZE_MAX and fails here as well.
  if (tied || bestEdits > std::max<size_t>(1, wanted.size() / 4)) return {};
  return best;
}

}  // namespace pulsewell::render
