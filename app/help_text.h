// The help page's text: a version line, an empty line and four paragraphs separated by empty
// lines, then a fifth on the desktop's keys (it must still fit the fixed page). Line feeds are the
// only breaks; the drawing wraps everything else.
#pragma once

namespace pulsewell {

extern const wchar_t kHelpText[];

}  // namespace pulsewell
