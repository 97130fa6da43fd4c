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

// The bitmaps and the icon drawn at 2x, 3x and 4x (art_data_scaled.cpp; the icon as 32-bit
// BMPs with alpha).
extern const ArtFile kArtSkin2x, kArtSkin3x, kArtSkin4x;
extern const ArtFile kArtPlayStrip2x, kArtPlayStrip3x, kArtPlayStrip4x;
extern const ArtFile kArtTransportStrip2x, kArtTransportStrip3x, kArtTransportStrip4x;
extern const ArtFile kArtHelpStrip2x, kArtHelpStrip3x, kArtHelpStrip4x;
extern const ArtFile kArtIcon2x, kArtIcon3x, kArtIcon4x;

}  // namespace pulsewell
