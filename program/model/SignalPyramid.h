// A min/max pyramid over the 32 channels of a signal buffer, so the signal
// view draws a compressed trace from a few precomputed block extremes per
// column instead of streaming the whole record once per channel.
//
// Level k (1..5) holds, for every block of 16^k frames, the largest and the
// smallest code of each channel; levels 1..4 also hold, for every block, the
// extremes from the start of its parent block up to it (prefix) and from it
// to the parent's end (suffix), so the part of a column's range that runs
// into or out of a parent block costs one read instead of up to 15. The
// levels are built in one pass over the interleaved record and kept up to
// date through the buffer's change log: Update() does nothing while the
// revision is the same, rebuilds only the blocks over a changed frame range
// (an edit, an acquisition block appended) and everything when the whole
// buffer was replaced.
//
// The monitoring history scrolls: its frames move toward the start as new
// ones come behind them. The blocks are therefore laid over positions that
// run on with the history (frame f of the buffer is position origin + f),
// each level held as a ring of the blocks the buffer fills and a few more,
// so that a scroll only moves the origin and builds the new frames' blocks. Blocks
// that reach past the frames in the buffer hold extremes of frames gone,
// and prefix and suffix entries of parents that reach past them extremes of
// some frames only: a query reads an entry only when every frame it covers
// lies in the query's range, so neither is ever read.
//
// A query places frames into columns exactly as AccountDataBuildSignal does
// (x starts at 0 and grows by columnsPerFrame frame by frame in double
// precision, the column is x cut to a whole number, frames outside the
// columns are not counted, columns no frame reaches keep the start codes
// -100,000,000 / 100,000,000), and takes each column's extremes from the
// blocks inside its frame range plus the raw frames at its edges. Its cost
// grows with the number of columns, not with the frames they cover. Frames
// beyond the built part (SignalDataN) are read raw from the buffer, as the
// library reads them.
//
// Frames and channels are counted from 1 here, as everywhere in the program:
// the frames first..last of a query are ViewBegin..ViewEnd, where the
// library is given ViewBegin - 1..ViewEnd - 1.
//
// Only the user-interface thread uses a pyramid (a long rebuild or query
// shares its work out to the drawing crew's helper threads, and waits for
// them); it never changes the data model.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/base/DrawingCrew.h"
#include "model/modGlobalCore.h"

// Start codes of a column no frame reaches.
inline constexpr std::int32_t kColumnStartLargest = -100000000;
inline constexpr std::int32_t kColumnStartSmallest = 100000000;

// Which frames go into which column: frames first..last (1-based, both
// included), `width` columns, x growing by `columnsPerFrame` per frame.
struct SignalColumns {
  std::int32_t first = 1;
  std::int32_t last = 0;
  std::int32_t width = 0;
  double columnsPerFrame = 0.0;
};

// What the mapping of codes to pixel rows needs of one channel.
struct ChannelRowScale {
  std::int32_t type = 0;      // ChannelType; 12 = current meter
  float sensitivity = 0.0f;   // ChannelKu, taken as 1 when 0
  float zero = 0.0f;          // ChannelZero, mV
  std::int32_t gainCode = 0;  // ChannelVolume
  std::int32_t zeroCode = 0;  // ChannelZeroCode
};

// The values of channel n (1..32) from the channel table.
ChannelRowScale RowScaleOfChannel(std::int32_t channel);

// Turns column code pairs (pairs[2i] the largest, pairs[2i + 1] the smallest
// code of column i) into pixel rows in place, by the same arithmetic as
// AccountDataBuildSignal: row = trunc(y0 - (code * 1.25 - offset) * s) with
// y0 = baseRow + zeroCode * 1.25 * scale / k, s = scale / k and offset =
// trunc(zero) * 4^gainCode; a current-meter channel uses y0 = baseRow,
// s = scale, offset 0.
void ColumnCodesToRows(std::int32_t* pairs, std::int32_t width, std::int32_t baseRow, double scale,
                       const ChannelRowScale& channel);

class SignalPyramid {
 public:
  static constexpr int kLevels = 5;      // 16^5 = DataNGlobal
  static constexpr int kBlockShift = 4;  // 16 blocks of one level make one of the next

  explicit SignalPyramid(const SignalBuffer<std::int16_t>& buffer);
  SignalPyramid(const SignalPyramid&) = delete;
  SignalPyramid& operator=(const SignalPyramid&) = delete;

  // Brings the levels up to date with the buffer's first `validFrames`
  // frames (limited to 0..DataNGlobal). Returns false, at once, when
  // neither the buffer's revision nor the frame count changed.
  bool Update(std::int32_t validFrames);
  // The same for SignalDataN frames.
  bool Update() { return Update(ValidFrameCount()); }
  // True when the levels follow the buffer's latest revision.
  bool Current() const { return revision_ == buffer_.Revision(); }
  // Frames the levels cover.
  std::int32_t Frames() const { return frames_; }
  // Whether the last Update() that changed anything found the frames
  // scrolled (and built only the new ones).
  bool Scrolled() const { return scrolled_; }

  // Code pairs of channel n (1..32) into pairs[0 .. 2 * width - 1], in the
  // library's pair layout. width <= 0 or a channel outside 1..32 writes
  // nothing. Call Update() first.
  void ColumnCodes(const SignalColumns& columns, std::int32_t channel, std::int32_t* pairs) const;
  // Several channels in one sweep: pairs[n - 1] receives channel n; channels
  // whose pointer is null are skipped. `done`, when given, is called with
  // runs of columns (first, count) as soon as their pairs of every channel
  // are written, on the thread that wrote them (a long query shares its
  // columns out to helper threads): what is made of the pairs next is made
  // while they are still in that thread's cache. Runs never overlap.
  using ColumnsDone = std::function<void(std::int32_t first, std::int32_t count)>;
  void ColumnCodes(const SignalColumns& columns, const std::array<std::int32_t*, kChannelCount>& pairs,
                   const ColumnsDone& done = {}) const;
  // A query of these columns is coming: when it will share its columns out
  // to the drawing crew, the crew wakes now.
  void ExpectQuery(const SignalColumns& columns) const;
  // A query whose columns' frames are placed once and whose codes are then
  // gathered part by part, on any threads (each part's pairs where the
  // thread that uses them wants them), while the pyramid is not updated.
  class Query {
   public:
    std::int32_t Width() const { return columns_.width; }
    // Code pairs of columns first..first + count - 1 (within 0..Width() - 1):
    // pairs[n - 1] receives channel n's, column `first`'s pair at its start;
    // channels whose pointer is null are skipped.
    void Codes(std::int32_t first, std::int32_t count,
               const std::array<std::int32_t*, kChannelCount>& pairs) const;

   private:
    friend class SignalPyramid;
    const SignalPyramid* pyramid_ = nullptr;
    SignalColumns columns_;
    std::vector<std::int64_t> starts_;
  };
  // Places the columns' frames into `query` (its storage reused). Call
  // Update() first.
  void Prepare(const SignalColumns& columns, Query& query) const;
  // All columns of a prepared query, as ColumnCodes above gathers them.
  void ColumnCodes(const Query& query, const std::array<std::int32_t*, kChannelCount>& pairs,
                   const ColumnsDone& done = {}) const;
  // Code pairs of channel n turned into rows with that channel's table
  // values: what AccountDataBuildSignal writes for the same arguments.
  void ColumnRows(const SignalColumns& columns, std::int32_t channel, std::int32_t baseRow, double scale,
                  std::int32_t* pairs) const;

 private:
  // Rebuilds the blocks over positions begin..end - 1.
  void Rebuild(std::int64_t begin, std::int64_t end);
  // Level-2 blocks begin..end - 1 (numbered by position) and all their
  // level-1 children with the children's prefix and suffix extremes, in one
  // pass over the buffer's frames at `raw`.
  void BuildFromFrames(const std::int16_t* raw, std::int64_t begin, std::int64_t end);
  // Blocks begin..end - 1 of level 3 and up from the level below (and the
  // prefix and suffix extremes of their children). Writes only those
  // blocks' entries and their children's prefix and suffix entries.
  void BuildBlocks(int level, std::int64_t begin, std::int64_t end);

  const SignalBuffer<std::int16_t>& buffer_;
  std::uint64_t revision_ = 0;
  std::int32_t frames_ = 0;
  std::int64_t origin_ = 0;  // the position of the buffer's first frame
  bool scrolled_ = false;
  // Level k at index k - 1, per block the 32 largest codes, then the 32
  // smallest: the block's own extremes, and (levels 1..4) the prefix and
  // suffix extremes within its parent. Block b of level k sits at b modulo
  // 16^(5 - k) + 16 (level 5: modulo 2), so the 16 children of a parent
  // stay side by side. Sized at once (pages no record reached are never
  // touched) and aligned to cache lines.
  struct FreeAligned {
    void operator()(std::int16_t* p) const;
  };
  using Store = std::unique_ptr<std::int16_t[], FreeAligned>;
  std::array<Store, kLevels> blocks_, prefix_, suffix_;
  // Working storage of a query, kept so a redraw allocates nothing.
  mutable Query query_;
};

// The pyramid over SignalData, for the views that draw it.
SignalPyramid& SignalDataPyramid();
