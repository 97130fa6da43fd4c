/*
 * Replaces Xlib's I/O error handler with one that ends the process itself, since Xlib treats such
 * an error as fatal.
 */
#include "platform/host/display_loss.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "platform/system/system.h"

namespace pulsewell::platform::detail {
namespace {

int OnDisplayLost(Display*) {
  std::fputs("pulsewell: the connection to the display was lost\n", stderr);
  ExitProcess(1);
}

}  // namespace

void InstallDisplayLossExit() {
  XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace pulsewell::platform::detail
