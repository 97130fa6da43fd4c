// What the program does when the X server's connection breaks (the server ends, the session
// is logged out, the client is killed): it says so on standard error and ends at once with
// code 1, as it does when no display can be opened. Xlib's own handler calls exit(), whose
// static destructors would run under the still-working threads and wait on them for ever.
// Covers every connection of the process, the one of SDL's forked message box too.
//
// Threads: Install on the user-interface thread once SDL's video is up; the handler runs on
// whichever thread finds the connection broken.
#pragma once

namespace pulsewell::platform::detail {

void InstallDisplayLossExit();

}  // namespace pulsewell::platform::detail
