// Shared set-up of the rotor-form view tests: the rotor-form results cleared
// (or computed from the synthetic turn-coil record), plain settings, and
// pixel helpers for texts and rasterised circles.
#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstring>

#include "compute/modAccount.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "support/DrawingKit.h"
#include "support/RotorRecord.h"

namespace rotortest {

// The grid colour the settings start with.
constexpr std::int32_t kGrid = 4144959;

inline void ClearRotorResults() {
  FormaRotorCount = 0;
  FormaRotorSpeed.clear();
  FormaRotorPoleRms.clear();
  FormaRotorPoleRmsMean.clear();
  FormaRotorPercent.clear();
  FormaRotorDistortion.clear();
  FormaRotorPoleMin.clear();
  FormaRotorPoleMax.clear();
  FormaRotorHarmAmp.clear();
  FormaRotorHarmPhase.clear();
  FormaRotorHarmMax = 0;
}

inline void ResetRotorModel() {
  ClearRotorResults();
  Polus = FormaRotorPoles = 12;
  ColorGrid = kGrid;
  ColorBackKitSel = 0;
  Dopusk1 = 5;
  Dopusk2 = 10;
  SpicaN = 8;
  SpicaP = 1;
  SpicaD = 1;
  SpicaV = 0;
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
}

// Puts a synthetic record into the signal buffer as channels 2 (turn coil)
// and 5 (phase marker), 1,000 frames a second, with the coil active.
inline void LoadRotorRecord(const rotorrecord::RotorRecord& rec) {
  using namespace rotorrecord;
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = rec.enabled[n - 1];
    ChannelType(n) = rec.types[n - 1];
  }
  std::memcpy(SignalData.data(), rec.codes.data(), rec.codes.size() * sizeof(std::int16_t));
  SignalData.MarkAllChanged();
  SignalDataN = rec.frames;
  FreqDesc = kRate;
  ActiveChannel = kCoil;
  OtmetchickLevel = -1;  // found by the computation
}

// The record with pole 12's half-wave `raised` times the others', through
// the program's rotor-form computation.
inline std::int32_t ComputeRaisedPole(double raised) {
  LoadRotorRecord(rotorrecord::TwelvePoleRecord(1000.0 * raised));
  return AccountFormaRotor();
}

// A report as the console's text box gives it back: lines end LF, and no-break
// spaces (the digit groups) read as blanks.
inline QString AsShown(QString report) {
  report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  report.replace(QChar(0x00A0), QLatin1Char(' '));
  return report;
}

// Whether the text, drawn by its top left corner at (x, y) in the font,
// shows in the colour: every pixel the text alone would set there has it.
inline ::testing::AssertionResult TextAt(const QImage& image, int x, int y, const QString& text,
                                         const QColor& colour, const QFont& font) {
  QImage ref(image.size(), QImage::Format_RGB32);
  ref.fill(Qt::white);
  {
    QPainter p(&ref);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(x, y + QFontMetrics(font, &ref).ascent()), text);
  }
  int inked = 0;
  for (int j = 0; j < ref.height(); ++j)
    for (int i = 0; i < ref.width(); ++i) {
      if ((ref.pixel(i, j) & 0xFFFFFF) != 0) continue;
      ++inked;
      if ((image.pixel(i, j) & 0xFFFFFF) != (colour.rgb() & 0xFFFFFF))
        return ::testing::AssertionFailure()
               << "text \"" << text.toStdString() << "\" at (" << x << ", " << y << "): pixel (" << i << ", "
               << j << ") is " << drawing::ColorName(image.pixel(i, j)).toStdString();
    }
  if (inked == 0)
    return ::testing::AssertionFailure() << "text \"" << text.toStdString() << "\" sets no pixel";
  return ::testing::AssertionSuccess();
}

// The colour within `slack` pixels of (x, y): rasterised circles and
// rounded lines may lie one pixel off the exact point.
inline ::testing::AssertionResult ColorNear(const QImage& image, int x, int y, const QColor& colour,
                                            int slack = 1) {
  for (int j = y - slack; j <= y + slack; ++j)
    for (int i = x - slack; i <= x + slack; ++i)
      if (image.valid(i, j) && (image.pixel(i, j) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF))
        return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no " << drawing::ColorName(colour.rgb()).toStdString() << " within " << slack << " px of (" << x
         << ", " << y << "); it is " << drawing::ColorName(image.pixel(x, y)).toStdString();
}

}  // namespace rotortest
