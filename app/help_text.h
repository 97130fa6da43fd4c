// The help page's text: a version line, an empty line and four paragraphs separated by empty
// lines. Line feeds are the only breaks; the drawing wraps everything else.
#pragma once

namespace pulsewell {

extern const wchar_t kHelpText[];

}  // namespace pulsewell
