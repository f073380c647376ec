/*
 * Turns the bytes of one recording into a Record: a fixed header, up to seven channel records and
 * a trailer whose place depends on how many records came before it. Timing is derived from the
 * header first, then raw bytes are gathered into the frame table. They become codes only at the
 * end, because the coefficients they need stand in the trailer. A failed check leaves Parse at
 * once with an error text.
 */
#include "model/dorFormat.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/cp1251.h"
#include "common/daycount.h"
#include "common/littleendian.h"
#include "common/rounding.h"

namespace kelvora::dor {

namespace {

// Width of a frame in the table: channels 1 to 7 hold samples and slot 32 the phase marks; the
// rest stay 0.
constexpr int kSlots = 32;
constexpr std::int32_t kFreqSety = 50;

// Builds a fresh Record, so a refusal carries nothing of what was parsed before it.
Record Refuse(const char* why) {
  Record r;
  r.error = why;
  return r;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The record's date and time: day, month (the first number is the day, as
// dates are written in Russian), year (two digits counted from 1930 to
// 2029), hour, minute and second. False when they make no calendar date.
bool RecordDate(const std::uint8_t* rec, double& date) {
  DateParts p;
  p.year = le::U16(rec, kRecYear);
  // 29 becomes 2029 and 30 becomes 1930; a year of 100 or more is kept as written.
  if (p.year < 100) p.year += p.year < 30 ? 2000 : 1900;
  p.day = rec[kRecDate1];
  p.month = rec[kRecDate2];
  p.hour = rec[kRecHour];
  p.minute = rec[kRecMinute];
  p.second = rec[kRecSecond];
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (p.year > 9999 || p.month < 1 || p.month > 12 || p.hour > 23 || p.minute > 59 || p.second > 59)
    return false;
  // Checked after the month, which indexes the table. February gets its 29th day only in a leap
  // year.
  const int days = kDays[p.month - 1] + (p.month == 2 && LeapYear(p.year) ? 1 : 0);
  if (p.day < 1 || p.day > days) return false;
  date = MakeDayCount(p);
  return true;
}

}  // namespace

std::string ConvertDorText(const std::uint8_t* text, std::size_t length) {
  // The text ends at the first zero byte, or at the width limit when there is none.
  const std::size_t limit = std::min<std::size_t>(length, kModeWidth);
  const auto* end = std::find(text, text + limit, std::uint8_t{0});
  return Cp1251ToUtf8(
      std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(end - text)));
}

Record Parse(const std::uint8_t* data, std::size_t size) {
  using namespace le;
  // Every fixed offset read from the header below relies on this check.
  if (size < static_cast<std::size_t>(kHeaderBytes)) return Refuse("файл короче заголовка ДОРВИ-8");
  const std::uint8_t* h = data;
  const int active = h[kActiveChannel];
  if (active < 1 || active > kSlots) return Refuse("неверный номер активного канала");

  // Timing, from the rotation speed and the frequency step of the record.
  const float rpm = F32(h, kFreqRotorN);
  const float f0 = F32(h, kFrequencyStep);
  // Written as a negated comparison so that NaN is refused too.
  if (!(rpm > 0) || !std::isfinite(rpm)) return Refuse("неверная частота вращения ротора");
  if (!(f0 > 0) || !std::isfinite(f0)) return Refuse("неверный шаг частоты записи");
  // For 3000 rpm and a step of 0.5: 3000 / 60 / 0.5 = 100 revolutions, 50 * 60 * 2 / 3000 = 2
  // poles, and a record of 100 * 2 * 0.5 / 50 = 2 s. Both counts are rounded to whole numbers
  // before the length is taken from them.
  const std::int32_t revolutions = CLng(rpm / 60.0 / f0);
  const std::int32_t polus = CLng(kFreqSety * 60.0 * 2.0 / rpm);
  if (revolutions < 1) return Refuse("неверное число оборотов записи");
  if (polus < 1) return Refuse("неверное число полюсов ротора");
  const double timeRecord = revolutions * static_cast<double>(polus) * 0.5 * kFrames / kFrames / kFreqSety;
  const std::int32_t freqDesc = CLng(kFrames / timeRecord);
  if (freqDesc < 1) return Refuse("неверная частота дискретизации");

  Record r;
  r.frames.assign(static_cast<std::size_t>(kFrames) * kSlots, 0);
  // Frames and channels count from 1, and a frame's slots lie side by side: frame 2, channel 3 is
  // element 32 + 2 = 34.
  auto code = [&r](std::int32_t frame, int channel) -> std::int16_t& {
    return r.frames[static_cast<std::size_t>(frame - 1) * kSlots + static_cast<std::size_t>(channel - 1)];
  };

  // Channel records up to the first byte that names no channel 1..7, at
  // most seven; the trailer follows.
  std::array<float, kChannels> divisor{};
  std::array<bool, kChannels> on{};
  std::size_t at = kRecordsStart;
  for (int i = 0; i < kChannels; ++i) {
    if (at >= size) return Refuse("файл обрезан");
    const int c = data[at + kRecChannel];
    if (c < 1 || c > kChannels) break;
    if (at + kRecordBytes > size) return Refuse("файл обрезан");
    const std::uint8_t* rec = data + at;
    if (!RecordDate(rec, r.recordDate)) return Refuse("неверная дата записи");
    // The date is overwritten by each record, so the last one's stays.
    r.dated = true;
    Channel ch;
    ch.number = c;
    const auto* name = rec + kRecName;
    const auto* nameEnd = std::find(name, name + kNameWidth, std::uint8_t{0});
    ch.name = Cp1251ToUtf8(
        std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameEnd - name)));
    // Held as raw bytes, 0 to 255, until the conversion below.
    for (std::int32_t j = 1; j <= kFrames; ++j) code(j, c) = rec[kRecSamples + j - 1];
    divisor[static_cast<std::size_t>(c - 1)] = F32(rec, kRecDivisor);
    on[static_cast<std::size_t>(c - 1)] = true;
    r.channels.push_back(std::move(ch));
    at += kRecordBytes;
  }
  // The trailer has no fixed offset: `at` now stands behind the last channel record.
  if (at + kTrailerBytes > size) return Refuse("файл обрезан");
  const std::uint8_t* tr = data + at;
  for (int c = 0; c < kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    r.types[i] = tr[kTrTypes + c];
    if (r.types[i] > 16) return Refuse("неверный тип канала");
    r.ku[i] = F32(tr, static_cast<std::size_t>(kTrKu + 4 * c));
    // Only channels with a record are divided later, so a zero divisor matters for those alone.
    if (on[i] && (divisor[i] == 0 || !std::isfinite(divisor[i]))) return Refuse("нулевой делитель канала");
  }

  r.activeChannel = active;
  r.agregat = h[kAgregat];
  r.mode = ConvertDorText(h + kMode, kModeWidth);
  const auto* station = tr + kTrStation;
  const auto* stationEnd = std::find(station, station + kStationWidth, std::uint8_t{0});
  r.station = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(station),
                                            static_cast<std::size_t>(stationEnd - station)));
  for (int c = 0; c < kChannels; ++c)
    for (int p = 0; p < kProbesPerChannel; ++p)
      r.probes[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] =
          F32(h, static_cast<std::size_t>(kProbeFreq + (c * kProbesPerChannel + p) * 4));
  r.remark0 = F32(h, kRemark0);
  r.remark8 = F32(h, kRemark8);
  r.remark2 = F32(h, kRemark2);
  r.remark10 = F32(h, kRemark10);
  r.remark12 = F32(h, kRemark12);
  r.runout = F32(h, kRunout);

  // Phase marks, counted from the first one (which gets no pulse).
  const std::int64_t first = I32(h, kMarks);
  for (int k = 1; k < kMarkEntries; ++k) {
    const std::int64_t d = I32(h, static_cast<std::size_t>(kMarks + 4 * k)) - first;
    // With a first mark of 100, an entry of 350 sets the pulse in frame 250. Entries at or before
    // the first mark, or more than kFrames behind it, are skipped. The 64-bit difference cannot
    // overflow.
    if (d < 1 || d > kFrames) continue;
    code(static_cast<std::int32_t>(d), 32) = kPulse;
    r.channel32Marks = true;
  }

  // Raw samples to codes: byte / divisor / 1.25 x coefficient.
  for (int c = 1; c <= kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    if (!on[i]) continue;
    // Converts in place, so it must run just once per channel. A byte of 200 with divisor 2 and
    // coefficient 0.5 gives 200 / 2 / 1.25 * 0.5 = 40.
    for (std::int32_t j = 1; j <= kFrames; ++j)
      code(j, c) = CInt(code(j, c) / static_cast<double>(divisor[i]) / 1.25 * static_cast<double>(r.ku[i]));
  }

  r.freqRotorN = rpm;
  r.freqOneGarmonic = rpm / 60.0;
  r.numberRotorRecord = revolutions;
  r.polus = polus;
  r.timeRecord = timeRecord;
  r.freqDesc = freqDesc;
  // The reciprocal of the record's length: 2 s give a step of 0.5.
  r.stepDesc = 1.0 / timeRecord;
  return r;
}

}  // namespace kelvora::dor
