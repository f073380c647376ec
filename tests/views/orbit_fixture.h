// Shared set-up of the orbit window's tests: channels 1 ("ВБ") and 2 ("ЛБ")
// of one place, runout at 1.25 mV per µm (one code is one micrometre), the
// pop-up options "Траектория" off, plain colours, the Russian number format
// and the pinned font. Record: two orthogonal sinusoids of 8 Hz over 8192
// frames at 8192 Hz, X (channel 2) a cosine, Y (channel 1) a sine.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"
#include "views/orbit/TraectoriaPainter.h"
#include "views/orbit/TraectoriaScene.h"
#include "views/orbit/frmViewTraectoria.h"

namespace orbittest {

constexpr std::int32_t kTrace = 200;       // dark red (channel 1)
constexpr std::int32_t kGrid = 4144959;    // grey 63
constexpr std::int32_t kText = 8421504;    // grey 128
constexpr std::int32_t kBegin = 16711680;  // blue
constexpr std::int32_t kMark = 65535;      // yellow
constexpr std::int32_t kFrames = 8192;

inline QColor Rgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class OrbitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    DeleteSetting();
    drawing::UsePinnedFont();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CreateCommands();
    for (CommandId id : {mnuTraectoriaStatusBar, mnuTraectoriaCursor, mnuTraectoriaFirstGarmonic,
                         mnuTraectoriaCenterRotor, mnuTraectoriaOtmetchick, mnuTraectoriaBeginPoint})
      SetChecked(id, false);
    TraectoriaOtmetchick = false;
    ColorBackKitSel = 0;
    ColorGrid = kGrid;
    ColorText = kText;
    ColorBeginPoint = kBegin;
    ColorLineOtmetchick = kMark;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = c <= 2 ? 1 : 0;
      ChannelActive(c) = c == 1 ? 1 : 0;
      ChannelType(c) = 0;
      ChannelKu(c) = 1.25f;
      ChannelKS(c) = 0.0f;
      ChannelVolume(c) = 0;
      ChannelPlace(c) = QStringLiteral("ВГП");
      ChannelDirect(c) = QString();
      ChannelColor(c) = c == 1 ? kTrace : 0x808000;
      ChannelZeroCode(c) = 0;
      ChannelMax(c) = 100;
      ChannelMean(c) = 0.0f;
    }
    ChannelDirect(1) = QStringLiteral("ВБ");
    ChannelDirect(2) = QStringLiteral("ЛБ");
    ActiveChannel = 1;
    ChannelDifferential = 0;
    AccountOffset = false;
    StatusFilterConst = true;
    ScrollMultiplier = 1;
    OtmetchickCount = 0;
    FreqOneGarmonic = 8.0;
    Record(100.0, 100.0);
  }

  void TearDown() override {
    frmViewTraectoria::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(QLocale::c());
  }

  // X (channel 2) = ax · cos, Y (channel 1) = ay · sin, 8 Hz.
  static void Record(double ax, double ay) {
    SignalDataN = kFrames;
    FreqDesc = FreqDescR = kFrames;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
    ViewBegin = 1;
    ViewEnd = kFrames;
    SelectBegin = SelectEnd = 0;
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      const double w = 2.0 * M_PI * 8.0 * (f - 1) / kFrames;
      SignalData(2, f) = static_cast<std::int16_t>(std::lround(ax * std::cos(w)));
      SignalData(1, f) = static_cast<std::int16_t>(std::lround(ay * std::sin(w)));
    }
    SignalData.MarkAllChanged();
  }

  // A 400 × 400 plot with the origin in the middle, automatic scale, the
  // whole record.
  static TraectoriaViewState Square() {
    TraectoriaViewState st;
    st.PlotWidth = st.PlotHeight = 400;
    st.OriginX = st.OriginY = 200;
    st.ScaleXY = -1;
    st.WindowBegin = 1;
    st.WindowEnd = kFrames;
    return st;
  }

  static QImage Paint(const TraectoriaScene& scene) {
    QImage image(scene.W, scene.H, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(drawing::PinnedFont());
    PaintTraectoria(p, scene);
    return image;
  }

  static TraectoriaScene Build(const TraectoriaViewState& st, int slider = -1) {
    return BuildTraectoriaScene(st, slider, drawing::PinnedFont());
  }

  // Pixels of a colour whose normalised radius about (cx, cy) with radii
  // rx, ry differs from 1 by more than `tolerance`; and how many there are.
  static int OffEllipse(const QImage& image, const QColor& color, double cx, double cy, double rx, double ry,
                        double tolerance, int* total) {
    int off = 0;
    *total = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y).rgb() != color.rgb()) continue;
        ++*total;
        const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
        if (std::abs(r - 1.0) > tolerance) ++off;
      }
    return off;
  }

  static bool HasText(const TraectoriaScene& s, QPoint at, const QString& text) {
    for (const TraectoriaText& t : s.texts)
      if (t.topLeft == at && t.text == text) return true;
    return false;
  }
  static bool HasText(const TraectoriaScene& s, const QString& text) {
    for (const TraectoriaText& t : s.texts)
      if (t.text == text) return true;
    return false;
  }
};

}  // namespace orbittest
