// Shared set-up of the parameters page's and the parameter table's tests:
// the Russian number format, the pinned font, every channel off but
// channel 1, no record, the table's column switches all on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLocale>

#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"
#include "views/parameters/frmViewParameters.h"
#include "views/parameters/frmViewTable.h"

namespace paramtest {

class ParametersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    DeleteSetting();
    drawing::UsePinnedFont();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CreateCommands();
    for (int k = 0; k <= 10; ++k) SetChecked(mnuTableViewCol, true, k);
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = c == 1 ? 1 : 0;
      ChannelActive(c) = c == 1 ? 1 : 0;
      ChannelType(c) = 5;
      ChannelKu(c) = 1.0f;
      ChannelZero(c) = 0.0f;
      ChannelKS(c) = 0.0f;
      ChannelVolume(c) = 0;
      ChannelLast(c) = 0;
      ChannelMax(c) = 0;
      ChannelMean(c) = 0;
      ChannelPlace(c) = ChannelDirect(c) = ChannelSensorName(c) = QString();
      VertuschkaImpulse(c) = 0;
      VertuschkaRpm(c) = 0;
      VertuschkaSpeed(c) = 0;
    }
    ActiveChannel = 1;
    Imposition = false;
    SignalDataN = 0;
    SelectBegin = SelectEnd = 0;
    ViewBegin = 1;
    ViewEnd = 0;
    NameValScaleY = QStringLiteral("мВ");
    DimensionDivider = 1;
    StatusFilterConst = true;
    AccountOffset = true;
    OtmetchickCount = 0;
  }

  void TearDown() override {
    frmViewParameters::Unload();
    frmViewTable::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(QLocale::c());
  }

  // A record of `frames` frames at `rate` Hz, every code 0, viewed whole.
  static void EmptyRecord(std::int32_t frames, std::int32_t rate) {
    for (std::int32_t f = 1; f <= frames; ++f)
      for (int c = 1; c <= 32; ++c) SignalData(c, f) = 0;
    SignalData.MarkAllChanged();
    SignalDataN = frames;
    FreqDesc = FreqDescR = rate;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = frames;
    ViewBegin = 1;
    ViewEnd = frames;
  }

  static QString Clipboard() { return QApplication::clipboard()->text(); }
};

}  // namespace paramtest
