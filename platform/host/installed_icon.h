// Where the program's own icon file lies once installed, for services that name it by file
// (the media panel's artwork). The install puts the program in <prefix>/lib/pulsewell and its
// icons in <prefix>/share/icons/hicolor/<size>/apps; a build tree keeps the same shape with
// the program in bin/.
//
// Threads: any.
#pragma once

#include <string>

namespace pulsewell::platform {

// file:// URL of the largest installed <name>.png beside the running executable; empty when
// there is none.
std::string InstalledIconUrl(const std::string& name);

}  // namespace pulsewell::platform
