/*
 * Turns the folder named in the environment into a path prefix, failing the running test when it
 * is missing.
 */
#include "tests/support/sample_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pulsewell::test {

std::string SampleDirectory() {
  const char* bin = std::getenv("PULSEWELL_BIN_DIR");
  if (bin == nullptr) {
    ADD_FAILURE() << "PULSEWELL_BIN_DIR is not set: run the tests through CTest";
    return "./";
  }
  return std::string(bin) + "/";
}

}  // namespace pulsewell::test
