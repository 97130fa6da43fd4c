// The name a user most likely meant when what they typed names nothing: "lihgt" -> "light".
#pragma once

#include <string>
#include <vector>

namespace pulsewell::render {

// Among the word-boundary prefixes of `names` that identify one name ("light", "light
// meditation", ...), the one nearest to `typed` (case-insensitive; an edit is an insertion,
// deletion, change or swap of neighbours, and typing can stop anywhere in the prefix), if it is
// within a quarter of the typed length (at least one edit) and no other name is as near.
// "" when there is none.
std::string NearestName(const std::string& typed, const std::vector<std::string>& names);

}  // namespace pulsewell::render
