// toml++ as the preset files use it: header-only, and reporting errors through its parse
// result instead of exceptions (this layer uses none). Every file that includes toml++
// includes it through here, so all see the same configuration.
#pragma once

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>
