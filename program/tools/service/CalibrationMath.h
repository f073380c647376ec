// The arithmetic and texts of the runout and vibration sensor calibrations, without widgets.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The first two lines of both reports: "Дата: " date TAB "Время: " time,
// then "Канал №" channel TAB "Датчик: " sensor, each ending in CR LF. The
// date and time are the program clock's (modClock.h).
QString CalibrationReportHead(std::int32_t channel, const QString& sensor);

// The section of the sensor calibrations, and the column break of the
// tables the calibration windows copy.
inline const QString kSensorSection = QStringLiteral("Sensor");
inline const QString kTab = QStringLiteral("\t");

namespace runout {

inline constexpr int kSteps = 31;      // readings, gap index 0..30
inline constexpr int kIntervals = 30;  // coefficients, interval index 0..29
inline constexpr int kGapStep = 500;   // µm between two readings
// Coefficients below this are a dead sensor (compared as 32-bit floats).
inline constexpr float kLeastKpr = 0.01f;

// The level of a mean code in mV, rounded down (1.25 mV a code).
std::int32_t LevelMv(std::int16_t code);

// The coefficient of the interval between two readings: |difference| x
// 1.25 / 500 as a 32-bit float, then cut down to hundredths of that float.
float IntervalKpr(std::int16_t before, std::int16_t after);
bool IsDead(float kpr);
// "Датчик неработает (Ку=0 мВ/мкм)!" with the coefficient's shortest text.
QString DeadSensorText(float kpr);

// The range search over the first `count` interval coefficients: the longest prefix from 0 µm
// whose coefficients all lie within `razbros` % of their mean gives the recommendation.
struct Recommendation {
  bool found = false;                // some prefix passed (always, when the deviation is not negative)
  float kpr = 0;                     // recommended coefficient, mV/µm
  std::int32_t range = 0;            // end of the recommended range, µm
  std::vector<std::int32_t> spread;  // per interval, % from the recommendation (empty when !found)
};
Recommendation SearchRange(const float* kpr, int count, std::int32_t razbros);

// The three lines of the recommendation; empty when none was found.
QString RecommendationText(const Recommendation& r, std::int32_t razbros);

// A coefficient cell of the table as the report writes it: blank cells as
// they are, a number with exactly two decimals and no digit grouping.
QString ReportKprCell(const QString& cell);

}  // namespace runout

namespace vibro {

inline constexpr int kRows = 8;                                                       // frequencies
inline constexpr int kColumns = 6;                                                    // double amplitudes
inline constexpr std::array<int, kColumns> kAmplitudes{10, 20, 50, 100, 200, 400};    // µm
inline constexpr std::array<int, kRows> kFrequencies{1, 2, 5, 10, 20, 50, 100, 150};  // Hz
inline constexpr std::int32_t kSamples = 32768;

// The value of a measured cell: the peak-to-peak swing in codes over the
// nominal coefficient, rounded down, as text.
QString CellText(double peakToPeak, double ku);

struct Result {
  int count = 0;
  double coefficient = 0;  // mean ratio
  double spread = 0;       // (largest - smallest ratio) x 100
};
// One filled cell: its value and the double amplitude of its column.
struct Cell {
  double value = 0;
  double amplitude = 0;
};
// Over the cells in the order visited (column by column): the mean of value / double amplitude
// and the spread of those ratios in percent. A ratio of 0 is a value like any other.
Result Account(const std::vector<Cell>& cells);
// "Коэффициент преобразования: ..." and "Разброс: ... %"; empty for no cell.
QString InfoText(const Result& r);

}  // namespace vibro
