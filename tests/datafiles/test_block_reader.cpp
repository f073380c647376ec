// The library's block reader of continuous record files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <array>
#include <vector>

#include "BlockReader.h"
#include "klv_fixture.h"

namespace {

constexpr int kHeader = 100;  // any header length; the reader knows nothing else of it

struct BlockFile {
  QTemporaryDir dir;
  std::string path = dir.filePath("rec.klv").toStdString();
  // `frames` interleaved frames of `channels`, behind kHeader bytes of 0xEE.
  BlockFile(const std::vector<int>& channels, int frames, int extraBytes = 0) {
    std::vector<std::uint8_t> b(kHeader, 0xEE);
    fx::AppendInterleaved(b, channels, frames);
    b.insert(b.end(), static_cast<std::size_t>(extraBytes), 0x11);
    fx::WriteFile(path, b);
  }
};

std::array<std::int32_t, 32> On(std::initializer_list<int> channels) {
  std::array<std::int32_t, 32> on{};
  for (int c : channels) on[static_cast<std::size_t>(c - 1)] = 1;
  return on;
}

std::int16_t At(const std::vector<std::int16_t>& s, int frame, int channel) {  // both from 1
  return s[static_cast<std::size_t>((frame - 1) * 32 + channel - 1)];
}

TEST(ReadSolidBlock, FirstBlockStartsBehindTheHeader) {
  BlockFile f({2, 5, 9}, 20);
  auto on = On({2, 5, 9});
  std::vector<std::int16_t> s(32 * 8, 77);
  EXPECT_EQ(ReadSolidBlock(8, 3, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 1), 0);
  for (int fr = 1; fr <= 8; ++fr)
    for (int c : {2, 5, 9}) EXPECT_EQ(At(s, fr, c), fx::Code(c, fr));
  EXPECT_EQ(At(s, 1, 1), 77);  // channels that are off are not written
  // Block 2 holds frames 9..16.
  EXPECT_EQ(ReadSolidBlock(8, 3, kHeader, 2, f.path.c_str(), 0, on.data(), s.data(), 1), 0);
  EXPECT_EQ(At(s, 1, 5), fx::Code(5, 9));
}

TEST(ReadSolidBlock, DecimationKeepsEveryDthFrameOfDBlocks) {
  BlockFile f({1, 2, 3, 4}, 16);
  auto on = On({1, 2, 3, 4});
  std::vector<std::int16_t> s(32 * 8);
  EXPECT_EQ(ReadSolidBlock(8, 4, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 2), 0);
  for (int j = 1; j <= 8; ++j) EXPECT_EQ(At(s, j, 3), fx::Code(3, 2 * j - 1)) << j;
}

TEST(ReadSolidBlock, PartialAndMissingBlocksReadAsZero) {
  BlockFile f({1, 2}, 5, 3);  // 5 frames and 3 stray bytes: a frame and a half of 2 channels... and a bit
  auto on = On({1, 2});
  std::vector<std::int16_t> s(32 * 8, 55);
  EXPECT_EQ(ReadSolidBlock(8, 2, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 1), 0);
  EXPECT_EQ(At(s, 5, 2), fx::Code(2, 5));
  EXPECT_EQ(At(s, 6, 1), 0x1111);  // the two stray bytes that form a code
  EXPECT_EQ(At(s, 6, 2), 0x0011);  // one byte of the next, the other zero
  EXPECT_EQ(At(s, 8, 2), 0);
  std::fill(s.begin(), s.end(), 55);
  EXPECT_EQ(ReadSolidBlock(8, 2, kHeader, 5, f.path.c_str(), 0, on.data(), s.data(), 1), 0);
  EXPECT_EQ(At(s, 1, 1), 0);
  EXPECT_EQ(At(s, 8, 2), 0);
  EXPECT_EQ(At(s, 8, 3), 55);
}

TEST(ReadSolidBlock, DifferentialIgnoresUpperChannelsAndFramesStayAligned) {
  BlockFile f({3, 20}, 10);
  auto on = On({3, 20});
  std::vector<std::int16_t> s(32 * 4, 9);
  EXPECT_EQ(ReadSolidBlock(4, 2, kHeader, 1, f.path.c_str(), 1, on.data(), s.data(), 1), 0);
  // Channel 3 takes the first code of every 2-code frame; channel 20 is left alone.
  for (int fr = 1; fr <= 4; ++fr) EXPECT_EQ(At(s, fr, 3), fx::Code(3, fr));
  EXPECT_EQ(At(s, 2, 20), 9);
  // More enabled channels than codes per frame: each frame still advances by M codes.
  auto many = On({1, 3, 20});
  EXPECT_EQ(ReadSolidBlock(4, 2, kHeader, 1, f.path.c_str(), 0, many.data(), s.data(), 1), 0);
  for (int fr = 1; fr <= 4; ++fr) {
    EXPECT_EQ(At(s, fr, 1), fx::Code(3, fr));
    EXPECT_EQ(At(s, fr, 3), fx::Code(20, fr));
    EXPECT_EQ(At(s, fr, 20), 0);
  }
}

TEST(ReadSolidBlock, ArgumentsAndFailures) {
  BlockFile f({1}, 4);
  auto on = On({1});
  std::vector<std::int16_t> s(32 * 4, 3);
  EXPECT_EQ(ReadSolidBlock(4, 1, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 0), 0);
  EXPECT_EQ(At(s, 1, 1), 3);  // D = 0 reads and writes nothing
  EXPECT_EQ(ReadSolidBlock(4, 1, kHeader, 1, "/nonexistent/x.klv", 0, on.data(), s.data(), 1), 35);
  EXPECT_EQ(ReadSolidBlock(1048577, 1, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 1), 34);
  EXPECT_EQ(ReadSolidBlock(4, 33, kHeader, 1, f.path.c_str(), 0, on.data(), s.data(), 1), 34);
  EXPECT_EQ(ReadSolidBlock(4, 1, kHeader, 0, f.path.c_str(), 0, on.data(), s.data(), 1), 36);
  EXPECT_EQ(At(s, 1, 1), 3);
}

TEST(ReadSolidBlock, ReachesBlocksBeyondTwoGibibytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("long.klv").toStdString();
  // A sparse file: block 1,100 of 1,048,576 two-byte frames starts at 2,306,867,200 + header.
  const std::int64_t block = 1100, n = 1048576;
  const std::int64_t at = kHeader + (block - 1) * n * 2;
  {
    std::vector<std::uint8_t> frame;
    fx::PutLE(frame, 0x1234, 2);
    fx::PutLE(frame, 0xFFFE, 2);
    FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(fseeko(fp, at, SEEK_SET), 0);
    std::fwrite(frame.data(), 1, frame.size(), fp);
    std::fclose(fp);
  }
  auto on = On({7});
  std::vector<std::int16_t> s(32 * static_cast<std::size_t>(n), 1);
  EXPECT_EQ(ReadSolidBlock(static_cast<std::int32_t>(n), 1, kHeader, static_cast<std::int32_t>(block),
                           path.c_str(), 0, on.data(), s.data(), 1),
            0);
  EXPECT_EQ(At(s, 1, 7), 0x1234);
  EXPECT_EQ(At(s, 2, 7), -2);
  EXPECT_EQ(At(s, 3, 7), 0);
}

}  // namespace
