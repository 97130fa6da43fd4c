// Times of a timeline as people write them: "m:ss", or "h:mm:ss" from an hour on. The preset
// files read and write them; the renderer shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pulsewell {

// "0:10", "25:00", "1:30:00".
std::string ClockText(int64_t seconds);

// Seconds from "m:ss" or "h:mm:ss" (minutes may exceed 59 in "m:ss"); -1 when malformed.
int64_t ParseClockText(std::string_view text);

}  // namespace pulsewell
