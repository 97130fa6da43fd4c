// The committed artwork (app/art), embedded into the program at build time by
// app/embed_art.cmake.
#pragma once

#include <cstddef>

namespace pulsewell {

struct ArtFile {
  const unsigned char* bytes;
  size_t size;
};

extern const ArtFile kArtSkin;            // bitmap 137
extern const ArtFile kArtPlayStrip;       // bitmap 138
extern const ArtFile kArtTransportStrip;  // bitmap 139
extern const ArtFile kArtHelpStrip;       // bitmap 142
extern const ArtFile kArtIcon;            // icon 101

}  // namespace pulsewell
