// Shared set-up of the cascade window's tests: a record whose blocks are
// each a sine of their own frequency and amplitude on channel 1, plain
// colours that tell the elements apart, a white picture, the Russian
// number format and the pinned font.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QToolBar>
#include <cmath>
#include <vector>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"
#include "views/cascade/frmViewSpectrum.h"

namespace cascadetest {

// Colours (R + 256 G + 65536 B) that no other element uses.
constexpr std::int32_t kTrace = 200;         // dark red
constexpr std::int32_t kCarcass = 16711680;  // blue
constexpr std::int32_t kGrid = 65280;        // green
constexpr std::int32_t kText = 8421504;      // grey 128

inline QColor Rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One block of the record: a sine of `hz` with `codes` amplitude.
struct Block {
  double hz;
  double codes;
};

// Writes blocks of `length` frames one after the other on channel 1 at
// `rate` Hz: code = round(codes · sin(2π hz t)), t from the block's start.
inline void WriteBlocks(std::int32_t length, std::int32_t rate, const std::vector<Block>& blocks) {
  std::int32_t f = 1;
  for (const Block& b : blocks)
    for (std::int32_t i = 0; i < length; ++i, ++f)
      SignalData(1, f) =
          static_cast<std::int16_t>(std::lround(b.codes * std::sin(2.0 * M_PI * b.hz * i / rate)));
  SignalData.MarkAllChanged();
  SignalDataN = f - 1;
  FreqDesc = FreqDescR = rate;
  ViewBegin = 1;
  ViewEnd = SignalDataN;
}

class CascadeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    DeleteSetting();
    drawing::UsePinnedFont();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CreateCommands();
    SetChecked(mnuSpectrumStatusBar, true);
    SetRadio(mnuSpectrumViewType, 0);
    SpectrumViewType = 0;
    ColorBackKitSel = 0;
    ColorGrid = kGrid;
    ColorText = kText;
    ColorCarsetSpectrum = kCarcass;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = c == 1 ? 1 : 0;
      ChannelActive(c) = c == 1 ? 1 : 0;
      ChannelType(c) = 5;
      ChannelKu(c) = 1.0f;
      ChannelZero(c) = 0.0f;
      ChannelVolume(c) = 0;
      ChannelColor(c) = kTrace;
      ChannelLineWidthSpectr(c) = 1;
    }
    ActiveChannel = 1;
    Imposition = false;
    ScaleSpectr = 2;  // 0..1 kHz: 28 cells
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 1048576;
    SelectBegin = SelectEnd = 0;
  }

  void TearDown() override {
    frmViewSpectrum::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(QLocale::c());
  }

  // The window, shown on its own; its picture is W × H pixels (status bar
  // on, below it; the toolbar above).
  static frmViewSpectrum* Open(int W, int H) {
    frmViewSpectrum* w = frmViewSpectrum::Load();
    w->show();
    QCoreApplication::processEvents();
    const int extra = w->Toolbar->sizeHint().height() +
                      (Checked(mnuSpectrumStatusBar) ? w->StatusBar1->sizeHint().height() : 0);
    w->resize(W, H + extra);
    QCoreApplication::processEvents();
    w->FormResize();
    return w;
  }

  static const QImage& Picture(frmViewSpectrum* w) { return w->pctSpectrum->Buffer(); }
};

}  // namespace cascadetest
