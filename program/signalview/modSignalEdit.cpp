/*
 * Edits the record in memory: cutting, bridging, zeroing, pasting, shifting, filtering, deriving a
 * parameter channel and converting between vibration quantities. The procedures check channel and
 * range first, write the sample buffer in place and then report the touched frames through
 * RecordChanged, which also decides whether the double copy is renewed from the codes. The
 * parameter functions only read the record and return codes, which WriteParameterChannel stores
 * later, so source and target may be the same channel. RememberRange and PasteMemory share the
 * global piece SignalMemory. Refreshing the results and the view is left to the caller.
 */
#include "signalview/modSignalEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kelvora.h"
#include "common/channeltype.h"
#include "common/rounding.h"
#include "compute/modLibrary.h"
#include "model/modGlobal.h"

std::vector<std::int16_t> SignalMemory;
// The last valid index of SignalMemory, one less than its size; 0 therefore also stands beside a
// piece of one frame.
std::int32_t SignalMemoryN = 0;

namespace {

using kelvora::CInt;
using kelvora::RoundHalfEven;

bool ChannelInRange(std::int32_t channel) { return channel >= 1 && channel <= kChannelCount; }

// A real value as a code of the parameter channel: rounded, then limited to
// ±32,767.
std::int16_t ParameterCode(double v) {
  const double r = RoundHalfEven(v);
  // Written as a negated comparison so that NaN lands here too and becomes 0, while -40,000
  // becomes -32,767. Casting either one directly to 16 bits would give no usable value.
  if (!(r >= -kParameterCodeLimit))
    return static_cast<std::int16_t>(std::isnan(r) ? 0 : -kParameterCodeLimit);
  if (r > kParameterCodeLimit) return static_cast<std::int16_t>(kParameterCodeLimit);
  return static_cast<std::int16_t>(r);
}

// n & (n - 1) clears the lowest set bit, so only a power of two leaves 0: 8 & 7 = 0, but 12 & 11 =
// 8. The value 1 is refused.
bool PowerOfTwo(std::int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

}  // namespace

ChannelList SwitchedOnChannels() {
  ChannelList list;
  for (std::int32_t c = 1; c <= kChannelCount; ++c)
    if (ChannelOn(c) == 1) list.push_back(c);
  return list;
}

// With copyToDouble the channel list is not consulted and one call covers the frame range. Without
// it each valid channel is reported separately, so its own double values stay; an empty list still
// reports the change once.
void RecordChanged(const ChannelList& channels, std::int32_t first, std::int32_t last, bool copyToDouble) {
  if (copyToDouble) {
    ::RecordChanged(first, last, DataSaveAfter::Unsaved);
    return;
  }
  for (const std::int32_t c : channels)
    if (ChannelInRange(c)) RecordChangedWithDouble(c, first, last, DataSaveAfter::Unsaved);
  if (channels.empty()) ::RecordChanged(first, last, DataSaveAfter::Unsaved);
}

bool RangeInRecord(std::int32_t first, std::int32_t last) {
  // An empty record refuses every range, since first >= 1 and last <= 0 cannot both hold.
  return first >= 1 && first <= last && last <= RecordedFrameCount();
}

// ---- Cut ----------------------------------------------------------------------------------------

CutCheck CheckCut(std::int32_t first, std::int32_t last) {
  if (!RangeInRecord(first, last)) return CutCheck::NoSelection;
  const std::int32_t n = ValidFrameCount();
  // What remains of all frames, recorded or not: cutting 101..300 out of 1000 leaves 800.
  const std::int32_t m = n - (last - first + 1);
  if (m < 1) return CutCheck::WholeRecord;
  // The rate after the stretch, computed as a double so that it can be compared with the 32-bit
  // limit before CutRange converts it. At 1000 Hz, 1000 frames and 800 left it is 1250 Hz.
  const double rate = RoundHalfEven(static_cast<double>(FreqDesc) * (static_cast<double>(n) / m));
  if (!(rate <= std::numeric_limits<std::int32_t>::max())) return CutCheck::RateTooLarge;
  return CutCheck::Allowed;
}

bool CutRange(std::int32_t first, std::int32_t last) {
  if (CheckCut(first, last) != CutCheck::Allowed) return false;
  const std::int32_t n = ValidFrameCount();
  const std::int32_t m = n - (last - first + 1);
  // The recorded frames that remain are stretched with the rest.
  const std::int32_t recorded = RecordedFrameCount();
  // Recorded frames outside the cut: with 900 recorded, cutting 101..300 leaves 700.
  const std::int32_t recordedLeft = recorded - std::max(0, std::min(last, recorded) - first + 1);
  const ChannelList channels = SwitchedOnChannels();
  for (const std::int32_t c : channels) {
    // Close the gap: frames 1..M hold what remains.
    for (std::int32_t f = last + 1, to = first; f <= n; ++f, ++to) SignalData(c, to) = SignalData(c, f);
    // Stretch M frames over N, reading frame R(x) <= k, never before frame 1.
    double x = m;
    const double d = static_cast<double>(m) / n;
    // Runs from the end because source and target share the buffer. The source for k is at most k
    // and later steps read only below k, so no frame is overwritten before it is used. With M = 4
    // and N = 8, frame 8 takes 4, frame 6 takes 3 and frame 4 takes 2. The lower clamp matters for
    // a small M, where x can round to 0.
    for (std::int32_t k = n; k >= 2; --k) {
      const std::int32_t from = std::clamp(kelvora::CLng(x), 1, k);
      SignalData(c, k) = SignalData(c, from);
      x -= d;
    }
  }
  // The frame count stays N, so the rate rises to keep the remaining duration: 800 frames at 1000
  // Hz and 1000 frames at 1250 Hz both last 0.8 s. StepDesc must follow, as it uses the new rate.
  FreqDesc = kelvora::CLng(static_cast<double>(FreqDesc) * (static_cast<double>(n) / m));
  StepDesc = static_cast<double>(FreqDesc) / n;
  // Frame k took frame R(k M / N): recorded while that is at most recordedLeft.
  SetSignalDataNRecorded(static_cast<std::int32_t>(
      std::min<double>(n, std::floor((recordedLeft + 0.5) * static_cast<double>(n) / m))));
  MatchRecordDuration();
  RecordChanged(channels, 1, n);
  return true;
}

// ---- Edits of one channel over a selection ------------------------------------------------------------

void BridgeRange(std::int32_t channel, std::int32_t first, std::int32_t last) {
  if (!ChannelInRange(channel) || !RangeInRecord(first, last)) return;
  // Both end codes are read before the loop, which overwrites them.
  const double a = SignalData(channel, first);
  const double b = SignalData(channel, last);
  // Divided by the number of frames, not of gaps: codes 0 and 100 over four frames give 0, 25, 50,
  // 75. For one frame the step is 0 and its code stays.
  const double d = (b - a) / (last - first + 1);
  double v = a;
  for (std::int32_t i = first; i <= last; ++i) {
    SignalData(channel, i) = CInt(v);
    v += d;
  }
  RecordChanged({channel}, first, last);
}

void ZeroRange(std::int32_t channel, std::int32_t first, std::int32_t last) {
  if (!ChannelInRange(channel) || !RangeInRecord(first, last)) return;
  for (std::int32_t i = first; i <= last; ++i) SignalData(channel, i) = 0;
  RecordChanged({channel}, first, last);
}

// Copies the codes, so later edits of the record do not alter the piece. A refused range leaves
// the previously remembered piece in place.
void RememberRange(std::int32_t channel, std::int32_t first, std::int32_t last) {
  if (!ChannelInRange(channel) || !RangeInRecord(first, last)) return;
  SignalMemory.assign(static_cast<std::size_t>(last - first + 1), 0);
  for (std::int32_t k = 0; k <= last - first; ++k)
    SignalMemory[static_cast<std::size_t>(k)] = SignalData(channel, first + k);
  SignalMemoryN = last - first;
}

bool PasteMemory(std::int32_t channel, std::int32_t first) {
  const std::int32_t n = RecordedFrameCount();
  if (SignalMemory.empty() || !ChannelInRange(channel) || first < 1 || first > n) return false;
  // An index into the piece, not a count. With 1000 recorded frames, first = 990 and a piece of 50
  // codes, last is 10, so 11 codes go into frames 990..1000.
  const std::int32_t last = SignalMemoryN + first > n ? n - first : SignalMemoryN;
  for (std::int32_t k = 0; k <= last; ++k)
    SignalData(channel, first + k) = SignalMemory[static_cast<std::size_t>(k)];
  RecordChanged({channel}, first, first + last);
  return true;
}

bool ShiftChannel(std::int32_t channel, std::int32_t angle) {
  if (!ChannelInRange(channel) || angle < -kShiftAngleLimit || angle > kShiftAngleLimit) return false;
  // The function is looked up in the library on each call; a null pointer means it is not
  // available, and the buffer is left untouched.
  auto* shift = KelvoraExport<decltype(ShiftSignal)>("ShiftSignal");
  if (!shift) return false;
  const std::int32_t n = RecordedFrameCount();
  shift(SignalData.data(), n, channel, angle, OtmetchickCount, OtmetchickPos.data());
  // A rotation can move any recorded frame, so all of them are reported.
  RecordChanged({channel}, 1, n);
  return true;
}

std::int32_t ZoomStepsToSelection(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                                  std::int32_t selectEnd) {
  // Equal ends would divide by zero below.
  if (selectEnd == selectBegin) return -1;
  // A view span of 8000 over a selection span of 1000 gives 8, hence three steps. A reversed
  // selection gives a negative ratio and also ends in -1.
  const std::int32_t q = kelvora::CLng(static_cast<double>(viewEnd - viewBegin) / (selectEnd - selectBegin));
  if (q <= 0) return -1;
  std::int32_t z = 0;
  // Halving down to 1 counts the whole powers of two: 12, 6, 3, 1 is three steps. A ratio of 1
  // gives 0, a valid answer distinct from -1.
  for (std::int32_t v = q; v > 1; v >>= 1) ++z;
  return z;
}

// ---- Filters of a whole channel ------------------------------------------------------------------------

// Both filters run over the recorded frames only.
void SmoothChannel(std::int32_t channel) {
  const std::int32_t n = RecordedFrameCount();
  if (!ChannelInRange(channel) || n < 3) return;
  auto s = [channel](std::int32_t i) -> std::int16_t& { return SignalData(channel, i); };
  // Each window begins with two frames the previous step has just set, so a value is carried along
  // in the direction of the pass; the second pass runs the other way. The last forward window ends
  // at n - 1, and frame n first takes part in the backward pass. With exactly three frames only
  // the backward pass runs.
  for (std::int32_t i = 1; i <= n - 3; ++i) {
    const std::int16_t r = CInt((static_cast<double>(s(i)) + s(i + 1) + s(i + 2)) / 3.0);
    s(i) = s(i + 1) = s(i + 2) = r;
  }
  for (std::int32_t i = n; i >= 3; --i) {
    const std::int16_t r = CInt((static_cast<double>(s(i)) + s(i - 1) + s(i - 2)) / 3.0);
    s(i) = s(i - 1) = s(i - 2) = r;
  }
  RecordChanged({channel}, 1, n);
}

void NoiseDownChannel(std::int32_t channel) {
  constexpr std::int32_t kWindow = 10;
  const std::int32_t n = RecordedFrameCount();
  if (!ChannelInRange(channel) || n <= kWindow) return;
  for (std::int32_t i = 1; i <= n - kWindow; ++i) {
    double sum = 0;
    // The sum includes frames already replaced by earlier windows, so the result depends on the
    // windows moving upwards one frame at a time.
    for (std::int32_t k = i; k < i + kWindow; ++k) sum += SignalData(channel, k);
    const double m = sum / kWindow;
    const std::int16_t mean = CInt(m);
    for (std::int32_t k = i; k < i + kWindow; ++k) {
      // The ratio to the mean; a zero mean must not be a divisor, and the 0 used instead becomes 2
      // below, so the frame takes the mean.
      double r = m == 0 ? 0.0 : SignalData(channel, k) / m;
      // Mirrors ratios below 1 to above 1, so one comparison serves both sides: 0.97 becomes 1.03.
      // Around a mean of 200, codes 199 and 201 stay, while 197 and 203 are replaced.
      if (r < 1) r = 2 - r;
      if (r > 1.01) SignalData(channel, k) = mean;
    }
  }
  // The last window ends at n - 1, so frame n was not written.
  RecordChanged({channel}, 1, n - 1);
}

// ---- Parameter channel ---------------------------------------------------------------------------------

ParameterCodes CurrentMeterParameter(std::int32_t source) {
  ParameterCodes p;
  p.dimension = QStringLiteral("м/с");
  // Matches the factor 100 in the code formula below; the two must change together.
  p.divider = 100;
  const std::int32_t n = RecordedFrameCount();
  // codes stays empty here, and pulses stays 0, which the menu command takes as too few pulses.
  if (!ChannelInRange(source) || n < 1) return p;
  p.codes.assign(static_cast<std::size_t>(n), 0);
  const double off = ImpulseOff / 1.25;
  const double on = ImpulseOn / 1.25;
  const double a = ChannelKu(source);
  const double b = ChannelZero(source);
  auto code = [source](std::int32_t i) { return static_cast<double>(SignalData(source, i)); };
  auto fill = [&p](std::int32_t from, std::int32_t to, std::int16_t v) {
    std::fill(p.codes.begin() + (from - 1), p.codes.begin() + to, v);
  };
  // Pulse search with two thresholds: a front is a code above `on`, and the next one is looked for
  // only after a code has fallen below `off`. A pulse already under way at frame 1 is skipped
  // first, because its front is not in the record.
  std::int32_t i = 1;
  std::int32_t previous = 0;  // the last front, 0 before the first
  std::int16_t value = 0;
  bool measured = false;  // a speed has been written
  while (i <= n && code(i) >= off) ++i;
  for (;;) {
    while (i <= n && code(i) <= on) ++i;
    if (i > n) break;
    ++p.pulses;
    if (previous != 0) {
      // Fronts at frames 201 and 301 at 1000 Hz are 10 Hz apart; with a = 0.1 and b = 0.05 that is
      // 1.05 m/s, stored as code 105.
      const double hz = static_cast<double>(FreqDesc) / (i - previous);
      value = ParameterCode((a * hz + b) * 100.0);
      // The first speed is carried back to frame 1, since nothing was measured before it. Later
      // speeds start at the previous front and overwrite the code there.
      fill(measured ? previous : 1, i, value);
      measured = true;
    }
    previous = i;
    while (i <= n && code(i) >= off) ++i;
  }
  // The last speed holds to the end of the record. After a single front no speed exists, and value
  // is still 0.
  if (previous != 0) fill(previous, n, value);
  return p;
}

ParameterCodes PhaseMarkerParameter() {
  constexpr double kDivider = 10.0;
  ParameterCodes p;
  p.dimension = QStringLiteral("об/мин");
  p.divider = 10;
  // Limited to the size of the position array, so that the mark indices used below stay inside it.
  p.pulses = std::clamp(OtmetchickCount, 0, static_cast<std::int32_t>(OtmetchickPos.size()));
  const std::int32_t n = RecordedFrameCount();
  if (n < 1 || p.pulses < 2) return p;
  p.codes.assign(static_cast<std::size_t>(n), 0);
  // Marks are forced into the recorded frames because they become indices into codes.
  auto mark = [n](std::int32_t j) { return std::clamp(OtmetchickPos(j), 1, n); };
  auto put = [&p](std::int32_t frame, double v) {
    p.codes[static_cast<std::size_t>(frame - 1)] = ParameterCode(v);
  };
  for (std::int32_t i = 1; i <= mark(0); ++i) put(i, kDivider * OtmetchickRpm(0));
  // The revolution starting at mark j ends at mark j + 1: three marks give revolutions 0 and 1, so
  // last is 1.
  const std::int32_t last = p.pulses - 2;  // the last whole revolution
  for (std::int32_t j = 0; j <= last; ++j) {
    double v = kDivider * OtmetchickRpm(j);
    const std::int32_t from = mark(j), to = mark(j + 1);
    // The line climbs towards the next revolution's speed: 600 to 660 rpm over 100 frames runs
    // from code 6000 to 6600 in steps of 6. The last revolution has no successor and stays level;
    // coinciding marks also get step 0, which avoids dividing by zero.
    const double d =
        j < last && to != from ? kDivider * (OtmetchickRpm(j + 1) - OtmetchickRpm(j)) / (to - from) : 0.0;
    // Includes the closing mark, whose frame the next revolution then rewrites as its own first
    // frame.
    for (std::int32_t i = from; i <= to; ++i) {
      put(i, v);
      v += d;
    }
  }
  for (std::int32_t i = mark(last + 1) + 1; i <= n; ++i) put(i, kDivider * OtmetchickRpm(last));
  return p;
}

void WriteParameterChannel(std::int32_t target, std::int32_t source, const ParameterCodes& p) {
  if (!ChannelInRange(target) || !ChannelInRange(source)) return;
  ChannelOn(target) = 1;
  // Cleared before the target is set: when both are the same channel, the next line switches it
  // back on.
  ChannelActive(source) = 0;
  ChannelActive(target) = 1;
  ActiveChannel = target;
  ChannelType(target) = 13;
  ChannelPlace(target) = ChannelPlace(source);
  ChannelDirect(target) = ChannelDirect(source);
  ChannelVolume(target) = ChannelVolume(source);
  ChannelKS(target) = ChannelKS(source);
  ChannelSensorName(target) = QStringLiteral("Параметры канала №") + QString::number(source);
  ChannelKu(target) = 1.25f;
  ParameterDimension(target) = p.dimension;
  ParameterDivider(target) = p.divider;
  CountChannelsOn();
  // codes may hold fewer frames than are recorded, or none; frames beyond them keep their samples.
  const std::int32_t n = std::min(RecordedFrameCount(), static_cast<std::int32_t>(p.codes.size()));
  for (std::int32_t i = 1; i <= n; ++i) SignalData(target, i) = p.codes[static_cast<std::size_t>(i - 1)];
  RecordChanged({target}, 1, n);
  MarkChannelSamplesReplaced(target);
}

// ---- Displacement, velocity, acceleration ----------------------------------------------------------------

std::int32_t VibroTargetType(const QString& key, std::int32_t sourceType) {
  const bool a = sourceType == kelvora::kTypeVibroAcceleration, v = sourceType == kelvora::kTypeVibroVelocity,
             s = sourceType == kelvora::kTypeVibroDisplacement;
  // A key naming the quantity the channel already has matches no branch and gives -1.
  if (key == QLatin1String("S") && (a || v)) return kelvora::kTypeVibroDisplacement;
  if (key == QLatin1String("V") && (a || s)) return kelvora::kTypeVibroVelocity;
  if (key == QLatin1String("A") && (v || s)) return kelvora::kTypeVibroAcceleration;
  return -1;
}

std::int32_t VibroBandLines(std::int32_t rate, std::int32_t n) {
  if (rate <= 0 || n < 2) return 0;
  const double df = static_cast<double>(rate) / n;
  // At 1000 Hz and 1024 frames a line is about 0.977 Hz wide, giving 205 lines. At 100 Hz the 2048
  // lines needed do not exist, and the limit is 511.
  return std::min(kelvora::CLng(200.0 / df), n / 2 - 1);
}

VibroResult ConvertVibro(std::int32_t channel, const QString& key) {
  if (!ChannelInRange(channel)) return VibroResult::NotAllowed;
  const std::int32_t source = ChannelType(channel);
  const std::int32_t target = VibroTargetType(key, source);
  if (target < 0 || FreqDesc <= 0) return VibroResult::NotAllowed;
  if (!PowerOfTwo(ValidFrameCount())) return VibroResult::NotPowerOfTwo;
  auto* fft = KelvoraExport<decltype(FFTAnyLength)>("FFTAnyLength");
  if (!fft) return VibroResult::NoLibrary;

  // The transform spans exactly the recorded frames, whatever their count:
  // the constant removed is theirs, and frames never recorded are neither
  // read nor written.
  const std::int32_t n = RecordedFrameCount();
  const double df = static_cast<double>(FreqDesc) / n;
  const std::int32_t k = VibroBandLines(FreqDesc, n);
  double* re = WorkRe.data();
  double* im = WorkIm.data();
  for (std::int32_t i = 1; i <= n; ++i) {
    // Starts from the double values rather than the 16-bit codes, so rounding or limiting in the
    // codes does not enter the result.
    re[i - 1] = SignalDataR8(channel, i);
    im[i - 1] = 0.0;
  }
  if (fft(re, im, n, 1) != 0) return VibroResult::NoLibrary;
  if (StatusFilterConst) {
    re[0] = im[0] = 0.0;
  } else {
    // The mirrored half of the spectrum is cleared below, and the result is therefore divided by n
    // / 2 instead of n. The constant has no mirrored partner, so it is halved here to come out at
    // its true size.
    re[0] /= 2;
    im[0] /= 2;
  }
  // Angular frequency of line j in radians per millisecond: one step turns
  // µm into mm/s and mm/s into m/s².
  const double w = df * 6.28318530716 / 1000;
  // How many times to integrate (negative) or differentiate (positive).
  auto order = [](std::int32_t type) {
    return type == kelvora::kTypeVibroDisplacement ? 0 : (type == kelvora::kTypeVibroVelocity ? 1 : 2);
  };
  // Acceleration to displacement gives 0 - 2 = -2, velocity to acceleration 2 - 1 = 1. Zero cannot
  // occur, because VibroTargetType refuses a conversion to the same type.
  const std::int32_t steps = order(target) - order(source);
  for (std::int32_t j = 1; j <= k; ++j) {
    const double omega = j * w;
    const double omega2 = j * (w * w) * j;
    const double x = re[j], y = im[j];
    switch (steps) {
      case -2:  // X / (jω)²
        re[j] = -x / omega2;
        im[j] = -y / omega2;
        break;
      case -1:  // X / (jω)
        re[j] = y / omega;
        im[j] = -x / omega;
        break;
      case 1:  // jω · X
        re[j] = -y * omega;
        im[j] = x * omega;
        break;
      default:  // (jω)² · X
        re[j] = -x * omega2;
        im[j] = -y * omega2;
        break;
    }
  }
  // Clears both the lines above the band and the mirrored half. With k = 0 everything but the
  // constant goes.
  for (std::int32_t j = std::max(k, 0) + 1; j <= n - 1; ++j) re[j] = im[j] = 0.0;
  // The tables of the length were made by the forward transform.
  if (fft(re, im, n, -1) != 0) return VibroResult::NoLibrary;

  bool clipped = false;
  const double half = n / 2.0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // Only the real part is used. Up to here just the work arrays have changed, so the early
    // returns above leave the channel as it was.
    const double v = re[i - 1] / half;
    SignalDataR8(channel, i) = v;
    std::int16_t code;
    if (std::fabs(v) <= kParameterCodeLimit) {
      code = CInt(v);
    } else {
      // Only the code is limited: a value of 40,000 stays in SignalDataR8 while the code becomes
      // 32,767.
      code = static_cast<std::int16_t>(v > 0 ? kParameterCodeLimit : -kParameterCodeLimit);
      clipped = true;
    }
    SignalData(channel, i) = code;
  }
  ChannelType(channel) = target;
  // Passing false keeps the double values just written; renewing them from the codes would bring
  // in the rounding and the limiting.
  RecordChanged({channel}, 1, n, false);
  MarkChannelSamplesReplaced(channel);
  return clipped ? VibroResult::Clipped : VibroResult::Done;
}
