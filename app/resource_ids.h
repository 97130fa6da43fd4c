// Resource identifiers of the program, shared by the resource code and the windows that load
// them.
#pragma once

namespace pulsewell {

inline constexpr unsigned kIdsTitle = 1;      // "Pulsewell"
inline constexpr unsigned kIdsClassName = 2;  // "PULSEWELL"
inline constexpr unsigned kIdiIcon = 101;
inline constexpr unsigned kIddAboutPortrait = 105;
inline constexpr unsigned kIddAboutLandscape = 106;
inline constexpr unsigned kIdbSkin = 137;
inline constexpr unsigned kIdbPlayStrip = 138;
inline constexpr unsigned kIdbTransportStrip = 139;
inline constexpr unsigned kIdbHelpStrip = 142;
inline constexpr unsigned kIddHelp = 143;
inline constexpr unsigned kIdrAccelerators = 2;
inline constexpr unsigned kIdrDesktopKeys = 3;  // the desktop's keys, beside the device's table

}  // namespace pulsewell
