// The parallel FLAC writer: what it writes decodes, with every decoder at hand, to exactly
// the frames given, as one stream (STREAMINFO, frame numbers, sizes, MD5) whatever the
// length; the renderer's .flac is its .wav; failures leave nothing behind.
#include "tools/render/flac_writer.h"

#include <FLAC/metadata.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/tools/flac_decode.h"
#include "tests/tools/render_process.h"
#include "tools/render/flac_stream.h"
#include "tools/render/md5.h"

namespace pulsewell::render {
namespace {

using test::DecodedFlac;
using test::DecodeFlac;
using test::Finished;
using test::Quoted;
using test::RunShell;
using test::ScratchDirectory;

// Writes generated stereo signals through FlacWriter in uneven pieces, then reads the files back
// with libFLAC, libsndfile and, where installed, the flac command, and compares samples, frame
// numbers, sizes and MD5. The other tests run the renderer through a shell: one compares its FLAC
// with its WAV and with a FLAC sent through a FIFO, the other makes writes fail and looks at the
// message and at what is left on disk. A writer is used in the order Open, Write, Finish, Commit.
constexpr size_t kBlock = FlacWriter::kBlockFrames;
constexpr size_t kChunk = FlacWriter::kChunkFrames;

// Stereo frames that exercise the coder: a different wandering tone per ear, noise, and
// both extremes of the range.
std::vector<int16_t> Signal(size_t frames) {
  std::vector<int16_t> pcm(2 * frames);
  uint32_t state = 12345;
  int32_t walk = 0;
  for (size_t i = 0; i < frames; ++i) {
    // The top four bits give 0 to 15, so the walk moves by -8 to 7 a frame within ±4000. With the
    // saw between -10000 and 9999, the left ear stays within ±14000 and the right within ±17000,
    // which int16_t holds.
    state = state * 1664525 + 1013904223;
    walk = std::clamp(walk + static_cast<int32_t>(state >> 28) - 8, -4000, 4000);
    const auto saw = static_cast<int32_t>(i * 37 % 20000) - 10000;
    pcm[2 * i] = static_cast<int16_t>(saw + walk);
    pcm[2 * i + 1] = static_cast<int16_t>(walk * 3 - saw / 2);
  }
  // Index 2 is the left sample of frame 1 and index 5 the right sample of frame 2, so shorter
  // signals must skip this.
  if (frames > 3) {
    pcm[2] = INT16_MIN;
    pcm[5] = INT16_MAX;
  }
  return pcm;
}

// Gives an empty vector when the file does not open, and cuts the result to the samples really
// read, so a short or unreadable file fails the caller's comparison.
std::vector<int16_t> ReadWithSndfile(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t got =
      sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  samples.resize(static_cast<size_t>(got));
  return samples;
}

// The flac command is optional: without it the callers skip that one check and the tests still
// run.
bool HaveFlacCommand() {
  return std::system("command -v flac >/dev/null 2>&1") == 0;
}

// Written in uneven pieces, as a render's steps would not line up with the chunks.
void WriteInPieces(FlacWriter& writer, const std::vector<int16_t>& pcm) {
  const size_t frames = pcm.size() / 2;
  // Steps run 1, 8, 57, 400, 2801, 19608, 17213 and so on, never zero and at most 30011 frames. A
  // failed ASSERT leaves only this helper; the calling test goes on to Finish.
  for (size_t at = 0, step = 1; at < frames; at += step, step = step * 7 % 30011 + 1) {
    ASSERT_TRUE(writer.Write(pcm.data() + 2 * at, std::min(step, frames - at)));
  }
}

TEST(FlacWriter, DecodesToTheFramesGivenAsOneStreamWhateverTheLength) {
  struct Case {
    const char* name;
    size_t frames;
    unsigned workers;
  };
  const Case cases[] = {
      {"whole blocks", 3 * kBlock, 2},
      {"one frame more", 3 * kBlock + 1, 2},
      {"shorter than a block", 1000, 4},
      {"one whole chunk", kChunk, 1},
      {"chunks and a partial block", 2 * kChunk + 5 * kBlock + 123, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::filesystem::path path = scratch.Path() / "signal.flac";
    const std::vector<int16_t> pcm = Signal(c.frames);
    FlacWriter writer;
    ASSERT_TRUE(writer.Open(path.string(), static_cast<int64_t>(c.frames), c.workers));
    WriteInPieces(writer, pcm);
    ASSERT_TRUE(writer.Finish()) << writer.Error();
    ASSERT_TRUE(writer.Commit()) << writer.Error();

    const DecodedFlac decoded = DecodeFlac(path);
    EXPECT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_TRUE(decoded.md5Matches);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print the sample vectors.
    EXPECT_TRUE(decoded.samples == pcm);
    EXPECT_TRUE(ReadWithSndfile(path.string()) == pcm);

    EXPECT_EQ(decoded.info.total_samples, c.frames);
    // FLAC leaves the last block out of the minimum, so both limits stay at kBlock even for the
    // 1000-frame signal, whose only block is shorter.
    EXPECT_EQ(decoded.info.min_blocksize, kBlock);
    EXPECT_EQ(decoded.info.max_blocksize, kBlock);
    // FLAC's MD5 covers the interleaved samples as little-endian bytes, which is how the vector
    // lies in memory on a little-endian machine.
    Md5 md5;
    md5.Update(pcm.data(), pcm.size() * sizeof(int16_t));
    const Md5::Digest expected = md5.Finish();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.info.md5sum));

    // Rounds up: 3 * kBlock + 1 frames make four FLAC frames, the last holding a single sample per
    // ear.
    const size_t frameCount = (c.frames + kBlock - 1) / kBlock;
    ASSERT_EQ(decoded.codedNumbers.size(), frameCount);
    for (size_t i = 0; i < frameCount; ++i) {
      // Numbers must run on from 0 through the whole file, without starting again at a chunk's
      // edge.
      ASSERT_EQ(decoded.codedNumbers[i], i);
      ASSERT_EQ(decoded.blockFrames[i], i + 1 < frameCount ? kBlock : c.frames - i * kBlock);
    }
    EXPECT_EQ(decoded.info.min_framesize,
              *std::min_element(decoded.frameBytes.begin(), decoded.frameBytes.end()));
    EXPECT_EQ(decoded.info.max_framesize,
              *std::max_element(decoded.frameBytes.begin(), decoded.frameBytes.end()));

    if (HaveFlacCommand()) {
      EXPECT_EQ(std::system(("flac --test --silent " + Quoted(path.string())).c_str()), 0);
    }
  }
}

// The renderer's FLAC of a session is its WAV. On a pipe the stream is the same but for
// STREAMINFO, which cannot be completed afterwards and says so: no MD5, frame sizes unknown.
TEST(FlacWriter, RenderedFlacHoldsTheSameFramesAsTheWav) {
  ScratchDirectory scratch;
  const std::string wav = (scratch.Path() / "s.wav").string();
  const std::string flac = (scratch.Path() / "s.flac").string();
  const std::string fifo = (scratch.Path() / "pipe.flac").string();
  const std::string piped = (scratch.Path() / "piped.flac").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until the other end is opened too, so cat starts in the background
  // before the renderer. The wait lets cat finish copying before the file is read, and passes on
  // its exit status.
  const Finished run =
      RunShell("\"$R\" 7 -q --seed 11 -o " + Quoted(wav) + " && \"$R\" 7 -q --seed 11 -o " +
               Quoted(flac) + " && { cat " + Quoted(fifo) + " >" + Quoted(piped) +
               " & \"$R\" 7 -q --seed 11 -o " + Quoted(fifo) + " && wait $!; }");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::vector<int16_t> expected = ReadWithSndfile(wav);
  // Two channels, 600 seconds, 44100 frames a second.
  ASSERT_EQ(expected.size(), 2u * 600 * 44100);
  EXPECT_TRUE(ReadWithSndfile(flac) == expected);
  if (HaveFlacCommand()) {
    EXPECT_EQ(std::system(("flac --test --silent " + Quoted(flac)).c_str()), 0);
  }

  std::string fromFile = test::ReadText(flac);
  std::string fromPipe = test::ReadText(piped);
  ASSERT_EQ(fromPipe.size(), fromFile.size());
  FLAC__StreamMetadata info{};
  ASSERT_TRUE(FLAC__metadata_get_streaminfo(piped.c_str(), &info));
  EXPECT_EQ(info.data.stream_info.total_samples, expected.size() / 2);
  EXPECT_EQ(info.data.stream_info.min_framesize, 0u);
  EXPECT_EQ(info.data.stream_info.max_framesize, 0u);
  // An MD5 of all zeros is FLAC's way of saying that none was computed.
  const uint8_t* md5 = info.data.stream_info.md5sum;
  EXPECT_TRUE(std::all_of(md5, md5 + 16, [](uint8_t byte) { return byte == 0; }));
  // Both files lose the same byte range, so everything else, from the other metadata to the last
  // frame, must be identical.
  fromFile.erase(kFlacStreamInfoOffset, kFlacStreamInfoBytes);
  fromPipe.erase(kFlacStreamInfoOffset, kFlacStreamInfoBytes);
  EXPECT_TRUE(fromPipe == fromFile);
}

// The file cannot grow, or the device is full: exit 1 with the path and the reason, and
// neither the file nor a temporary one is left.
TEST(FlacWriter, AFailedWriteIsReportedAndLeavesNoFile) {
  ScratchDirectory scratch;
  const std::filesystem::path target = scratch.Path() / "session.flac";
  const std::filesystem::path full = scratch.Path() / "full.flac";
  std::filesystem::create_symlink("/dev/full", full);
  struct Case {
    std::string command;
    std::string message;
  };
  // Past the size limit a process gets SIGXFSZ, which would kill it. The ignored signal stays
  // ignored across exec, so the renderer sees a failing write and can report it.
  const Case cases[] = {
      {"ulimit -f 2048; trap '' XFSZ; exec \"$R\" 7 -q --seed 1 -o " + Quoted(target.string()),
       "cannot write '" + target.string() + "': File too large"},
      {"\"$R\" 7 -q --seed 1 -o " + Quoted(full.string()),
       "cannot write '" + full.string() + "': No space left on device"},
  };
  for (const Case& c : cases) {
    const Finished run = RunShell(c.command);
    EXPECT_EQ(run.exitCode, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The link to /dev/full was there before and must survive the failure; session.flac must not
    // appear.
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"full.flac"});
  }
}

}  // namespace
}  // namespace pulsewell::render
