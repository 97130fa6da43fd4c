// A picture of a preset's timeline as an SVG document: three panels over one time axis in
// minutes (ear frequencies and carrier; beat; tone and noise levels), segment boundaries,
// the cue starts with their file names, and the preset's name and duration as the title.
//
// Each panel is a <g class="panel"> whose data-* attributes give its linear map (data-t0/t1
// minutes at data-x0/x1, data-v0/v1 at data-y0/y1), and each curve a <polyline
// class="series" data-series="..."> in it, so scripts can read values back off the picture.
#pragma once

#include <string>

namespace pulsewell::render {

std::string TimelinePlotSvg(int presetIndex);

}  // namespace pulsewell::render
