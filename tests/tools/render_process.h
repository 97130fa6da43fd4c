// Runs pulsewell-render as a process for the tests: the whole-run result (exit code,
// standard output and error), or its audio streamed from standard output block by block.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/wav_header.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell::render::test {

inline std::string RenderBinary() {
  const char* directory = std::getenv("PULSEWELL_BIN_DIR");
  return std::string(directory != nullptr ? directory : ".") + "/pulsewell-render";
}

// Single-quoted for sh.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory, removed with everything in it at the end of the test.
using ScratchDirectory = pulsewell::test::TemporaryDirectory;

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `shellCommand` (sh syntax; the renderer is $R) and collects its result.
inline Finished RunShell(const std::string& shellCommand) {
  ScratchDirectory capture;
  const std::string out = (capture.Path() / "out").string();
  const std::string err = (capture.Path() / "err").string();
  const std::string command = "R=" + Quoted(RenderBinary()) + "; " + shellCommand + " >" +
                              Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(("sh -c " + Quoted(command)).c_str());
  Finished finished;
  finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.out = ReadText(out);
  finished.err = ReadText(err);
  return finished;
}

// The renderer with `arguments` (already quoted where needed).
inline Finished RunRender(const std::string& arguments) {
  return RunShell("\"$R\" " + arguments);
}

// Reads a render's WAV from a pipe: the 44-byte header, then whole frames on demand.
class AudioStream {
 public:
  explicit AudioStream(const std::string& shellCommand) {
    pipe = popen(("R=" + Quoted(RenderBinary()) + "; " + shellCommand).c_str(), "r");
    if (pipe != nullptr) headerRead = std::fread(header, 1, sizeof header, pipe);
  }
  ~AudioStream() { Close(); }

  bool HasHeader() const { return headerRead == sizeof header; }
  uint32_t HeaderDataBytes() const { return ReadLe32(header + kWavDataSizeOffset); }

  // Up to `frames` interleaved stereo frames; fewer only at the end of the stream.
  std::vector<int16_t> Read(size_t frames) {
    std::vector<int16_t> samples(frames * 2);
    const size_t got = pipe != nullptr ? std::fread(samples.data(), 4, frames, pipe) : 0;
    samples.resize(got * 2);
    return samples;
  }

  // Waits for the process; its exit code.
  int Close() {
    if (pipe == nullptr) return exitCode;
    const int status = pclose(pipe);
    pipe = nullptr;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode;
  }

 private:
  std::FILE* pipe = nullptr;
  uint8_t header[kWavHeaderBytes] = {};
  size_t headerRead = 0;
  int exitCode = -1;
};

}  // namespace pulsewell::render::test
