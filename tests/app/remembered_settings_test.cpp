// The remembered settings' file: its text both ways, every bad file ignored with one debug
// line and without a hang, and the atomic write.
#include "app/remembered_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

// Exercises the settings from the inside out: text parsed and formatted in memory, then the path
// built from environment variables, then loading and saving real files in temporary directories.
// The environment belongs to the whole process, and the path test ends with XDG_STATE_HOME and
// HOME unset, so a test run after it cannot count on either.
TEST(RememberedSettings, TheTextReadsBackAsWritten) {
  // The rows reach both ends of the volume range, 0 and 100, and include an empty name, a
  // non-ASCII one and one holding the "=" that also separates key from value.
  const RememberedSettings cases[] = {
      {"Light Meditation (15m)", 65, true},
      {"", 50, false},
      {"Rain = river (mine)", 0, false},
      {"Über", 100, true},
  };
  for (const RememberedSettings& settings : cases) {
    std::string why;
    const std::optional<RememberedSettings> read = ParseSettings(FormatSettings(settings), &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, settings) << settings.presetName;
  }
  std::string why;
  // No preset line is given, so the name is expected to stay empty; "left" reads as true.
  const auto spaced = ParseSettings("  volume=35 \r\n\n# note\ntime =left\n", &why);
  ASSERT_TRUE(spaced) << why;
  EXPECT_EQ(*spaced, (RememberedSettings{"", 35, true}));
}

TEST(RememberedSettings, TextsNotOfItsFormAreRefused) {
  // In the last text the preset line is well formed, so one bad line must refuse the whole text.
  for (const char* text : {"", "\n# only a comment\n", "volume 50\n", "volume = 101\n",
                           "volume = -5\n", "volume = 5x\n", "volume =\n", "time = later\n",
                           "colour = blue\n", "\x01\x02\x03", "preset = A\nvolume = 1e3\n"}) {
    std::string why;
    EXPECT_FALSE(ParseSettings(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(RememberedSettings, ThePathFollowsXdgStateHomeThenHome) {
  setenv("XDG_STATE_HOME", "/s", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(StateFilePath(), "/s/pulsewell/state");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(StateFilePath(), "/h/.local/state/pulsewell/state");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(StateFilePath(), "/h/.local/state/pulsewell/state");
  unsetenv("HOME");
  EXPECT_EQ(StateFilePath(), "");
}

// Each bad file: nothing read, exactly one debug line, no hang (a FIFO without a writer).
TEST(RememberedSettings, BadFilesAreIgnoredWithOneDebugLine) {
  test::TemporaryDirectory folder{"pulsewell-state"};
  const std::filesystem::path base = folder.Path();
  std::ofstream(base / "empty");
  std::ofstream(base / "corrupt") << "volume = loud\n";
  // The comment line alone is longer than kStateFileLimit, so the well-formed volume line lies
  // wholly past the limit.
  std::ofstream(base / "huge") << "# " << std::string(kStateFileLimit, 'x') << "\nvolume = 5\n";
  // A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
  // here.
  ASSERT_EQ(mkfifo((base / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(base / "folder");
  std::filesystem::create_symlink(base / "loop", base / "loop");
  // The target comes first, then the link. "dangling" exists as a directory entry, so it must be
  // reported, unlike "missing" below.
  std::filesystem::create_symlink(base / "nowhere", base / "dangling");
  setenv("PULSEWELL_DEBUG", "1", 1);
  for (const char* name : {"empty", "corrupt", "huge", "fifo", "folder", "loop", "dangling"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSettings((base / name).string())) << name;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << name << ": " << printed;
    EXPECT_NE(printed.find("pulsewell: remembered settings"), std::string::npos) << printed;
  }
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadSettings((base / "missing").string()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no file is no fault";
  unsetenv("PULSEWELL_DEBUG");
  ::testing::internal::CaptureStderr();
  // The same file printed a line above, so only the variable's absence explains the silence.
  EXPECT_FALSE(LoadSettings((base / "corrupt").string()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "silent without PULSEWELL_DEBUG";
}

// The folders are made; the file is replaced whole, and nothing else is left beside it.
TEST(RememberedSettings, SavingReplacesTheFileWhole) {
  test::TemporaryDirectory folder{"pulsewell-state"};
  const std::string path = (folder.Path() / "a" / "b" / "state").string();
  SaveSettings(path, {"Deep Meditation (30m)", 35, false});
  // Every field differs from the first save, so anything left of it would show in the comparison.
  SaveSettings(path, {"Power Sleep (10m)", 40, true});
  const std::optional<RememberedSettings> read = LoadSettings(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (RememberedSettings{"Power Sleep (10m)", 40, true}));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "a" / "b")) {
    EXPECT_EQ(entry.path().filename(), "state");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  struct stat status {};
  ASSERT_EQ(stat((folder.Path() / "a").c_str(), &status), 0);
  // The mask drops the file type bits; a usual umask of 022 on default permissions would give 0755
  // instead.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace pulsewell
