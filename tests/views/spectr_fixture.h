// Shared set-up of the spectrum window's tests: a channel of known sinusoid
// in millivolts, every option of the pop-up menu "Спектр" off, plain
// colours that tell the elements apart, a white plot, the Russian number
// format and the pinned font.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/SpectrScene.h"
#include "views/spectrum/frmViewSpectr.h"

namespace spectrtest {

// Colours (R + 256 G + 65536 B) that no other element uses.
constexpr std::int32_t kTrace = 200;       // dark red
constexpr std::int32_t kHarmonic = 65280;  // green
constexpr std::int32_t kProbe = 16711935;  // magenta
constexpr std::int32_t kGrid = 4144959;    // grey 63
constexpr std::int32_t kText = 8421504;    // grey 128

inline QColor Rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// code(f) = offset + amplitude · cos(2π hz t + phase°), t = (f − 1) / rate.
inline void WriteCosine(int channel, std::int32_t frames, std::int32_t rate, double hz, double amplitude,
                        double phaseDegrees) {
  for (std::int32_t f = 1; f <= frames; ++f) {
    const double t = (f - 1) / static_cast<double>(rate);
    SignalData(channel, f) = static_cast<std::int16_t>(
        100 + std::lround(amplitude * std::cos(2.0 * M_PI * hz * t + phaseDegrees * M_PI / 180.0)));
  }
  SignalData.MarkAllChanged();
}

class SpectrFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    DeleteSetting();
    drawing::UsePinnedFont();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CreateCommands();
    for (CommandId id : {mnuSpectrStatusBarParameter, mnuSpectrStatusBar, mnuSpectrLinesProbeFreq})
      SetChecked(id, false);
    SetRadio(mnuSpectrGarmonicaN, 0);
    SetRadio(mnuSpectrEvaluation, -1);
    SetRadio(mnuSpectrCursor, -1);
    SetRadio(mnuSpectrViewType, 1);
    SpectrViewType = 1;
    ColorBackKitSel = 0;
    ColorGrid = kGrid;
    ColorText = kText;
    ColorLinesGarmonic = kHarmonic;
    ColorLinesProbeFreq = kProbe;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = c == 1 ? 1 : 0;
      ChannelActive(c) = c == 1 ? 1 : 0;
      ChannelType(c) = 5;
      ChannelKu(c) = 1.0f;
      ChannelVolume(c) = 0;
      ChannelColor(c) = kTrace;
      ChannelLineWidthSpectr(c) = 1;
      for (int i = 1; i <= 64; ++i) {
        ChannelProbeFreq(i, c) = -1.0f;
        ProbeFreqFound(i, c) = 0.0f;
      }
    }
    ActiveChannel = 1;
    FreqOneGarmonic = 1.375;
    OtmetchickCount = 0;
    StatusFilterConst = true;
    ScaleSpectr = 1;
  }

  void TearDown() override {
    frmViewSpectr::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(QLocale::c());
  }

  // A record of `frames` frames at `rate` Hz on channel 1 with the spectrum
  // over all of it, computed by the library.
  static void Record(std::int32_t frames, std::int32_t rate, double hz, double amplitude,
                     double phase = -90.0) {
    SignalDataN = frames;
    FreqDesc = FreqDescR = rate;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = frames;
    ViewBegin = 1;
    ViewEnd = frames;
    SelectBegin = SelectEnd = 0;
    WriteCosine(1, frames, rate, hz, amplitude, phase);
    AccountSpectrChannel(1, true);
  }

  // Spectrum arrays written by hand: `lines` lines at `step` Hz, all 0.
  static void HandSpectrum(std::int32_t lines, double step, std::int32_t maximum) {
    SpectrLinesN = lines;
    StepDesc = step;
    for (int k = 1; k <= lines; ++k) SpectrAmp(k) = 0;
    SpectrMax = maximum;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 2 * lines;
  }

  // The scene painted on a white W × H image.
  static QImage Paint(int W, int H, const SpectrSceneOptions& options = {}) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::white);
    const SpectrScene scene = BuildSpectrScene(W, H, options);
    QPainter p(&image);
    p.setFont(drawing::PinnedFont());
    PaintSpectr(p, scene);
    return image;
  }

  // The window, shown on its own with both bars hidden: the plot is the
  // window's whole area.
  static frmViewSpectr* Open(int W, int H) {
    frmViewSpectr* w = frmViewSpectr::Load();
    w->resize(W, H);
    QCoreApplication::processEvents();
    w->FormResize();
    return w;
  }
};

}  // namespace spectrtest
