// Linked into every unit test: they draw on SDL's offscreen driver, so they run the same with
// or without a display (a driver asked for in the environment is kept).
#include <stdlib.h>

namespace {

const bool offscreenChosen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

}  // namespace
