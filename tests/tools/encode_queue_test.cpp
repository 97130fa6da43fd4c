#include "tools/render/encode_queue.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <numeric>
#include <vector>

#include "tests/tools/render_process.h"

namespace pulsewell::render {
namespace {

using test::Finished;
using test::Quoted;
using test::RunShell;
using test::ScratchDirectory;

// Blocks that straddle the batches, for more batches than the queue holds, into a WAV: the
// file holds every frame once, in order.
TEST(EncodeQueue, EveryBlockReachesTheFileInOrder) {
  ScratchDirectory scratch;
  const std::string path = (scratch.Path() / "queued.wav").string();
  constexpr size_t kBlockFrames = EncodeQueue::kBatchFrames / 3 + 7;
  constexpr int kBlocks = 3 * static_cast<int>(EncodeQueue::kSlots) + 4;
  std::vector<int16_t> expected(2 * kBlockFrames * kBlocks);
  std::iota(expected.begin(), expected.end(), int16_t{-20000});

  AudioFileWriter writer;
  ASSERT_TRUE(writer.Open(path, OutputFormat::Wav, kBlocks * kBlockFrames)) << writer.Error();
  EncodeQueue queue(writer);
  queue.Start();
  for (int b = 0; b < kBlocks; ++b) {
    ASSERT_TRUE(queue.Push(expected.data() + 2 * kBlockFrames * b, kBlockFrames));
  }
  ASSERT_TRUE(queue.Finish());
  ASSERT_TRUE(writer.Commit()) << writer.Error();

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> read(expected.size() + 2);
  const sf_count_t got = sf_read_short(file, read.data(), static_cast<sf_count_t>(read.size()));
  sf_close(file);
  read.resize(static_cast<size_t>(got));
  EXPECT_EQ(read, expected);
}

// The encoder fails part-way on its own thread: the render stops, the reason names the file,
// and neither a partial file nor a temporary one is left.
TEST(EncodeQueue, AFailedEncodeIsReportedAndLeavesNoFile) {
  ScratchDirectory scratch;
  const std::filesystem::path target = scratch.Path() / "session.ogg";
  const Finished run = RunShell("ulimit -f 2048; trap '' XFSZ; exec \"$R\" 7 -q --seed 1 -o " +
                                Quoted(target.string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write '" + target.string() + "'"), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pulsewell::render
