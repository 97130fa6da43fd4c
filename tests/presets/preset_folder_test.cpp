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
    const std::string number = std::to_string(i);
    std::ofstream(folder.Path() / ("p" + number + ".toml")) << Preset("P" + number);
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

// A folder of thousands: the line names a few left out and counts the rest. Names from the
// folder reach the messages escaped, as a terminal may show them.
TEST(PresetFolder, ALargeFolderGivesOneShortLineAndNamesAreEscaped) {
  test::TemporaryDirectory folder;
  const char* const good = "name = \"P\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n";
  for (int i = 100000; i < 110000; ++i) {
    std::ofstream(folder.Path() / (std::to_string(i) + ".toml")) << good;
  }
  std::ofstream(folder.Path() / "\x1b[2Jbad.toml") << "name = 1\n";
  std::ofstream(folder.Path() / "z\x1b]0;owned\a\xc2\x9b.toml") << good;

  const FolderPresets read = ReadPresetFolder(folder.Path().string(), "/samples/");
  ASSERT_EQ(read.presets.size(), 16u);
  // The bad file's two errors, then the line.
  ASSERT_EQ(read.messages.size(), 3u);
  const std::string path = folder.Path().string();
  for (const std::string& message : read.messages) ASSERT_EQ(message.rfind(path, 0), 0u);
  EXPECT_EQ(read.messages[0].substr(path.size()),
            "/\\u001B[2Jbad.toml:1:8: name must be a text in quotes");
  EXPECT_EQ(read.messages[2].substr(path.size()),
            ": only 16 presets fit; left out: 100016.toml 100017.toml 100018.toml 100019.toml "
            "100020.toml and 9980 more");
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
