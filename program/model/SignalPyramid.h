// A min/max pyramid over the 32 channels of a signal buffer: levels 1..5 hold each channel's
// extremes per block of 16^k frames, so a compressed trace costs a few reads per column.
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

// Frames and channels count from 1 (a query's first..last are ViewBegin..ViewEnd). A query gives
// exactly the column pairs AccountDataBuildSignal gives; frames beyond the built part are read raw.
// Only the user-interface thread uses a pyramid (long work is shared out to the drawing crew and
// waited for); it never changes the data model.

// Start codes of a column no frame reaches.
inline constexpr std::int32_t kColumnStartLargest = -100000000;
inline constexpr std::int32_t kColumnStartSmallest = 100000000;

// Which frames go into which column: frames first..last (1-based, both included), `width`
// columns; x starts at 0 and grows by `columnsPerFrame` per frame in double precision, the
// column is x cut to a whole number, frames past the last column are not counted.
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

  // Brings the levels up to date with the buffer's first `validFrames` frames (limited to
  // 0..DataNGlobal), rebuilding only the blocks over what the change log names (a scroll moves
  // the origin and builds the new frames). False, at once, when neither revision nor count changed.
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
  // Several channels in one sweep: pairs[n - 1] receives channel n (null pointers skipped).
  // `done`, when given, gets each run of columns (first, count, never overlapping) once every
  // channel's pairs of it are written, on the thread that wrote them (a helper in a long query).
  using ColumnsDone = std::function<void(std::int32_t first, std::int32_t count)>;
  void ColumnCodes(const SignalColumns& columns, const std::array<std::int32_t*, kChannelCount>& pairs,
                   const ColumnsDone& done = {}) const;
  // A query of these columns is coming: when it will share its columns out
  // to the drawing crew, the crew wakes now.
  void ExpectQuery(const SignalColumns& columns) const;
  // A query whose columns' frames are placed once and whose codes are then gathered part by part,
  // on any threads, while the pyramid is not updated.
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
  // Level k at index k - 1, per block the 32 largest codes, then the 32 smallest: the block's own
  // extremes and (levels 1..4) the prefix and suffix extremes within its parent. Block b of
  // level k sits at b modulo 16^(5 - k) + 16 (level 5: modulo 2), children side by side. Sized
  // at once (untouched pages stay unmapped), aligned to cache lines.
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
