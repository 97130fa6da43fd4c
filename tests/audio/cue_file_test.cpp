/*
 * Builds small WAV images in memory and checks which of them the cue parser accepts, where it
 * finds the samples and what format it reports. WavSpec starts out as a good file, a case
 * overrides a few fields, MakeWav turns them into bytes and Truncated cuts the end off, so the
 * parser tests need no disk. The on-disk fixture writes such images to a temporary directory for
 * ReadCueFile and adds paths that are missing, too large or not regular files. After a successful
 * read the test owns file.bytes and releases it with delete[].
 */
#include "audio/cue_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/cue_check.h"
#include "base/byte_order.h"
#include "tests/support/sample_directory.h"

namespace pulsewell {
namespace {

using Bytes = std::vector<uint8_t>;

// Byte by byte: g++ 12 under -fsanitize=thread misreads a ranged insert here as an overflow.
void PutId(Bytes& b, const char* id) {
  // Takes exactly four characters and leaves out the terminator, so an id must be at least four
  // long; "fmt " needs its trailing space.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// A WAV image assembled field by field, so each case changes exactly what it tests.
struct WavSpec {
  // The defaults give a valid file of 444 bytes. Cases use designated initializers, which must
  // follow the declaration order, so moving a field can break them.
  const char* riff = "RIFF";
  const char* wave = "WAVE";
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: consistent with channels and bits
  // Above 16, zero bytes fill up the chunk. Below 16 only the declared size shrinks, as the 16
  // bytes of fields are still written.
  uint32_t fmtSize = 16;
  const char* extraId = nullptr;  // a chunk between "fmt " and "data"
  uint32_t extraSize = 0;
  uint32_t dataBytes = 400;
  // 64 bits wide so that 0xFFFFFFFF can be declared and still differ from -1.
  int64_t declaredData = -1;   // -1: dataBytes
  uint32_t trailingBytes = 0;  // a chunk behind the samples
};

// With the default fields the samples start at 12 (RIFF header) + 8 + 16 (format chunk) + 8 (data
// header) = 44, the offset the tests count from.
Bytes MakeWav(const WavSpec& s) {
  Bytes b;
  PutId(b, s.riff);
  AppendLe32(b, 0);  // patched below
  PutId(b, s.wave);
  PutId(b, "fmt ");
  AppendLe32(b, s.fmtSize);
  AppendLe16(b, s.tag);
  AppendLe16(b, s.channels);
  AppendLe32(b, s.rate);
  const auto align =
      static_cast<uint16_t>(s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8);
  AppendLe32(b, s.rate * align);
  AppendLe16(b, align);
  AppendLe16(b, s.bits);
  // A size of 18 adds two zero bytes here, which moves the samples from 44 to 46.
  for (uint32_t i = 16; i < s.fmtSize; ++i) b.push_back(0);
  if (s.extraId != nullptr) {
    PutId(b, s.extraId);
    AppendLe32(b, s.extraSize);
    // RIFF chunks start on even offsets, so an odd chunk gets one pad byte that its size field
    // does not count: 25 declared, 26 written.
    for (uint32_t i = 0; i < s.extraSize + (s.extraSize & 1); ++i) b.push_back('x');
  }
  PutId(b, "data");
  AppendLe32(b, s.declaredData >= 0 ? static_cast<uint32_t>(s.declaredData) : s.dataBytes);
  for (uint32_t i = 0; i < s.dataBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  if (s.trailingBytes > 0) {
    PutId(b, "LIST");
    AppendLe32(b, s.trailingBytes);
    b.insert(b.end(), s.trailingBytes, 'L');
  }
  // Taken once everything is appended. The RIFF size leaves out its own id and size field: 444 - 8
  // = 436 for the defaults.
  const uint32_t riffSize = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riffSize, 4);
  return b;
}

// Works on its own copy and leaves the size fields as they were, so the header goes on promising
// bytes that are gone.
Bytes Truncated(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

struct Refused {
  const char* name;
  Bytes image;
};

// Cut to 47 bytes, the default image keeps 3 sample bytes, less than its 4-byte frame. In the
// 90-byte case the LIST body starts at 44 and would end at 144.
TEST(CueFile, RefusesMalformedImages) {
  const Refused cases[] = {
      {"empty", {}},
      {"43 bytes", Truncated(MakeWav({}), 43)},
      {"not RIFF", MakeWav({.riff = "RIFX"})},
      {"not WAVE", MakeWav({.wave = "AVI "})},
      {"float tag 3", MakeWav({.tag = 3, .bits = 32})},
      {"24-bit", MakeWav({.bits = 24})},
      {"zero channels", MakeWav({.channels = 0})},
      {"three channels", MakeWav({.channels = 3})},
      {"rate too low", MakeWav({.rate = 4000})},
      {"rate too high", MakeWav({.rate = 384000})},
      {"block alignment mismatch", MakeWav({.blockAlign = 2})},
      {"format chunk too short", MakeWav({.fmtSize = 14})},
      {"no samples after the header", Truncated(MakeWav({}), 44)},
      {"less than one frame", Truncated(MakeWav({}), 47)},
      {"chunk before data runs off the end",
       Truncated(MakeWav({.extraId = "LIST", .extraSize = 100}), 90)},
      {"no data chunk", Truncated(MakeWav({.extraId = "LIST", .extraSize = 0}), 44)},
  };
  for (const Refused& c : cases) {
    CueLayout layout;
    EXPECT_FALSE(ParseCueFile(c.image.data(), c.image.size(), layout)) << c.name;
  }
}

TEST(CueFile, RefusesDataBeforeFormat) {
  Bytes b;
  PutId(b, "RIFF");
  AppendLe32(b, 100);
  PutId(b, "WAVE");
  PutId(b, "data");
  AppendLe32(b, 8);
  b.insert(b.end(), 8, 0);
  // Bytes 12 to 36 of a default image are the format chunk: 8 of header and 16 of fields.
  const Bytes fmt = MakeWav({});
  b.insert(b.end(), fmt.begin() + 12, fmt.begin() + 36);  // a valid "fmt " chunk, too late
  CueLayout layout;
  EXPECT_FALSE(ParseCueFile(b.data(), b.size(), layout));
}

struct Accepted {
  const char* name;
  Bytes image;
  size_t offset;
  size_t length;
};

// The length is whole frames that are really present: 403 bytes in 4-byte frames give 400, and a
// declared 100000 over 400 real bytes also gives 400.
TEST(CueFile, FindsTheSamples) {
  const Accepted cases[] = {
      {"canonical", MakeWav({}), 44, 400},
      {"LIST before data, odd size padded", MakeWav({.extraId = "LIST", .extraSize = 25}),
       44 + 8 + 26, 400},
      {"18-byte format chunk", MakeWav({.fmtSize = 18}), 46, 400},
      {"chunk behind the samples is not played", MakeWav({.trailingBytes = 30}), 44, 400},
      {"data size beyond the file is cut", MakeWav({.dataBytes = 400, .declaredData = 100000}), 44,
       400},
      {"streaming size 0xFFFFFFFF", MakeWav({.declaredData = 0xFFFFFFFF}), 44, 400},
      {"partial last frame dropped", MakeWav({.dataBytes = 403}), 44, 400},
      {"8-bit mono 8 kHz", MakeWav({.channels = 1, .rate = 8000, .bits = 8, .dataBytes = 5}), 44,
       5},
  };
  for (const Accepted& c : cases) {
    CueLayout layout;
    // Fatal, because the layout means nothing after a refusal.
    ASSERT_TRUE(ParseCueFile(c.image.data(), c.image.size(), layout)) << c.name;
    EXPECT_EQ(layout.dataOffset, c.offset) << c.name;
    EXPECT_EQ(layout.dataLength, c.length) << c.name;
    EXPECT_LE(layout.dataOffset + layout.dataLength, c.image.size()) << c.name;
  }
}

// The byte rate follows from the other fields: 22050 frames of 2 bytes are 44100 per second. The
// 16-byte format chunk has no cbSize field, yet the layout must report 0.
TEST(CueFile, CopiesTheFormat) {
  const Bytes image = MakeWav({.channels = 1, .rate = 22050, .bits = 16});
  CueLayout layout;
  ASSERT_TRUE(ParseCueFile(image.data(), image.size(), layout));
  EXPECT_EQ(layout.format.wFormatTag, platform::WAVE_FORMAT_PCM);
  EXPECT_EQ(layout.format.nChannels, 1);
  EXPECT_EQ(layout.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(layout.format.nAvgBytesPerSec, 44100u);
  EXPECT_EQ(layout.format.nBlockAlign, 2);
  EXPECT_EQ(layout.format.wBitsPerSample, 16);
  EXPECT_EQ(layout.format.cbSize, 0);
}

class CueFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running at the same time out of each other's files.
    directory = std::filesystem::temp_directory_path() /
                ("cue_file_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::string Write(const char* name, const Bytes& bytes) {
    const std::string path = (directory / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  std::filesystem::path directory;
};

TEST_F(CueFileOnDisk, ReadsAWholeFile) {
  const Bytes image = MakeWav({.extraId = "LIST", .extraSize = 4});
  CueFile file;
  ASSERT_TRUE(ReadCueFile(Write("good.wav", image).c_str(), file));
  ASSERT_EQ(file.size, image.size());
  EXPECT_EQ(std::memcmp(file.bytes, image.data(), image.size()), 0);
  // The LIST chunk adds 8 bytes of header and 4 of body before the data chunk.
  EXPECT_EQ(file.layout.dataOffset, 44u + 12u);
  delete[] file.bytes;
}

TEST_F(CueFileOnDisk, TreatsUnusableFilesAsMissing) {
  // The header stays valid, so the size alone is the ground for refusal, one byte over the limit.
  const std::string oversized = Write("huge.wav", MakeWav({}));
  std::filesystem::resize_file(oversized, kMaxCueFileBytes + 1);  // sparse: costs no disk
  std::filesystem::create_directory(directory / "folder.wav");
  const std::string cases[] = {
      (directory / "missing.wav").string(),
      (directory / "folder.wav").string(),
      oversized,
      Write("short.wav", Truncated(MakeWav({}), 43)),
      Write("float.wav", MakeWav({.tag = 3, .bits = 32})),
  };
  for (const std::string& path : cases) {
    CueFile file;
    EXPECT_FALSE(ReadCueFile(path.c_str(), file)) << path;
    // A refused file must leave no buffer behind, as the caller would not free one.
    EXPECT_EQ(file.bytes, nullptr) << path;
  }
}

// A name that turns into a FIFO at any moment (renamed back and forth by another thread)
// never makes a read wait for a writer: the open does not block and the open descriptor is
// what is checked, so every read either gets the regular file or refuses the FIFO.
TEST_F(CueFileOnDisk, ANameSwappedForAFifoNeverBlocksARead) {
  const std::string wav = Write("regular.wav", MakeWav({}));
  const std::string fifo = (directory / "fifo.wav").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = (directory / "cue.wav").string();
  const std::string parked = (directory / "parked.wav").string();
  std::filesystem::copy_file(wav, target);
  // Started after the last ASSERT: a fatal failure returns from the test, and destroying a thread
  // that is still joinable ends the process. The loop below uses EXPECT for the same reason.
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (bool asFifo = true; !stop.load(); asFifo = !asFifo) {
      // The regular file goes aside while the FIFO takes its name, and back.
      std::rename(asFifo ? target.c_str() : fifo.c_str(), asFifo ? parked.c_str() : target.c_str());
      std::rename(asFifo ? fifo.c_str() : parked.c_str(), asFifo ? target.c_str() : fifo.c_str());
    }
  });
  for (int i = 0; i < 300; ++i) {
    CueFile file;
    std::string reason;
    if (ReadCueFile(target.c_str(), file, &reason)) {
      delete[] file.bytes;
    } else {
      // Between the two renames cue.wav may not exist at all, so a missing file is as valid an
      // answer as the FIFO.
      EXPECT_TRUE(reason == "a FIFO, not a regular file" || reason == "No such file or directory")
          << reason;
    }
    std::string checked;
    if (!CheckCueFile(target, checked)) {
      EXPECT_TRUE(checked == "a FIFO, not a regular file" || checked == "No such file or directory")
          << checked;
    }
  }
  stop = true;
  swapper.join();
}

// The generated samples lie beside the executables in the canonical layout.
TEST(CueSamples, AreBesideTheExecutables) {
  for (const char* name : {"waterrunning.wav", "chant.wav"}) {
    const std::string path = test::SampleDirectory() + name;
    CueFile file;
    ASSERT_TRUE(ReadCueFile(path.c_str(), file)) << path;
    EXPECT_EQ(file.layout.dataOffset, kCueHeaderBytes) << name;
    // The samples must reach the last byte, so no chunk follows them and no partial frame is
    // dropped.
    EXPECT_EQ(file.layout.dataOffset + file.layout.dataLength, file.size) << name;
    EXPECT_EQ(file.layout.format.wBitsPerSample, 16) << name;
    EXPECT_TRUE(file.layout.format.nSamplesPerSec == 22050 ||
                file.layout.format.nSamplesPerSec == 44100)
        << name;
    // For 16-bit stereo at 44100 Hz, 176400 bytes a second, this allows about 11.9 seconds and so
    // bites before the 15-second limit below.
    EXPECT_LT(file.size, 2u * 1024u * 1024u) << name;
    const double seconds =
        static_cast<double>(file.layout.dataLength) / file.layout.format.nAvgBytesPerSec;
    EXPECT_GE(seconds, 3.0) << name;
    EXPECT_LE(seconds, 15.0) << name;
    delete[] file.bytes;
  }
}

}  // namespace
}  // namespace pulsewell
