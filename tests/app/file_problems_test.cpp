// The user's file problems told once per reading: through the desktop's notification service
// where one runs (the fake one on the private session bus), otherwise as lines in the
// description box of the preset concerned.
#include "app/file_problems.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_notification_service.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

using test::WaitUntil;

class FileProblems : public ::testing::Test {
 protected:
  void SetUp() override { StartFileProblemReports(); }
  void TearDown() override {
    ReportPresetReading({});
    StopFileProblemReports();
  }
  static void Settle() { ASSERT_TRUE(WaitUntil(FileProblemReportsSettled)); }
};

TEST_F(FileProblems, WithoutANotificationServiceTheyAreLinesInTheDescriptionBox) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  ReportPresetReading({"a.toml:1:1: bad", "b.toml:2:1: worse"});
  ReportCueLoad(5, "Light Meditation (15m)", "warning: cue sample 'x.wav' left out");
  ReportCueLoad(6, "Deep Meditation (30m)", "");
  Settle();
  const std::wstring folder = L"a.toml:1:1: bad\nb.toml:2:1: worse";
  EXPECT_EQ(DescriptionNote(3), folder);
  EXPECT_EQ(DescriptionNote(5), folder + L"\nwarning: cue sample 'x.wav' left out");
  EXPECT_EQ(DescriptionNote(6), folder);
  // A new reading forgets the old one's problems.
  ReportPresetReading({});
  Settle();
  EXPECT_EQ(DescriptionNote(3), L"");
  EXPECT_EQ(DescriptionNote(5), L"");
}

TEST_F(FileProblems, WithAServiceEachIsNotifiedOncePerReadingAndAStoppedCueOnce) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeNotificationService service;
  std::string why;
  ASSERT_TRUE(service.Start(&why)) << why;
  ReportPresetReading({"a.toml:1:1: bad"});
  for (int i = 0; i < 3; ++i) ReportCueLoad(5, "Light Meditation (15m)", "warning: cue left out");
  Settle();
  ASSERT_TRUE(WaitUntil([&] { return service.ShownSoFar().size() >= 2; }));
  ReportPresetReading({"a.toml:1:1: bad"});  // read again: told again
  ReportCueLoad(5, "Light Meditation (15m)", "warning: cue left out");
  Settle();
  ASSERT_TRUE(WaitUntil([&] { return service.ShownSoFar().size() >= 4; }));
  // A cue that stops while it plays is told from the thread that finds it, once.
  std::thread finder([] {
    for (int i = 0; i < 2; ++i) ReportCueStopped(7, "Bed", "cue sample 'bed.flac' stopped: bad");
  });
  finder.join();
  Settle();
  ASSERT_TRUE(WaitUntil([&] { return service.ShownSoFar().size() >= 5; }));
  const std::vector<test::FakeNotificationService::Shown> shown = service.ShownSoFar();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[4].summary, "A cue sample of Bed stopped");
  EXPECT_EQ(shown[4].body, "cue sample 'bed.flac' stopped: bad");
  EXPECT_EQ(shown[0].appName, "Pulsewell");
  EXPECT_EQ(shown[0].summary, "A preset file was left out");
  EXPECT_EQ(shown[0].body, "a.toml:1:1: bad");
  EXPECT_EQ(shown[1].summary, "A cue sample of Light Meditation (15m) was left out");
  EXPECT_EQ(shown[1].body, "warning: cue left out");
  EXPECT_EQ(DescriptionNote(0), L"") << "notified, so not in the box";
  EXPECT_EQ(DescriptionNote(5), L"");
}

}  // namespace
}  // namespace pulsewell
