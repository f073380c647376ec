// The record's write path (declared in RecordWritePath.h): the double copy
// kept in step with the codes, the saved flag after a write, and the
// record's identity, revision and followed fields.
#include "model/RecordWritePath.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/modGlobalCore.h"

namespace {

// What the double copy holds: the codes of SignalData at `revision` (its
// change log's), for the channels of `channels` (bit c - 1 for channel c)
// over frames 1..frames. Revision 0 means nothing: the first conversion
// takes everything.
struct DoubleCopyState {
  std::uint64_t revision = 0;
  std::uint32_t channels = 0;
  std::int32_t frames = 0;
};
DoubleCopyState& DoubleCopy() {
  static DoubleCopyState state;
  return state;
}

std::uint32_t ChannelsOnMask() {
  std::uint32_t mask = 0;
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelOn(n) != 0) mask |= 1u << (n - 1);
  return mask;
}

// Frames of one channel left out of a conversion (its doubles were written
// by the caller).
struct KeptDoubles {
  int channel = 0;  // 0: none
  std::int32_t first = 0, last = -1;
};

// Codes to doubles for the channels of `mask` over frames first..last.
void CopyCodes(std::uint32_t mask, std::int32_t first, std::int32_t last, const KeptDoubles& kept) {
  if (mask == 0 || first > last) return;
  if (mask == 0xFFFFFFFFu && (kept.channel == 0 || kept.last < first || kept.first > last)) {
    // Every channel: whole frames, one contiguous run the compiler vectorises.
    const std::int16_t* src = SignalData.Frame(first);
    double* dst = SignalDataR8.Frame(first);
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * kChannelCount;
    for (std::size_t i = 0; i < count; ++i) dst[i] = src[i];
    return;
  }
  int list[kChannelCount];
  int count = 0;
  for (int c = 0; c < kChannelCount; ++c)
    if (mask & (1u << c)) list[count++] = c;
  const int keptIndex = kept.channel - 1;
  for (std::int32_t f = first; f <= last; ++f) {
    const std::int16_t* src = SignalData.Frame(f);
    double* dst = SignalDataR8.Frame(f);
    const bool skip = f >= kept.first && f <= kept.last;
    for (int i = 0; i < count; ++i) {
      const int c = list[i];
      if (skip && c == keptIndex) continue;
      dst[c] = src[c];
    }
  }
}

// The double copy brought in step with what changed since it last was.
void BringDoubleCopyInStep(const KeptDoubles& kept) {
  // This is the bringing in step a pending request asked for.
  SignalDataR8.DropPendingSync();
  DoubleCopyState& state = DoubleCopy();
  const std::int32_t frames = ValidFrameCount();
  const std::uint32_t mask = ChannelsOnMask();
  const std::uint32_t fresh = mask & ~state.channels;  // switched on since
  const std::uint32_t known = mask & state.channels;
  const SignalChangeLog::Range changed = SignalData.ChangedSince(state.revision);

  std::int32_t lo = frames + 1, hi = 0;  // the frames written, for the double copy's change log
  auto convert = [&](std::uint32_t channels, std::int32_t first, std::int32_t last) {
    first = std::max(first, 1);
    last = std::min(last, frames);
    if (channels == 0 || first > last) return;
    CopyCodes(channels, first, last, kept);
    lo = std::min(lo, first);
    hi = std::max(hi, last);
  };
  convert(fresh, 1, frames);
  if (changed.whole) {
    convert(known, 1, frames);
  } else {
    if (changed.changed)
      convert(known, std::min(changed.first, changed.last), std::max(changed.first, changed.last));
    convert(known, state.frames + 1, frames);
  }
  if (lo <= hi) {
    if (lo == 1 && hi == frames)
      SignalDataR8.MarkAllChanged();
    else
      SignalDataR8.MarkChanged(lo, hi);
  }
  state = {SignalData.Revision(), mask, frames};
}

void BringDoubleCopyInStepNow() { BringDoubleCopyInStep(KeptDoubles{}); }

}  // namespace

// The count of the channels on, and the double copy following them: a
// channel switched on whose doubles the copy does not hold (it was off when
// the codes last changed) is taken whole at the copy's next use, as after
// any change of the record. Every writer of the channels on recounts them
// here, so the copy's rule has this one caller.
void CountChannelsOn() {
  ChannelsOnCount = static_cast<std::int32_t>(std::count(ChannelOn.begin(), ChannelOn.end(), 1));
  if ((ChannelsOnMask() & ~DoubleCopy().channels) != 0)
    SignalDataR8.SyncBeforeNextUse(&BringDoubleCopyInStepNow);
}

void ConvertSignalToDouble() {
  SignalDataR8.DropPendingSync();
  const std::int32_t frames = ValidFrameCount();
  const std::uint32_t mask = ChannelsOnMask();
  CopyCodes(mask, 1, frames, KeptDoubles{});
  SignalDataR8.MarkAllChanged();
  DoubleCopy() = {SignalData.Revision(), mask, frames};
}

void ConvertChangedSignalToDouble() { BringDoubleCopyInStep(KeptDoubles{}); }

namespace {

void ApplyDataSave(DataSaveAfter after) {
  if (after == DataSaveAfter::Unsaved) SetDataSave(false);
  if (after == DataSaveAfter::Held) SetDataSave(true);
  if (after == DataSaveAfter::Changed) MarkRecordUnsaved();
}

}  // namespace

void RecordChanged(DataSaveAfter after) {
  // Most records are opened, viewed and closed without a reader of the
  // doubles: the copy is brought in step at its next use.
  SignalDataR8.SyncBeforeNextUse(&BringDoubleCopyInStepNow);
  ApplyDataSave(after);
}

void RecordChanged(std::int32_t first, std::int32_t last, DataSaveAfter after) {
  first = std::max(first, 1);
  last = std::min(last, ValidFrameCount());
  if (first <= last) SignalData.MarkChanged(first, last);
  RecordChanged(after);
}

void RecordChangedWithDouble(std::int32_t channel, std::int32_t first, std::int32_t last,
                             DataSaveAfter after) {
  first = std::max(first, 1);
  last = std::min(last, ValidFrameCount());
  KeptDoubles kept;
  if (first <= last && channel >= 1 && channel <= kChannelCount) {
    SignalData.MarkChanged(first, last);
    SignalDataR8.MarkChanged(first, last);
    kept = {channel, first, last};
  }
  BringDoubleCopyInStep(kept);
  ApplyDataSave(after);
}

namespace {

std::uint64_t& CurrentRecordIdentity() {
  static std::uint64_t identity = 1;
  return identity;
}

std::uint64_t& CurrentRecordRevision() {
  static std::uint64_t revision = 1;
  return revision;
}

RecordReplacedHandler& ReplacedHandler() {
  static RecordReplacedHandler handler;
  return handler;
}

// The fields of the record that windows show and write: what says what the
// samples are (rates, length, channel table, synchronisation, object,
// remarks) and the analysis settings its file keeps (FFT blocks, probe
// frequencies, filters).
auto RecordFieldGlobals() {
  return std::tie(FreqDesc, FreqDescR, FreqADC, SignalDataN, ModeRec, Polus, FreqSety, FreqRotorN,
                  NumberRotorRecord, ChannelOn, ChannelType, ChannelPlace, ChannelDirect, ChannelKu,
                  ChannelZero, ChannelKS, ChannelF, ChannelVolume, ChannelSensorName, ChannelColor,
                  ChannelDifferential, InputMode, SynchroAdType, SynchroAdMode, SynchroAdChannel,
                  SynchroAdPorog, Station, Agregat, Mode, Remark, BlockSizeFFTa, BlockSizeFFTr,
                  ChannelProbeFreq, ChannelFilter);
}

template <class... T>
std::tuple<std::decay_t<T>...> CopiesOf(const std::tuple<T...>&);
using RecordFieldValues = decltype(CopiesOf(RecordFieldGlobals()));

// Floating-point fields compare by their bits: a value that is no number
// is the same as itself.
template <class T>
bool SameField(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>)
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  else if constexpr (requires { a.begin(); } && !std::is_same_v<T, QString>)
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return SameField(x, y); });
  else
    return a == b;
}

bool SameFields(const RecordFieldValues& a, const RecordFieldValues& b) {
  return std::apply(
      [&b](const auto&... x) {
        return std::apply([&x...](const auto&... y) { return (SameField(x, y) && ...); }, b);
      },
      a);
}

// The fields as the windows were last told of them.
std::optional<RecordFieldValues>& FollowedFields() {
  static std::optional<RecordFieldValues> fields;
  return fields;
}

void TellFollowers(const void* writer) {
  FollowedFields() = RecordFieldValues(RecordFieldGlobals());
  ++CurrentRecordRevision();
  if (ReplacedHandler()) ReplacedHandler()(writer);
}

}  // namespace

std::uint64_t RecordIdentity() { return CurrentRecordIdentity(); }

std::uint64_t RecordRevision() { return CurrentRecordRevision(); }

namespace {

// The change log's revision when the record last took another's place, and
// the channels given new samples since.
struct SinceReplaced {
  std::uint64_t samples = 0;
  std::uint32_t replacedChannels = 0;
};
SinceReplaced& Since() {
  static SinceReplaced since;
  return since;
}

}  // namespace

void RecordReplaced(DataSaveAfter after) {
  SmoothingWindowInSamples = 0;
  SignalData.MergeWrittenIntoLargePages(SignalDataN);
  RecordChanged(after);
  Since() = {SignalData.Revision(), 0};
  ++CurrentRecordIdentity();
  TellFollowers(nullptr);
}

bool SamplesAsReplaced() { return SignalData.Revision() == Since().samples; }

void MarkChannelSamplesReplaced(std::int32_t channel) {
  if (channel >= 1 && channel <= kChannelCount) Since().replacedChannels |= 1u << (channel - 1);
}

bool ChannelSamplesReplaced(std::int32_t channel) {
  return channel >= 1 && channel <= kChannelCount && (Since().replacedChannels >> (channel - 1) & 1u) != 0;
}

void RecordRelabelled() { TellFollowers(nullptr); }

void FollowRecordFields(const void* writer) {
  const RecordFieldValues now(RecordFieldGlobals());
  if (!FollowedFields()) {
    FollowedFields() = now;  // the first look: nothing was shown before it
    return;
  }
  if (SameFields(*FollowedFields(), now)) return;
  TellFollowers(writer);
}

void SetRecordReplacedHandler(RecordReplacedHandler handler) { ReplacedHandler() = std::move(handler); }
