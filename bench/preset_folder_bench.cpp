// What the user's preset folder adds to the player's start: reading and checking 16 preset
// files (each the longest built-in, 24 segments, written out by the preset file writer) in
// one folder, as ReadPresetFolder does before the window exists.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "presets/preset.h"
#include "presets/preset_file_writer.h"
#include "presets/preset_folder.h"

namespace pulsewell {
namespace {

class PresetFolder {
 public:
  PresetFolder() {
    char name[] = "/tmp/pulsewell-bench.XXXXXX";
    path = mkdtemp(name);
    const std::string text =
        WritePresetText("Intense", RecordOf(kPresetCatalogue[1]), nullptr).text;
    for (int i = 0; i < 16; ++i) {
      std::ofstream(path / ("preset-" + std::to_string(10 + i) + ".toml")) << text;
    }
  }
  ~PresetFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void BM_ReadSixteenPresetFiles(benchmark::State& state) {
  PresetFolder folder;
  for (auto _ : state) {
    FolderPresets read = ReadPresetFolder(folder.path.string(), "/samples/");
    if (read.presets.size() != 16 || !read.messages.empty()) state.SkipWithError("unread");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadSixteenPresetFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pulsewell

BENCHMARK_MAIN();
