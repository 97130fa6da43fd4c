#include "platform/host/message_box.h"

#include <SDL.h>

#include "platform/host/session_bus.h"

namespace pulsewell::platform {

bool ShowErrorMessageBox(const std::string& title, const std::string& text) {
  // SDL shows it from a process of its own on X11, so the program's window state is untouched.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
    return true;
  HostDebug(std::string("cannot show a message box: ") + SDL_GetError());
  return false;
}

}  // namespace pulsewell::platform
