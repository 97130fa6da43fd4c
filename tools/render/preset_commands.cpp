/*
 * Checks preset files and exports presets, with problems and warnings on standard error and the
 * outcome in the exit code. The check reads each path afresh through ReadPresetFile. The export
 * takes its preset from RenderShelf, so the shelf has to be chosen before it runs. It settles the
 * output path first, because the cue names it writes depend on where the file will lie, then
 * builds the whole text in memory and passes it to WriteWholeFile.
 */
#include "tools/render/preset_commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/terminal_text.h"
#include "presets/preset.h"
#include "presets/preset_file.h"
#include "presets/preset_file_writer.h"
#include "tools/render/command_line.h"
#include "tools/render/cue_check_text.h"
#include "tools/render/output_name.h"
#include "tools/render/output_target.h"
#include "tools/render/preset_text.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

namespace {

constexpr int kExitFailure = 1;

// A built-in's cue by its bare sample name, a user preset's as its file wrote it; but the
// path of the sample the preset plays when that name, read beside the exported file at
// `exportPath`, would lead to another file (a cue that lay beside the preset's own file).
std::string CueName(const PresetShelf& shelf, int slot, int cue, const std::string& exportPath) {
  const std::string sampleDirectory = ExecutableDirectory();
  std::string written;
  std::string played;
  if (const UserPreset* user = shelf.User(slot)) {
    written = user->cueNames[cue];
    played = user->cuePaths[cue];
  } else {
    const char* name = shelf.Record(slot).cues[cue].fileName;
    const char* slash = std::strrchr(name, '/');
    written = slash == nullptr ? name : slash + 1;
    played = sampleDirectory + written;
  }
  // The error_code overloads report trouble without throwing. A sample that does not exist has
  // nothing to be compared with, so its written name stays. `equivalent` gives false for two
  // different files and also on an error, so a name that leads nowhere from the export's folder is
  // replaced by the absolute path too.
  std::error_code failed;
  if (!std::filesystem::exists(played, failed) ||
      std::filesystem::equivalent(CuePath(written, exportPath, sampleDirectory), played, failed)) {
    return written;
  }
  return std::filesystem::absolute(played, failed).string();
}

}  // namespace

int CheckPresetFiles(const std::vector<std::string>& paths) {
  bool allGood = true;
  for (const std::string& path : paths) {
    const PresetFileResult file = ReadPresetFile(path, ExecutableDirectory());
    for (const std::string& warning : file.warnings) {
      std::fprintf(stderr, "%s\n", TerminalText(warning).c_str());
    }
    // A file that gave no preset has no cues to look at; its empty list lets it pass on to the
    // error branch at the end of the loop.
    const std::vector<std::string> cueProblems =
        file.preset != nullptr ? CueProblems(*file.preset) : std::vector<std::string>{};
    for (const std::string& problem : cueProblems) {
      std::fprintf(stderr, "%s\n", TerminalText(problem).c_str());
    }
    // A preset that reads well but has a cue problem gets no summary line. The loop goes on, so
    // one bad file does not hide the results of the later ones.
    if (!cueProblems.empty()) {
      allGood = false;
      continue;
    }
    if (file.preset != nullptr) {
      const std::string line = path + ": " + PresetSummaryText(file.preset->name, file.preset->def);
      std::printf("%s\n", TerminalText(line).c_str());
      continue;
    }
    allGood = false;
    for (const std::string& error : file.errors) {
      std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
    }
  }
  std::fflush(stdout);
  return allGood ? 0 : kExitUsage;
}

std::string DefaultExportName(int slot) {
  return FileStem(RenderShelf().Name(slot)) + ".toml";
}

int ExportPreset(int slot, const std::string& output) {
  const PresetShelf& shelf = RenderShelf();
  const PresetRecord record = shelf.Record(slot);
  const std::string path = output.empty() ? DefaultExportName(slot) : output;
  // One name per cue, in the record's order: WritePresetText gets a bare pointer without a length,
  // so the vector has to match record.cueCount.
  std::vector<std::string> cueNames(static_cast<size_t>(record.cueCount));
  for (int i = 0; i < record.cueCount; ++i) cueNames[i] = CueName(shelf, slot, i, path);
  const PresetFileText file = WritePresetText(shelf.Name(slot), record, cueNames.data());
  // A shortened description is only a warning; the file is still written and the result can still
  // be 0.
  if (file.descriptionCut) {
    std::fprintf(stderr,
                 "pulsewell-render: the description is longer than the player's description "
                 "box; the file keeps the words that fit\n");
  }
  std::string error;
  if (!WriteWholeFile(path, file.text, error)) {
    std::fprintf(stderr, "pulsewell-render: %s\n", TerminalLines(error).c_str());
    return kExitFailure;
  }
  return 0;
}

}  // namespace pulsewell::render
