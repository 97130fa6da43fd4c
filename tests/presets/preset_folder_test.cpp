// The preset folder: *.toml files in name order, at most 16, bad ones left out with their
// messages, a missing folder no error; where the folder is.
#include "presets/preset_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

std::string Preset(const std::string& name) {
  return "name = \"" + name + "\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n";
}

TEST(PresetFolder, ReadsTomlFilesInNameOrderAndLeavesOutTheSeventeenthAndBadOnes) {
  test::TemporaryDirectory folder;
  for (int i = 20; i >= 3; --i) {  // 18 good files, written in reverse
    std::ofstream(folder.Path() / ("p" + std::to_string(i) + ".toml"))
        << Preset("P" + std::to_string(i));
  }
  std::ofstream(folder.Path() / "bad.toml") << "name = 1\n";
  std::ofstream(folder.Path() / ".hidden.toml") << Preset("Hidden");
  std::ofstream(folder.Path() / "notes.txt") << Preset("Text");

  const FolderPresets read = ReadPresetFolder(folder.Path().string(), "/samples/");
  ASSERT_EQ(read.presets.size(), 16u);
  // Name order is byte order: p10 .. p19, then p20, p3 .. p7 (p8, p9 left out).
  EXPECT_EQ(read.presets[0]->name, "P10");
  EXPECT_EQ(read.presets[10]->name, "P20");
  EXPECT_EQ(read.presets[11]->name, "P3");
  EXPECT_EQ(read.presets[15]->name, "P7");
  ASSERT_EQ(read.messages.size(), 3u);
  EXPECT_EQ(read.messages[0],
            (folder.Path() / "bad.toml").string() + ":1:8: name must be a text in quotes");
  EXPECT_EQ(read.messages[2],
            folder.Path().string() + ": only 16 presets fit; left out: p8.toml p9.toml");
}

TEST(PresetFolder, AFolderThatIsNotThereIsNoError) {
  const FolderPresets read = ReadPresetFolder("/nonexistent/pulsewell/presets", "/samples/");
  EXPECT_TRUE(read.presets.empty());
  EXPECT_TRUE(read.messages.empty());
}

// Sets or clears an environment variable for the object's life.
class ScopedVariable {
 public:
  ScopedVariable(const char* variable, const char* value) : name(variable) {
    if (const char* old = std::getenv(name)) previous = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedVariable() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

 private:
  const char* name;
  std::optional<std::string> previous;
};

TEST(PresetFolder, LiesInTheConfigurationFolder) {
  {
    ScopedVariable config("XDG_CONFIG_HOME", "/xdg");
    ScopedVariable home("HOME", "/home/u");
    EXPECT_EQ(UserPresetFolder(), "/xdg/pulsewell/presets");
  }
  {
    // A relative XDG_CONFIG_HOME is to be ignored, as an empty one.
    ScopedVariable config("XDG_CONFIG_HOME", "relative");
    ScopedVariable home("HOME", "/home/u");
    EXPECT_EQ(UserPresetFolder(), "/home/u/.config/pulsewell/presets");
  }
  {
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    ScopedVariable home("HOME", nullptr);
    EXPECT_EQ(UserPresetFolder(), "");
  }
}

}  // namespace
}  // namespace pulsewell
