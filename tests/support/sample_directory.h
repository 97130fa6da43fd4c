// Where the tests find the generated cue samples.
#pragma once

#include <string>

namespace pulsewell::test {

// The folder beside the executables that holds the generated samples (CTest names it in
// PULSEWELL_BIN_DIR), with a trailing "/". Without the variable the calling test fails there,
// rather than later on a sample it cannot find; "./" is returned then.
std::string SampleDirectory();

}  // namespace pulsewell::test
