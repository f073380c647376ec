// The current-meter calibration basin's calculation without widgets: the marks, the carriage speed
// per interval, the linear section, each meter's revolutions and coefficient A (m per revolution).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Levels are raw codes at 1.25 mV per code (no range, zero or coefficient); reads SignalData,
// SignalDataN and FreqDesc only and shows nothing.
namespace basein {

// Current meters of the frame (rows 1..5).
inline constexpr int kMeters = 5;
// The marks a calculation keeps (numbered 0..1000).
inline constexpr int kMaxMarks = 1001;

// A mark level in volts as a whole ADC code (volts × 1000 / 1.25, the
// product taken in single precision, to the nearest code, halves to even).
// False when the code leaves the 16-bit range.
bool MarkLevelCode(float volts, std::int16_t* code);
// A pulse level in volts as an ADC code with its fraction, in single
// precision.
float PulseLevelCode(double volts);
// Whether a level in volts, taken in single precision, gives a code within
// 16 bits (the check of Apply).
bool LevelFitsCodes(double volts);

// The marks of a channel over frames 1..frames: the first sample above
// markOn arms the search; from the sample after it, a sample below markOn is
// a mark, and the channel must rise above markOff before the next one. At
// most `limit` marks are taken; *more is set when another one follows.
std::vector<std::int32_t> FindMarks(int channel, std::int16_t markOn, std::int16_t markOff,
                                    std::int32_t frames, int limit, bool* more);

// The pulses of a meter channel over the frames first..last: a sample below
// onCode counts one pulse (also the first sample of the range), then the
// channel must rise above offCode before the next. Compared in single
// precision.
std::int32_t CountPulses(int channel, std::int32_t first, std::int32_t last, float onCode, float offCode);

// What a calculation works with: the window's settings as last loaded or
// applied, and the meters' check boxes as they stand.
struct Settings {
  std::int32_t MetkaChannel = 1;  // 1..32
  float LevelOn = 4.3f;           // volts
  float LevelOff = 4.6f;
  std::array<std::int32_t, kMeters + 1> VertChannel{};  // [1..5], 1..32
  std::array<bool, kMeters + 1> MeterOn{};              // [1..5]
  float VertLevelOnCode = 800.0f;                       // ADC codes
  float VertLevelOffCode = 3200.0f;
  std::int32_t LenM = 500;  // mm
  std::int32_t BaseR = 5;   // %
};

// Why a record gives no section.
enum class Refusal {
  None,
  NoRate,           // FreqDesc 0 or below
  NoDistance,       // LenM 0
  NoSpread,         // BaseR 0 or below
  TooManyMarks,     // more than kMaxMarks marks
  TooFewMarks,      // fewer than four marks
  SectionTooShort,  // the chosen block holds one interval: no time to measure
};
// The warning shown for a refusal (empty for None).
QString RefusalText(Refusal r);

// The results over the section from mark MarkFirst to mark MarkLast.
struct Section {
  std::int32_t MarkFirst = 0, MarkLast = 0;
  std::int32_t SampleFirst = 0, SampleLast = 0;
  double T = 0;   // s
  double Vs = 0;  // m/s
  // Per meter [1..5], only those switched on: the pulses and A (valid when
  // counted is set and N >= 2).
  std::array<bool, kMeters + 1> counted{};
  std::array<std::int32_t, kMeters + 1> N{};
  std::array<double, kMeters + 1> A{};
};

// The section's time, speed and the meters' pulses and coefficients.
Section AccountSection(const Settings& s, std::int32_t markFirst, std::int32_t markLast,
                       std::int32_t sampleFirst, std::int32_t sampleLast);

struct Result {
  Refusal refusal = Refusal::None;
  std::vector<std::int32_t> MetkaPos;  // [0..MetkaLast], frames
  std::int32_t MetkaLast = -1;
  // Intervals 1..K (K = MetkaLast - 1; element 0 unused): duration in ms,
  // speed in m/s, deviation in % from the chosen reference's speed.
  std::vector<double> MetkaTime, V, R;
  std::int32_t K = 0;
  std::int32_t Reference = 0;  // the chosen reference interval i*
  Section section;
};

// The whole calculation on the record in memory.
Result AccountBasein(const Settings& s);

}  // namespace basein
