// Reordering of samples between the file layouts and the frame-major signal
// buffer: odd channel sets, frame counts that end inside a vector step, a
// tile or a stretch of the read, large records moved by several threads,
// short files; and the whole-frame paths of the library's block reader.
#include <fcntl.h>
#include <sys/mman.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <latch>
#include <new>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BlockReader.h"
#include "datafiles/klv_fixture.h"
#include "model/base/KeptWorkers.h"
#include "model/base/PageBlock.h"
#include "model/modGlobal.h"
#include "model/sampleLayout.h"
#include "support/TestWaits.h"

namespace {

namespace sl = samplelayout;
// What the signal buffer held at code i before: a different value in
// each slot, so that a slot kept from the wrong place shows.
std::int16_t Held(std::size_t i) { return static_cast<std::int16_t>(0x5A5A ^ (i * 7 % 4093)); }

struct Case {
  std::vector<int> channels;
  std::int32_t frames;
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return v;
}

// Channel sets x frame counts around the step sizes of the reordering
// (8- and 16-frame vectors, 64-frame tiles, 1024-frame blocks and, unless
// `stretches` is false, the read's stretches).
std::vector<Case> Cases(bool stretches = true) {
  const std::vector<std::vector<int>> sets = {
      Range(1, 32), {1}, {32}, {2, 5, 9}, Range(1, 8), {3, 4, 17, 30, 31}, Range(9, 16), Range(2, 31)};
  const std::int32_t t = sl::kChunkFrames;
  std::vector<std::int32_t> counts = {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200, 1025 + 16 + 8 + 3};
  if (stretches) counts.insert(counts.end(), {t - 1, t, t + 5, 3 * t + 13});
  std::vector<Case> cases;
  for (const auto& s : sets)
    for (const std::int32_t n : counts) cases.push_back({s, n});
  return cases;
}

// The signal buffer after storing: listed channels hold their codes, the
// others what they held.
void ExpectStored(const std::vector<std::int16_t>& signal, const Case& c, const char* what) {
  std::array<bool, 32> on{};
  for (const int ch : c.channels) on[static_cast<std::size_t>(ch - 1)] = true;
  int bad = 0;
  for (std::int32_t f = 1; f <= c.frames && bad < 5; ++f)
    for (int ch = 1; ch <= 32 && bad < 5; ++ch) {
      const std::size_t at = static_cast<std::size_t>(f - 1) * 32 + static_cast<std::size_t>(ch - 1);
      const std::int16_t want = on[static_cast<std::size_t>(ch - 1)] ? fx::Code(ch, f) : Held(at);
      const std::int16_t got = signal[at];
      if (got != want) {
        ++bad;
        ADD_FAILURE() << what << ": " << c.channels.size() << " channels, " << c.frames << " frames: frame "
                      << f << " channel " << ch << " is " << got << ", expected " << want;
      }
    }
}

std::vector<std::int16_t> Untouched(std::int32_t frames) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames) * 32 + 32);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = Held(i);
  return v;
}

struct TempFile {
  QTemporaryDir dir;
  std::string path = dir.filePath("samples.bin").toStdString();
};

// The widths of vectors the reordering into frames can use on this
// processor, widest first: each is checked against the plain layout.
std::vector<int> VectorWidths() {
  std::vector<int> widths;
  for (const int bits : {256, 128, 0})
    if (sl::UseVectorsUpTo(bits) == bits) widths.push_back(bits);
  sl::UseVectorsUpTo(256);
  return widths;
}

// For the life of a test: the reordering into frames uses vectors of at
// most `bits` bits.
struct VectorsUpTo {
  explicit VectorsUpTo(int bits) { sl::UseVectorsUpTo(bits); }
  ~VectorsUpTo() { sl::UseVectorsUpTo(256); }
  VectorsUpTo(const VectorsUpTo&) = delete;
  VectorsUpTo& operator=(const VectorsUpTo&) = delete;
};

TEST(SampleLayout, UnpackAndPackEveryChannelSetAndLength) {
  // The read's stretches at the widest vectors only: they are cut the same
  // at every width.
  const std::vector<int> widths = VectorWidths();
  for (const int bits : widths) {
    SCOPED_TRACE(testing::Message() << "vectors of " << bits << " bits");
    const VectorsUpTo width(bits);
    for (const Case& c : Cases(bits == widths.front())) {
      std::vector<std::uint8_t> file;
      fx::AppendChannelMajor(file, c.channels, c.frames);

      std::vector<std::int16_t> signal = Untouched(c.frames);
      sl::UnpackChannelMajor(file.data(), c.frames, c.channels, signal.data());
      ExpectStored(signal, c, "plain");
      // Nothing behind the last frame is written.
      for (std::size_t i = static_cast<std::size_t>(c.frames) * 32; i < signal.size(); ++i)
        ASSERT_EQ(signal[i], Held(i));

      std::vector<std::uint8_t> packed(file.size(), 0xCC);
      sl::PackChannelMajor(signal.data(), c.frames, c.channels, packed.data());
      EXPECT_EQ(packed, file) << c.channels.size() << " channels, " << c.frames << " frames";
    }
  }
}

// The codes of a file read straight into frames; the slots of channels
// not stored are kept in place, or taken from another buffer.
TEST(SampleLayout, ReadFromAFileMatchesThePlainLayout) {
  TempFile t;
  // The read's stretches at the widest vectors only: they are cut the same
  // at every width.
  const std::vector<int> widths = VectorWidths();
  for (const int bits : widths) {
    SCOPED_TRACE(testing::Message() << "vectors of " << bits << " bits");
    const VectorsUpTo width(bits);
    for (const Case& c : Cases(bits == widths.front())) {
      std::vector<std::uint8_t> file(37, 0xEE);  // a header of odd length
      fx::AppendChannelMajor(file, c.channels, c.frames);
      file.insert(file.end(), 5, 0x11);  // bytes behind the samples are not read
      fx::WriteFile(t.path, file);

      const int fd = ::open(t.path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      std::vector<std::int16_t> signal = Untouched(c.frames);
      ASSERT_TRUE(sl::ReadChannelMajor(fd, 37, c.frames, c.channels, signal.data(), signal.data()).ok());
      ExpectStored(signal, c, "in place");
      for (std::size_t i = static_cast<std::size_t>(c.frames) * 32; i < signal.size(); ++i)
        ASSERT_EQ(signal[i], Held(i));

      const std::vector<std::int16_t> keep = Untouched(c.frames);
      std::vector<std::int16_t> fresh(keep.size(), 0x1111);
      ASSERT_TRUE(sl::ReadChannelMajor(fd, 37, c.frames, c.channels, keep.data(), fresh.data()).ok());
      ::close(fd);
      ExpectStored(fresh, c, "beside");
      EXPECT_EQ(keep, Untouched(c.frames));
    }
  }
}

// A record of every channel larger than the caches, read into page-aligned
// memory as the record's own (its frames are written past the caches), at
// every vector width; its last frames fall behind the last whole step.
TEST(SampleLayout, LargeRecordOfEveryChannelReadsWhole) {
  TempFile t;
  const Case c{Range(1, 32), 4 * sl::kChunkFrames + 4109};  // over 16 MiB of frames
  std::vector<std::uint8_t> file(11, 0);
  fx::AppendChannelMajor(file, c.channels, c.frames);
  fx::WriteFile(t.path, file);
  const std::size_t codes = static_cast<std::size_t>(c.frames) * 32 + 32;
  const PageBlock pages(codes * sizeof(std::int16_t));
  auto* const signal = reinterpret_cast<std::int16_t*>(pages.data());
  const std::vector<std::int16_t> keep = Untouched(c.frames);
  // Every run of every stretch is shown once, with the file's codes of
  // its channel and frames, whichever thread reads it.
  constexpr std::int32_t kStretches = 5;
  std::mutex seenLock;
  std::vector<int> seenTimes;
  int seenWrong = 0;
  const sl::StretchSeen seen = [&](std::int32_t s, int k, const std::uint8_t* run, std::int32_t n) {
    const std::int32_t first = s * sl::kChunkFrames + 1;
    int wrong = n == std::min(sl::kChunkFrames, c.frames - first + 1) ? 0 : 1;
    for (std::int32_t i = 0; i < n; ++i)
      if (static_cast<std::int16_t>(run[2 * i] | (run[2 * i + 1] << 8)) != fx::Code(c.channels[k], first + i))
        ++wrong;
    const std::lock_guard held(seenLock);
    ++seenTimes.at(static_cast<std::size_t>(s * 32 + k));
    seenWrong += wrong;
  };
  for (const int bits : VectorWidths()) {
    SCOPED_TRACE(testing::Message() << "vectors of " << bits << " bits");
    const VectorsUpTo width(bits);
    std::fill(signal, signal + codes, std::int16_t{0x1111});
    seenTimes.assign(kStretches * 32, 0);
    seenWrong = 0;
    const int fd = ::open(t.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(
        sl::ReadChannelMajor(fd, 11, c.frames, c.channels, keep.data(), signal, 32, false, seen).ok());
    ::close(fd);
    ExpectStored(std::vector<std::int16_t>(signal, signal + codes), c, "large");
    for (std::size_t i = static_cast<std::size_t>(c.frames) * 32; i < codes; ++i)
      ASSERT_EQ(signal[i], 0x1111);
    EXPECT_EQ(std::count(seenTimes.begin(), seenTimes.end(), 1), kStretches * 32);
    EXPECT_EQ(seenWrong, 0);
  }
}

// Large records are shared out over threads kept from one read to the
// next; reads from two threads at once (a few rounds, started together)
// each get their own file whole.
TEST(SampleLayout, LargeRecordsSplitAcrossThreadsStayInOrder) {
  // Large enough for the reading and the reordering to be shared out.
  TempFile t[2];
  const std::int32_t frames = 70001;
  const std::vector<int> sets[2] = {Range(1, 32), {1, 2, 3, 5, 8, 13, 21, 22, 23, 24, 31}};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::uint8_t> file(23100, 0);
    fx::AppendChannelMajor(file, sets[k], frames);
    fx::WriteFile(t[k].path, file);
  }
  const std::vector<std::int16_t> keep = Untouched(frames);
  std::vector<std::int16_t> signal[2];
  bool ok[2] = {};
  auto read = [&](int k, std::latch* start) {
    signal[k].assign(keep.size(), 0);
    const int fd = ::open(t[k].path.c_str(), O_RDONLY);
    if (start != nullptr) start->arrive_and_wait();
    ok[k] = fd >= 0 && sl::ReadChannelMajor(fd, 23100, frames, sets[k], keep.data(), signal[k].data()).ok();
    if (fd >= 0) ::close(fd);
  };
  std::vector<std::int16_t> alone[2];
  for (int k = 0; k < 2; ++k) {
    read(k, nullptr);
    ASSERT_TRUE(ok[k]);
    ExpectStored(signal[k], {sets[k], frames}, "large");
    alone[k] = signal[k];
  }
  for (int round = 0; round < 8; ++round) {
    std::latch start(2);
    std::thread other(read, 1, &start);
    read(0, &start);
    other.join();
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(ok[k]);
      ASSERT_TRUE(signal[k] == alone[k]) << "read " << k << " of round " << round << " of two at once";
    }
  }
}

// A joinable read of the file at `path` (samples from `offset` on) by one
// part on a thread of its own, held at its first stretch until Release();
// `other` runs for each stretch another thread takes. Join gives the
// read's result and takes the observer away.
class HeldRead {
 public:
  template <class Other>
  HeldRead(const std::string& path, std::int64_t offset, std::int32_t frames,
           const std::vector<int>& channels, const std::vector<std::int16_t>& keep,
           std::vector<std::int16_t>& signal, Other other) {
    sl::SetStretchObserver([this, other](std::int32_t stretch) {
      if (std::this_thread::get_id() == reader_.load()) {
        if (stretch == 0) published_.count_down();
        if (!SpinUntil([this] { return released_.load(); })) ADD_FAILURE() << "the read was never released";
      } else {
        other(stretch);
      }
    });
    part_ =
        std::thread([this, path, offset, frames, runs = &channels, from = keep.data(), into = signal.data()] {
          reader_ = std::this_thread::get_id();
          const int fd = ::open(path.c_str(), O_RDONLY);
          result_ = sl::ReadChannelMajor(fd, offset, frames, *runs, from, into, 1, true);
          ::close(fd);
        });
    published_.wait();
  }
  HeldRead(const HeldRead&) = delete;
  HeldRead& operator=(const HeldRead&) = delete;
  ~HeldRead() {
    if (part_.joinable()) (void)Join();
  }

  void Release() { released_ = true; }
  sl::ReadResult Join() {
    Release();
    part_.join();
    sl::SetStretchObserver({});
    return result_;
  }

 private:
  std::atomic<bool> released_{false};
  std::atomic<std::thread::id> reader_;
  std::latch published_{1};
  sl::ReadResult result_;
  std::thread part_;
};

// A thread that joins a joinable read takes stretches of it: the part
// reading it waits at its first stretch until the joiner has tried one.
// The record is whole and in order; a failed read of the joiner's is the
// read's failure.
TEST(SampleLayout, AThreadJoiningAReadStoresTheStretchesItTakes) {
  TempFile t;
  const std::vector<int> channels = {1, 2, 3, 5, 8, 13, 21, 22, 23, 24, 31};
  const std::int32_t frames = 4 * sl::kChunkFrames + 77;
  std::vector<std::uint8_t> file(64, 0);
  fx::AppendChannelMajor(file, channels, frames);
  fx::WriteFile(t.path, file);
  const std::vector<std::int16_t> keep = Untouched(frames);
  for (const bool fails : {false, true}) {
    std::vector<std::int16_t> signal(keep.size(), 0);
    std::mutex m;
    std::vector<std::int32_t> joinerTook;
    if (fails) sl::FailReadsAfter(0, EIO);
    HeldRead held(t.path, 64, frames, channels, keep, signal, [&](std::int32_t stretch) {
      const std::lock_guard lock(m);
      joinerTook.push_back(stretch);
    });
    const bool took = sl::HelpJoinableRead();
    held.Release();
    while (sl::HelpJoinableRead()) {
    }
    const sl::ReadResult result = held.Join();
    sl::FailReadsAfter(-1, 0);
    ASSERT_FALSE(joinerTook.empty());
    EXPECT_EQ(joinerTook.front(), 1);
    if (fails) {
      EXPECT_FALSE(took);
      EXPECT_EQ(result.status, sl::ReadResult::kError);
      EXPECT_EQ(result.error, EIO);
    } else {
      EXPECT_TRUE(took);
      ASSERT_TRUE(result.ok());
      ExpectStored(signal, {channels, frames}, "joined");
    }
  }
  EXPECT_FALSE(sl::HelpJoinableRead());  // none under way
}

// A joiner that throws in its stretch (its staging area refused) leaves a
// read that fails and ends, rather than one that waits for it for ever or
// reports the stretch it never stored as read.
TEST(SampleLayout, AJoinerThatThrowsFailsTheReadAndTheReadEnds) {
  TempFile t;
  const std::vector<int> channels = {1, 2};
  const std::int32_t frames = 3 * sl::kChunkFrames;
  std::vector<std::uint8_t> file(16, 0);
  fx::AppendChannelMajor(file, channels, frames);
  fx::WriteFile(t.path, file);
  const std::vector<std::int16_t> keep = Untouched(frames);
  std::vector<std::int16_t> signal(keep.size(), 0);
  HeldRead held(t.path, 16, frames, channels, keep, signal, [](std::int32_t) { throw std::bad_alloc(); });
  EXPECT_THROW(sl::HelpJoinableRead(), std::bad_alloc);
  held.Release();
  EXPECT_EQ(held.Join().status, sl::ReadResult::kError);
  EXPECT_FALSE(sl::HelpJoinableRead());
}

// An exchange moves the pages at the target aside, then the block's pages
// in. Where the system refuses the second move (and then also the move of
// the first pages back), both sides keep their bytes; an exchange the
// system allows swaps them.
TEST(PageBlock, ExchangeSwapsThePagesOrLeavesBothSidesAsTheyWere) {
  const std::size_t page = PageBlock::PageSize();
  auto holds = [&](const std::byte* at, int value) {
    for (std::size_t i = 0; i < 4 * page; ++i)
      if (at[i] != std::byte(value)) return false;
    return true;
  };
  for (const auto& [first, last] : {std::pair{2, 2}, std::pair{2, 3}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "moves " << first << ".." << last << " refused");
    PageBlock record(4 * page), fresh(4 * page);
    std::memset(record.data(), 1, record.size());
    std::memset(fresh.data(), 2, fresh.size());
    PageBlock::FailMoves(first, last);
    const bool exchanged = fresh.Exchange(record.data());
    PageBlock::FailMoves(0, 0);
    EXPECT_EQ(exchanged, last == 0);
    EXPECT_TRUE(holds(record.data(), exchanged ? 2 : 1));
    if (!exchanged) {
      ASSERT_EQ(fresh.size(), 4 * page);
      EXPECT_TRUE(holds(fresh.data(), 2));
    } else if (fresh.size() > 0) {
      EXPECT_TRUE(holds(fresh.data(), 1));
    }
  }
}

TEST(SampleLayout, ShortFileIsReported) {
  TempFile t;
  const std::vector<int> channels = {1, 4};
  for (const std::int32_t frames : {100, 5 * sl::kChunkFrames + 3}) {
    std::vector<std::uint8_t> file(10, 0);
    fx::AppendChannelMajor(file, channels, frames);
    file.resize(file.size() - 1);  // the last code of channel 4 is cut
    fx::WriteFile(t.path, file);
    const int fd = ::open(t.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<std::int16_t> signal = Untouched(frames);
    EXPECT_EQ(sl::ReadChannelMajor(fd, 10, frames, channels, signal.data(), signal.data()).status,
              sl::ReadResult::kShort);
    ::close(fd);
    EXPECT_EQ(sl::ReadChannelMajor(-1, 10, frames, channels, signal.data(), signal.data()).status,
              sl::ReadResult::kError);
  }
}

TEST(SampleLayout, CopyFrameSlotsKeepsTheOtherSlots) {
  for (const auto& channels : {Range(1, 32), std::vector<int>{1, 16, 17, 32}, std::vector<int>{}}) {
    const std::int32_t frames = 13;
    std::vector<std::int16_t> src(static_cast<std::size_t>(frames) * 32);
    for (std::int32_t f = 1; f <= frames; ++f)
      for (int ch = 1; ch <= 32; ++ch) src[static_cast<std::size_t>((f - 1) * 32 + ch - 1)] = fx::Code(ch, f);
    std::vector<std::int16_t> dst = Untouched(frames);
    sl::CopyFrameSlots(src.data(), frames, channels, dst.data());
    ExpectStored(dst, {channels, frames}, "copy");
  }
}

// The block reader's paths for whole frames: 32 of 32 channels read
// straight into the signal array, and runs of neighbouring channels.
struct BlockFile {
  QTemporaryDir dir;
  std::string path = dir.filePath("rec.klv").toStdString();
  BlockFile(const std::vector<int>& channels, int frames) {
    std::vector<std::uint8_t> b(100, 0xEE);
    fx::AppendInterleaved(b, channels, frames);
    fx::WriteFile(path, b);
  }
};

// What output frame j (from 0) of a read of n frames from block 1 with
// decimation d holds: file frame (from 1), or 0 past the file's frames.
std::int32_t SourceFrame(std::int32_t j, std::int32_t n, std::int32_t d) {
  // Output frames (k - 1) * n / d .. k * n / d - 1 take every d-th frame of
  // block k, starting with its first.
  for (std::int32_t k = 1; k <= d; ++k) {
    const std::int32_t first = (k - 1) * n / d;
    const std::int32_t last = k * n / d - 1;
    if (j >= first && j <= last) return (k - 1) * n + (j - first) * d + 1;
  }
  return 0;
}

TEST(ReadSolidBlockFrames, WholeFramesAndRunsOfNeighbouringChannels) {
  struct BlockCase {
    std::vector<int> channels;
    std::int32_t fileFrames, n, d;
  };
  const std::vector<BlockCase> cases = {
      {Range(1, 32), 50, 64, 1},   // straight read, zeros behind the file
      {Range(1, 32), 150, 64, 3},  // whole frames, decimated, the last block partly in the file
      {{1, 2, 3, 7, 8, 20, 21, 22, 32}, 100, 70, 2},
      {Range(5, 28), 33, 40, 1},
  };
  for (const BlockCase& c : cases) {
    BlockFile f(c.channels, c.fileFrames);
    std::array<std::int32_t, 32> on{};
    for (const int ch : c.channels) on[static_cast<std::size_t>(ch - 1)] = 1;
    std::vector<std::int16_t> s = Untouched(c.n);
    ASSERT_EQ(ReadSolidBlock(c.n, static_cast<std::int32_t>(c.channels.size()), 100, 1, f.path.c_str(), 0,
                             on.data(), s.data(), c.d),
              0);
    for (std::int32_t j = 0; j < c.n; ++j) {
      const std::int32_t src = SourceFrame(j, c.n, c.d);
      for (int ch = 1; ch <= 32; ++ch) {
        std::int16_t want = Held(static_cast<std::size_t>(j) * 32 + static_cast<std::size_t>(ch - 1));
        if (on[static_cast<std::size_t>(ch - 1)] == 1)
          want = src >= 1 && src <= c.fileFrames ? fx::Code(ch, src) : 0;
        ASSERT_EQ(s[static_cast<std::size_t>(j) * 32 + static_cast<std::size_t>(ch - 1)], want)
            << c.channels.size() << " channels, d " << c.d << ", output frame " << j << ", channel " << ch;
      }
    }
    for (std::size_t i = static_cast<std::size_t>(c.n) * 32; i < s.size(); ++i) ASSERT_EQ(s[i], Held(i));
  }
}

}  // namespace

// The value of `field` ("VmFlags:", "AnonHugePages:") in /proc/self/smaps
// for the mapping that holds `at`; empty when none is found.
std::string SmapsFieldAt(const void* at, const std::string& field) {
  std::ifstream smaps("/proc/self/smaps");
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = address >= from && address < to;
    } else if (inside && line.rfind(field, 0) == 0) {
      return line.substr(field.size());
    }
  }
  return {};
}

// The advice flags of the mapping that holds `at`; empty when none is found.
std::string AdviceFlagsAt(const void* at) { return SmapsFieldAt(at, "VmFlags:"); }

// A block of many large pages' size keeps to small pages unless asked for
// large ones (arrays mostly read as zeros): a large page comes from the free
// blocks a virtual machine hands back to its host, and its first write then
// waits for the host.
TEST(PageBlockPages, OnlyBlocksThatAskForLargePagesAdviseThem) {
  for (const bool large : {false, true}) {
    const PageBlock block(std::size_t{8} << 20, large);
    block.data()[0] = std::byte{1};
    const std::string flags = AdviceFlagsAt(block.data());
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ((" " + flags + " ").find(" hg ") != std::string::npos, large) << flags;
  }
}

// Making a large range writable does not hold up another thread that
// changes the process's mappings meanwhile (an allocator growing its heap,
// an image mapped): that thread's calls go through while the range is
// partly writable (its first page has memory, its last not yet). A fill
// that held the process's map of memory would let hardly one through before
// it ended. The state waited for is a number of such calls during the fill
// of one range, over fresh ranges until one has them (a machine too busy to
// run both threads at once simply takes more ranges).
TEST(PageBlockPages, MakingWritableDoesNotHoldUpMappingChanges) {
  const std::size_t page = PageBlock::PageSize();
  void* const other = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(other, MAP_FAILED);
  const auto resident = [page](const std::byte* at) {
    unsigned char v = 0;
    return ::mincore(const_cast<std::byte*>(at), page, &v) == 0 && (v & 1) != 0;
  };
  constexpr long kCalls = 16;
  constexpr int kRanges = 200;
  long most = 0;
  long calls = 0;
  int ranges = 0;
  for (; ranges < kRanges && most < kCalls; ++ranges) {
    const PageBlock big(std::size_t{32} << 20);
    const std::byte* const first = big.data();
    const std::byte* const last = big.data() + big.size() - page;
    std::atomic<bool> done{false};
    std::thread writer([&] {
      PageBlock::MakeWritable(big.data(), big.size());
      done.store(true);
    });
    long through = 0;
    while (!done.load() && through < kCalls) {
      // A change of protection of one page of two: the mapping is split and
      // joined again, each under the process's map lock.
      if (::mprotect(other, page, calls % 2 == 0 ? PROT_READ : PROT_READ | PROT_WRITE) != 0) break;
      ++calls;
      if (resident(first) && !resident(last)) ++through;
    }
    writer.join();
    most = std::max(most, through);
  }
  ::munmap(other, 2 * page);
  EXPECT_GE(most, kCalls) << calls << " calls over " << ranges << " ranges";
}

// Pages made writable ahead of their writer have memory of their own at
// once (resident before anything is written to them), keep every value
// they held, and a range's partly covered end pages are left as they were.
// Both ways of making pages writable ahead: by a first write of each, and
// by the system's fill in pieces (a range over several pieces, so that the
// last one is short). The fill is refused only where the system refuses it
// (asked here directly) or the test run takes it as refused; the pages it
// refuses stay as they were.
TEST(PageBlockPages, MadeWritableAheadKeepTheirValues) {
  const std::size_t page = PageBlock::PageSize();
  const std::size_t pages = (std::size_t{600} << 10) / page + 2;  // over two pieces of the fill
  bool systemFills = false;
  {
    const PageBlock probe(page);
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, Linux 5.14 on
    const char* const forced = std::getenv("KELVORA_FORCE_FILL_FALLBACK");
    systemFills = ::madvise(probe.data(), page, kPopulateWrite) == 0 && (forced == nullptr || forced != std::string("1"));
  }
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "fill" : "first write");
    const PageBlock block(pages * page);  // below the large-page size: small pages
    std::byte* const at = block.data();
    at[3 * page + 5] = std::byte{0x5A};  // one page written before
    const auto resident = [&](std::size_t i) {
      unsigned char in = 0;
      EXPECT_EQ(::mincore(at + i * page, page, &in), 0);
      return (in & 1) != 0;
    };
    ASSERT_FALSE(resident(8));
    // From the middle of the first page to the middle of the last, on
    // another thread.
    bool filled = true;
    std::thread([&] {
      if (fill)
        filled = PageBlock::FillWritable(at + 100, (pages - 1) * page);
      else
        PageBlock::MakeWritable(at + 100, (pages - 1) * page);
    }).join();
    if (fill) {
      EXPECT_EQ(filled, systemFills);
    }
    for (std::size_t i = 1; i + 1 < pages; ++i) EXPECT_EQ(resident(i), filled || i == 3) << "page " << i;
    EXPECT_FALSE(resident(0));
    EXPECT_FALSE(resident(pages - 1));
    for (std::size_t i = 0; i < pages * page; ++i)
      ASSERT_EQ(at[i], i == 3 * page + 5 ? std::byte{0x5A} : std::byte{0}) << "byte " << i;
  }
}

// The large pages (kB) of the mapping that holds `at`; -1 when none is
// found.
long LargePagesAt(const void* at) {
  const std::string kb = SmapsFieldAt(at, "AnonHugePages:");
  return kb.empty() ? -1 : std::stol(kb);
}

// Waits until the mapping at `at` holds `pages` large pages, or the system
// has refused one since `refusedBefore`: a loaded system with its memory
// fragmented may have no free large page, which is no fault of ours and
// leaves the pages small but whole. Pages left small with no refusal fail.
// (The deadline, far beyond any merge's time, only keeps a failure from
// hanging the run.)
void ExpectMergedUnlessRefused(const void* at, long pages, long long refusedBefore) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto refused = [&] { return PageBlock::LargePagesRefused() > refusedBefore; };
  while (LargePagesAt(at) < pages * 2048 && !refused() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (LargePagesAt(at) >= pages * 2048) return;
  if (refused()) {
    std::printf("the system refused %lld large page(s) (no free large page): left small\n",
                PageBlock::LargePagesRefused() - refusedBefore);
    return;
  }
  ADD_FAILURE() << "large pages: " << LargePagesAt(at) / 2048 << " of " << pages << ", none refused by the system";
}

// A record written into small pages is merged into large ones afterwards,
// on a kept worker: every value stays, the block stays one mapping that an
// exchange still moves whole, and on a system with the merge the whole
// large pages inside the range are large (waited for: they stay so).
TEST(PageBlockPages, WrittenPagesMergedIntoLargeOnesKeepTheirValuesAndStillExchange) {
  constexpr std::size_t kLarge = std::size_t{2} << 20;
  bool systemMerges = false;  // the system has the merge when a range of its own merges
  {
    PageBlock probe(3 * kLarge);
    std::memset(probe.data(), 1, probe.size());
    systemMerges = PageBlock::MergeIntoLargePages(probe.data(), probe.size());
    for (std::size_t i = 0; i < probe.size(); ++i) ASSERT_EQ(std::to_integer<int>(probe.data()[i]), 1);
  }
  PageBlock block(5 * kLarge);  // small pages
  auto* codes = reinterpret_cast<std::uint16_t*>(block.data());
  const std::size_t n = block.size() / 2;
  auto code = [](std::size_t i) { return static_cast<std::uint16_t>((i * 2654435761u) >> 13); };
  for (std::size_t i = 0; i < n; ++i) codes[i] = code(i);
  ASSERT_EQ(LargePagesAt(block.data()), 0);

  EXPECT_FALSE(PageBlock::MergeIntoLargePages(block.data() + 100, kLarge / 2));  // no whole one inside
  const long long refusedBefore = PageBlock::LargePagesRefused();
  PageBlock::MergeIntoLargePagesAhead(block.data() + 100, block.size() - 200);
  // Read meanwhile, and after the three whole large pages strictly inside
  // are large (the block need not start on a large page's boundary).
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(codes[i], code(i)) << "code " << i;
  if (systemMerges) ExpectMergedUnlessRefused(block.data(), 3, refusedBefore);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(codes[i], code(i)) << "code " << i;

  PageBlock fresh(5 * kLarge);
  std::memset(fresh.data(), 0x7E, fresh.size());
  ASSERT_TRUE(fresh.Exchange(block.data()));
  ASSERT_EQ(fresh.size(), block.size()) << "the record's pages were dropped, not kept";
  EXPECT_EQ(std::to_integer<int>(block.data()[block.size() - 1]), 0x7E);
  const auto* kept = reinterpret_cast<const std::uint16_t*>(fresh.data());
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(kept[i], code(i)) << "code " << i;
}

// Every record put in place (an open, an import, a measurement's end: the
// one step they all take) gets its written frames merged into large pages
// after it, on a system with the merge; the codes stay.
TEST(PageBlockPages, ARecordPutInPlaceIsMergedIntoLargePages) {
  {
    PageBlock probe(std::size_t{6} << 20);
    std::memset(probe.data(), 1, probe.size());
    if (!PageBlock::MergeIntoLargePages(probe.data(), probe.size()))
      GTEST_SKIP() << "no merge on this system";
  }
  const std::int32_t frames = 1 << 18;  // 16 MiB of codes
  std::int16_t* codes = SignalData.data();
  // Small pages again wherever a record before was merged.
  ASSERT_EQ(::madvise(codes, SignalData.size() * sizeof(std::int16_t), MADV_DONTNEED), 0);
  for (std::int32_t i = 0; i < frames * 32; ++i) codes[i] = static_cast<std::int16_t>(i * 7);
  const long before = LargePagesAt(codes);
  const long long refusedBefore = PageBlock::LargePagesRefused();
  SignalDataN = frames;
  RecordReplaced(DataSaveAfter::Kept);
  // Six whole large pages at least lie inside the 16 MiB, wherever it starts.
  ExpectMergedUnlessRefused(codes, before / 2048 + 6, refusedBefore);
  for (std::int32_t i = 0; i < frames * 32; ++i) ASSERT_EQ(codes[i], static_cast<std::int16_t>(i * 7)) << i;
  SignalDataN = 0;
}
