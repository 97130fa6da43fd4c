// pulsewell-samples DIRECTORY: writes the cue samples "waterrunning.wav" and "chant.wav" into
// DIRECTORY. Run by the build; the output is the same on every run.
#include <cstdio>
#include <string>

#include "tools/samples/chant_sample.h"
#include "tools/samples/sample_wav.h"
#include "tools/samples/water_sample.h"

int main(int argc, char** argv) {
  using namespace pulsewell::samples;
  if (argc != 2) {
    std::fprintf(stderr, "usage: pulsewell-samples DIRECTORY\n");
    return 2;
  }
  const std::string directory = std::string(argv[1]) + "/";
  // Water under the tones sits lower than the chant, which stands on its own.
  const struct {
    const char* name;
    SampleSound sound;
    double peak;
  } files[] = {
      {"waterrunning.wav", SynthesiseWater(), 0.5},
      {"chant.wav", SynthesiseChant(), 0.7},
  };
  for (const auto& file : files) {
    const std::string path = directory + file.name;
    if (!WriteCanonicalWav(path, file.sound, file.peak)) {
      std::fprintf(stderr, "pulsewell-samples: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
