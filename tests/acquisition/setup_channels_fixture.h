// A plain channel table and the channel setup dialog for its tests: no main
// window, the dialog script on, a fresh settings file, the C locale unless a
// test sets another.
//
// Channels 1..4 on: 1 runout (2 mV/µm, begin code 160 = 100 µm), 2 vibration
// displacement, 3 voltage, 4 temperature; the others off, voltage.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <ostream>

#include "acquisition/frmSetupChannels.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

// Texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace setupfixture {

inline void ResetChannelTable() {
  InitTables();
  for (int t = 0; t <= 16; ++t) ColorTypeKit(t) = ColorTypeKitDefault(t);
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = n <= 4 ? 1 : 0;
    ChannelActive(n) = n == 1 ? 1 : 0;
    ChannelType(n) = 5;
    ChannelVolume(n) = 0;
    ChannelKu(n) = 1;
    ChannelZero(n) = 0;
    ChannelKS(n) = 0;
    ChannelF(n).clear();
    ChannelColor(n) = ColorWithChannel(0x00FF00, n);
    ChannelPlace(n) = QStringLiteral("ВГП");
    ChannelDirect(n) = QStringLiteral("ВБ");
    ChannelSensorName(n) = QStringLiteral("Датчик %1").arg(n);
  }
  ChannelType(1) = 0;
  ChannelKu(1) = 2;
  ChannelKS(1) = 160;
  ChannelType(2) = 1;
  ChannelKu(2) = 10;
  ChannelType(4) = 7;
  ChannelF(4) = QStringLiteral("x*2");
  ActiveChannel = 1;
  ChannelDifferential = 0;
  InputMode = 0;
  SynchroAdType = 0;
  SynchroAdMode = 0;
  SynchroAdChannel = 32;
  SynchroAdPorog = 1000;
  ClearanceBegin = 1000;
  ClearanceEnd = 2000;
  // No sampling-rate warnings after Apply: a measurement into memory (the
  // factory mode) runs at FreqDescR.
  ModeRec = 1;
  FreqDescR = 100000;
  FreqDescGoodBienie = FreqDescGoodVibro = FreqDescGoodVitok = 1000;
  SignalDataN = 0;
  SetSetup(RecordingSetup::FromGlobals());
  DataSave = true;
  ChannelFieldToEdit = 0;
}

class SetupChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsLocale(QLocale::c());
    DeleteSetting();
    LoadLanguage();
    ResetChannelTable();
    SetChecked(mnuFileRecord, false);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ServicesFromAbove().OutErrorE140 = [this](std::int32_t code) { errors.push_back(code); };
    ServicesFromAbove().ShowSetupLine = nullptr;
  }
  void TearDown() override {
    frmSetupChannels::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ServicesFromAbove().OutErrorE140 = nullptr;
    ServicesFromAbove().ShowSetupLine = nullptr;
    ResetSettingsLocale();
  }

  frmSetupChannels* Open() {
    frmSetupChannels* d = frmSetupChannels::Load(nullptr);
    d->show();
    QCoreApplication::processEvents();
    return d;
  }
  // Closes the dialog by the program and opens it again.
  frmSetupChannels* Reopen() {
    frmSetupChannels::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Open();
  }

  static std::vector<dialogs::Shown> Boxes() {
    std::vector<dialogs::Shown> boxes;
    for (const auto& s : dialogs::Script::ShownDialogs())
      if (s.kind == dialogs::Kind::MessageBox) boxes.push_back(s);
    return boxes;
  }

  std::vector<std::int32_t> errors;
};

// Chooses an item of a combo box as the user would (for the colour-set
// selector the choice itself is the click, even of the item already shown).
inline void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  Q_EMIT box->activated(index);
}

}  // namespace setupfixture
