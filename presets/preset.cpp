#include "presets/preset.h"

#include <cstring>
#include <new>

#include "platform/system/system.h"

namespace pulsewell {

namespace {

void CopyRecord(Preset& preset, const PresetRecord& record) {
  preset.segments = record.segments;
  preset.segmentCount = record.segmentCount;
  preset.cues = record.cues;
  preset.cueCount = record.cueCount;
  preset.palettes = record.palettes;
  preset.fadeInSeconds = record.fadeInSeconds;
  preset.fadeOutSeconds = record.fadeOutSeconds;
  preset.durationSeconds = record.durationSeconds;
  preset.description = record.description;
  preset.segmentEndMs.assign(static_cast<size_t>(record.segmentCount), 0);
  int32_t sum = 0;
  for (int i = 0; i < record.segmentCount; ++i) {
    sum += record.segments[i].durationSeconds * 1000;
    preset.segmentEndMs[i] = sum;
  }
}

}  // namespace

void BuildPreset(Preset& preset, PresetDef& entry, const std::string& directory) {
  CopyRecord(preset, RecordOf(entry));
  preset.sampleDirectory = directory;

  CueDef& first = entry.cues[0];
  preset.firstCueBareName = first.fileName;
  if (first.fileName == nullptr) return;

  const size_t nameLength = std::strlen(first.fileName);
  char* joined = new (std::nothrow) char[directory.size() + nameLength + 1];
  if (joined == nullptr) return;  // keeps the bare name
  std::memcpy(joined, directory.data(), directory.size());
  std::memcpy(joined + directory.size(), first.fileName, nameLength + 1);
  first.fileName = joined;
}

void BuildUserPreset(Preset& preset, const PresetRecord& record) {
  CopyRecord(preset, record);
  // Every name has its directory: DestroyPreset finds nothing to release.
  preset.firstCueBareName = record.cueCount > 0 ? record.cues[0].fileName : nullptr;
}

void DestroyPreset(Preset& preset) {
  if (preset.cues == nullptr || preset.cueCount == 0) return;
  CueDef& first = preset.cues[0];
  if (first.fileName != nullptr && first.fileName != preset.firstCueBareName) {
    delete[] first.fileName;
    first.fileName = preset.firstCueBareName;
  }
}

void BuildPresetTable(PresetTable& table, const std::string& directory, const PresetShelf* shelf) {
  for (int k = 0; k < kPresetCount; ++k) {
    Preset* preset = new (std::nothrow) Preset;
    if (preset == nullptr) continue;
    BuildPreset(*preset, kPresetCatalogue[k], directory);
    table.slots[k] = preset;
  }
  for (int k = kPresetCount; shelf != nullptr && k < shelf->Count(); ++k) {
    Preset* preset = new (std::nothrow) Preset;
    // A failed allocation leaves this slot null; later presets still land at their own index.
    if (preset == nullptr) continue;
    BuildUserPreset(*preset, shelf->Record(k));
    table.slots[k] = preset;
  }
}

void DestroyPresetTable(PresetTable& table) {
  for (Preset*& slot : table.slots) {
    if (slot == nullptr) continue;
    DestroyPreset(*slot);
    delete slot;
    slot = nullptr;
  }
}

std::string ExecutableDirectory() {
  const std::string path = platform::ExecutablePath();
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace pulsewell
