// The recording setup dialog: loading, the sliders and lists, the read-outs,
// the disk text, the module probe against the simulated E14-140, Apply per
// mode and its refusals, Cancel and the close box, the read-only state
// during acquisition. The window edits its own values: the settings in
// force change only by Apply. Expected numbers are worked out by hand from
// the 8 MHz clock, the channel count and the field values.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/frmSetupRec.h"
#include "acquisition/frmSetupRecRates.h"
#include "model/SetupModeRec.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modViewHooks.h"
#include "library/e140_sim_fixture.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "support/DrawingKit.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const std::vector<dialogs::Shown>& Shown() { return dialogs::Script::ShownDialogs(); }

QString CycleShown(const frmSetupRec* d) {
  return d->cmbRecTimeHourCycle->currentText() + u':' + d->cmbRecTimeMinCycle->currentText() + u':' +
         d->cmbRecTimeSecCycle->currentText();
}

class SetupRec : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    LoadLanguage();
    CreateCommands();
    SetChecked(mnuFileRecord, false);
    DeleteSetting();
    // The factory settings of the recording; three voltage channels on.
    ModeRec = 1;
    FreqADC = 32000;
    FreqMaxADC = 100000;
    FreqDescR = FreqDesc = 2677;
    SignalDataN = 32768;
    TimeRefresh = 0.25f;
    BlockSizeRealTime = 512;
    RecTimeHour = 0, RecTimeMin = 0, RecTimeSec = 10;
    RecTimeHourCycle = 0, RecTimeMinCycle = 0, RecTimeSecCycle = 5;
    SolidFileName = QStringLiteral("Kelvora");
    InitDirOpen = folder.path();
    Polus = 72, FreqSety = 50, NumberRotorRecord = 17;
    FreqRotorN = 83.3;
    ViewBegin = 1, ViewEnd = 32768;
    for (int i = 1; i <= 32; ++i) {
      ChannelOn(i) = i <= 3 ? 1 : 0;
      ChannelType(i) = 5;
    }
    ChannelsOnCount = 3;
    DataSave = true;
    ReminderFileSave = true;
    ReminderDetectADC = true;
    ViewSignalLoaded = false;
    SignalData(1, 1) = 123;
    frmSetupRec::SetDiskSpaceProvider([this](const QString& f) {
      asked.push_back(f);
      return disk;
    });
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
  }
  void TearDown() override {
    frmSetupRec::Unload();
    FlushDeletes();
    frmSetupRec::SetDiskSpaceProvider({});
    SetChecked(mnuFileRecord, false);
    QLocale::setDefault(QLocale::c());
  }

  // The window over the set-up the test wrote into the globals.
  frmSetupRec* Open() {
    SetSetup(RecordingSetup::FromGlobals());
    frmSetupRec* d = frmSetupRec::Show();
    QCoreApplication::processEvents();
    return d;
  }
  void Close() {
    frmSetupRec::Unload();
    FlushDeletes();
  }
  static QString Key(const char* key) { return GetSetting(QStringLiteral("Config"), QLatin1String(key)); }

  QTemporaryDir folder;
  SimModule sim{"Revision=A\n"};
  frmSetupRec::DiskSpace disk{1073741824.0 * 500, 1073741824.0 * 5};
  std::vector<QString> asked;
};

}  // namespace

// ---- Sliders, lists, read-outs ------------------------------------------------------

TEST_F(SetupRec, SliderPlacesAtLoad) {
  // The module's revision tells the highest rate (A: 100000 Hz, B: 200000 Hz) before the sliders
  // are placed; a rate no position gives sits at the nearest and stays the set-up's.
  struct Case {
    std::int32_t freqADC;
    const char* module;
    std::int32_t mode;
    int minimum, position;
    std::int32_t freqAfter;  // FreqADC once the current mode's slider has run
  } cases[] = {
      {32000, "Revision=A\n", 0, 1, 6, 32000},   {122, "Revision=A\n", 1, 1, 31, 122},
      {32001, "Revision=A\n", 1, 1, 6, 32001},   {32001, "Revision=A\n", 2, 1, 6, 32001},
      {200000, "Revision=A\n", 0, 0, 0, 200000}, {100000, "Revision=B\n", 1, 0, 1, 100000},
      {100000, "Slot=none\n", 1, 1, 1, 100000},
  };
  for (const Case& c : cases) {
    SimModule module(c.module);
    ReminderDetectADC = false;
    FreqADC = c.freqADC;
    FreqMaxADC = 100000;  // as a start of the program reads it
    ModeRec = c.mode;
    frmSetupRec* d = Open();
    for (QSlider* s : {d->sldFreqSolid, d->sldFreqCycle}) {
      EXPECT_EQ(s->minimum(), c.minimum) << c.freqADC;
      EXPECT_EQ(s->value(), c.position) << c.freqADC;
    }
    EXPECT_EQ(d->Edited().FreqADC, c.freqAfter) << c.freqADC;
    EXPECT_EQ(FreqADC, c.freqADC);
    EXPECT_EQ(d->SSTab->currentIndex(), c.mode);
    Close();
  }
}

// The keys move each rate slider's thumb the way the slider is drawn, the
// higher rates to the right: Home to the left end (the lowest rate), End to
// the right end (the highest the module takes), Left, Down and Page Down
// lower, Right, Up and Page Up higher.
TEST_F(SetupRec, RateSliderKeysFollowItsPicture) {
  for (const int mode : {0, 1}) {
    ModeRec = mode;
    frmSetupRec* d = Open();
    QSlider* s = mode == 0 ? d->sldFreqSolid : d->sldFreqCycle;
    ASSERT_TRUE(s->isVisible());
    // Where the thumb is drawn: 0 at the left end, 1000 at the right.
    auto shownAt = [s] {
      return QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), s->value(), 1000,
                                             s->invertedAppearance());
    };
    auto rate = [d] { return d->Edited().FreqADC; };
    QTest::keyClick(s, Qt::Key_Home);
    EXPECT_EQ(rate(), 122) << mode;
    EXPECT_EQ(shownAt(), 0) << mode;
    QTest::keyClick(s, Qt::Key_End);
    EXPECT_EQ(rate(), setuprec::RateAt(s->minimum())) << mode;
    EXPECT_EQ(rate(), FreqMaxADC) << mode;
    EXPECT_EQ(shownAt(), 1000) << mode;
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_PageDown}) {
      const std::int32_t before = rate();
      const int at = shownAt();
      QTest::keyClick(s, key);
      EXPECT_LT(rate(), before) << mode << " key " << key;
      EXPECT_LT(shownAt(), at) << mode << " key " << key;
    }
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp}) {
      const std::int32_t before = rate();
      const int at = shownAt();
      QTest::keyClick(s, key);
      EXPECT_GT(rate(), before) << mode << " key " << key;
      EXPECT_GT(shownAt(), at) << mode << " key " << key;
    }
    Close();
  }
}

TEST_F(SetupRec, ContinuousReadOutsAndDiskText) {
  ModeRec = 0;
  frmSetupRec* d = Open();
  d->sldFreqSolid->setValue(1);
  EXPECT_EQ(d->Edited().FreqADC, 100000);
  EXPECT_EQ(FreqADC, 32000);  // until applied
  EXPECT_EQ(d->lblFreqADC2->text(), QStringLiteral("100 000 Гц"));
  EXPECT_EQ(d->sldFreqSolid->toolTip(), QStringLiteral("100 000 Гц"));
  EXPECT_EQ(d->lblFreqChannel2->text(), QStringLiteral("33 333 Гц"));
  EXPECT_EQ(FreqDescR, 2677);  // until applied
  EXPECT_EQ(d->lblBuf2->text(), QStringLiteral("1 048 576"));
  // The cyclic slider does nothing outside its mode.
  d->sldFreqCycle->setValue(31);
  EXPECT_EQ(d->Edited().FreqADC, 100000);
  // 10 s at 200000 B/s = 1.91 MiB; 1 min = 11.44 MiB.
  const QString& text = d->txtInformation2->toPlainText();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Объем файла: 2 Мб"))) << text.toStdString();
  d->cmbRecTimeSec->setCurrentIndex(0);
  d->cmbRecTimeMin->setCurrentIndex(1);
  EXPECT_TRUE(d->txtInformation2->toPlainText().endsWith(QStringLiteral("Объем файла: 11 Мб")));
  // 5 GiB free at 200000 B/s: 26843.5 s = 7 h 27 min 23 s.
  EXPECT_TRUE(d->txtInformation2->toPlainText().contains(
      QStringLiteral("Свободно на диске: 5 Гб (07 час 27 мин 23 сек)")));
  EXPECT_EQ(FreeDiskBytes, disk.free);
  EXPECT_EQ(asked.back(), QDir::cleanPath(folder.path()));

  // A full disk; sizes above 4 GiB.
  disk = {1073741824.0 * 6, 0};
  d->cmbRecTimeHour->setCurrentIndex(24);  // 24:01:00 at 100000 Hz: 17.29 GB
  EXPECT_TRUE(d->txtInformation2->toPlainText().endsWith(
      QStringLiteral("Емкость диска: 6 Гб\nЗанято на диске: 6 Гб\n"
                     "Свободно на диске: 0 байт ( 0 сек)\nОбъем файла: 16 Гб")))
      << d->txtInformation2->toPlainText().toStdString();
}

TEST_F(SetupRec, CyclicListsFollowTheRate) {
  struct Case {
    int position;                 // 6: 32000 Hz, 27: 250 Hz, 31: 122 Hz
    int h, m, s;                  // cycle before
    int hours, minutes, seconds;  // last item of each list
    const char* shown;            // cycle after
  } cases[] = {
      {6, 0, 0, 5, 0, 0, 32, "00:00:05"},                                           // T = 32 s
      {6, 0, 0, 40, 0, 0, 32, "00:00:32"},                                          // too long: the longest
      {27, 0, 30, 0, 1, 59, 59, "00:30:00"},                                        // T = 4194 s
      {27, 2, 0, 0, 1, 59, 59, "01:59:59"},  {31, 2, 0, 0, 2, 59, 59, "02:00:00"},  // T = 8594 s
  };
  for (const Case& c : cases) {
    ModeRec = 1;
    FreqADC = 122;  // any cycle up to 2:23:14 can be shown at load
    RecTimeHourCycle = c.h, RecTimeMinCycle = c.m, RecTimeSecCycle = c.s;
    frmSetupRec* d = Open();
    d->sldFreqCycle->setValue(c.position);
    EXPECT_EQ(d->cmbRecTimeHourCycle->count(), c.hours + 1) << c.position;
    EXPECT_EQ(d->cmbRecTimeMinCycle->count(), c.minutes + 1) << c.position;
    EXPECT_EQ(d->cmbRecTimeSecCycle->count(), c.seconds + 1) << c.position;
    EXPECT_EQ(CycleShown(d), QString::fromLatin1(c.shown)) << c.position;
    EXPECT_TRUE(d->FormReady);
    Close();
  }
}

TEST_F(SetupRec, CycleBuffer) {
  ModeRec = 1;
  frmSetupRec* d = Open();  // 32000 Hz / 3 channels = 10666.67 Hz, 10667 Hz
  ASSERT_EQ(d->Edited().FreqDescR, 10667);
  EXPECT_EQ(d->Edited().SignalDataN, 65536);  // 5 s: 53335 samples
  EXPECT_EQ(d->lblBuf3->text(), QStringLiteral("65 536"));
  EXPECT_EQ(d->lblFreqChannel3->text(), QStringLiteral("10 667 Гц"));
  EXPECT_EQ(d->lblFreqADC3->text(), QStringLiteral("32 000 Гц"));
  // The cyclic rate, not the rotor-bound tab's, sizes the buffer: 20 s x
  // 10667 Hz = 213340 samples.
  d->cmbRecTimeSecCycle->setCurrentIndex(20);
  EXPECT_EQ(d->lblBuf3->text(), QStringLiteral("262 144"));

  // One channel at 250 Hz: the lists run to 1:59:59; 1:09:54 (4194 s) take
  // 1048500 samples and 1:09:55 are too many.
  ChannelsOnCount = 1;
  d->sldFreqCycle->setValue(27);
  d->cmbRecTimeHourCycle->setCurrentIndex(1);
  d->cmbRecTimeMinCycle->setCurrentIndex(9);
  d->cmbRecTimeSecCycle->setCurrentIndex(54);
  EXPECT_EQ(d->Edited().SignalDataN, 1048576);
  EXPECT_EQ(d->lblBuf3->text(), QStringLiteral("1 048 576"));
  dialogs::Script::ClearShown();
  d->cmbRecTimeSecCycle->setCurrentIndex(55);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Недопустимо большой буфер!"));
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Ошибка"));
  EXPECT_EQ(Shown()[0].icon(), vbCritical);
  EXPECT_EQ(d->Edited().SignalDataN, 1048576);  // kept
  EXPECT_EQ(d->Edited().RecTimeSecCycle, 55);   // the cycle is taken all the same
  d->cmbRecTimeHourCycle->setCurrentIndex(0);
  d->cmbRecTimeMinCycle->setCurrentIndex(0);
  d->cmbRecTimeSecCycle->setCurrentIndex(0);
  EXPECT_EQ(Shown().back().text,
            QStringLiteral("Продолжительность цикла записи не может быть меньше одной секунды!"));
  EXPECT_EQ(d->Edited().RecTimeSecCycle, 0);
  // None of it is in force.
  EXPECT_EQ(FreqDescR, 2677);
  EXPECT_EQ(SignalDataN, 32768);
  EXPECT_EQ(RecTimeSecCycle, 5);
}

TEST_F(SetupRec, ChannelRateRoundsHalfToEvenAsTheFileHasIt) {
  // 200000 Hz over 3 channels: 66666.67 Hz; a file of it runs at 66667 Hz.
  SimModule module("Revision=B\n");
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DeleteSetting();
    ModeRec = mode;
    FreqADC = 200000;
    frmSetupRec* d = Open();
    EXPECT_EQ((mode == 0 ? d->lblFreqChannel2 : d->lblFreqChannel3)->text(), QStringLiteral("66 667 Гц"));
    d->cmdApply->click();
    EXPECT_EQ(FreqDescR, 66667);
    EXPECT_EQ(FreqDesc, 66667);
    Close();
  }
}

TEST_F(SetupRec, RotorBoundReadOuts) {
  ModeRec = 2;
  frmSetupRec* d = Open();
  // 72 poles, 50 Hz, 17 revolutions, 32768 frames: 83.33 rpm, 0.72 s,
  // 1.39 Hz, step 0.0817 Hz, 12.24 s, 2677 Hz; 3 x 2677 = 8031 Hz;
  // 0.25 s x 2677 = 669 frames -> 512.
  EXPECT_EQ(d->lblFR->text(), QStringLiteral("83,33"));
  EXPECT_EQ(d->lblOneRotor->text(), QStringLiteral("0,72"));
  EXPECT_EQ(d->lblFG->text(), QStringLiteral("1,39"));
  EXPECT_EQ(d->lblStepDesc->text(), QStringLiteral("0,082"));
  EXPECT_EQ(d->lblTimeRec->text(), QStringLiteral("00:00:12.241"));  // 32768 / 2677 = 12.2406 s
  EXPECT_EQ(d->lblTimeRec->toolTip(), QStringLiteral("12 сек 240 мс"));
  EXPECT_EQ(d->lblFreqDesc->text(), QStringLiteral("2 677"));
  EXPECT_EQ(d->lblFreqDescADC->text(), QStringLiteral("8 031"));
  EXPECT_EQ(d->lblBuffer->text(), QStringLiteral("512"));
  EXPECT_EQ(d->Edited().FreqDescR, 2677);
  EXPECT_EQ(d->Edited().SignalDataN, 32768);
  EXPECT_DOUBLE_EQ(d->Edited().FreqRotorN, 50.0 * 120 / 72);
  EXPECT_DOUBLE_EQ(FreqRotorN, 83.3);  // until applied
  EXPECT_TRUE(d->cmdOK->isEnabled());

  // One channel, 512 poles, 2 revolutions of 512 frames: a record lasts
  // 512 / F s at F Hz mains, so a channel runs at exactly F Hz.
  ChannelsOnCount = 1;
  d->cmbData[2]->setEditText(QStringLiteral("2"));
  d->cmbSignalDataN->setCurrentIndex(0);
  d->cmbData[0]->setEditText(QStringLiteral("512"));
  struct Case {
    const char* mains;
    bool admissible;
  } cases[] = {{"122", true}, {"121", false}, {"100000", true}, {"100001", false}};
  for (const Case& c : cases) {
    d->cmbData[1]->setEditText(QString::fromLatin1(c.mains));
    EXPECT_EQ(d->Edited().FreqDescR, d->cmbData[1]->currentText().toInt());
    EXPECT_EQ(d->cmdOK->isEnabled(), c.admissible) << c.mains;
    EXPECT_TRUE(d->cmdApply->isEnabled());
    EXPECT_EQ(d->lblFreqDescADC->palette().color(QPalette::Window) == QColor(255, 0, 0), !c.admissible)
        << c.mains;
  }
  // The rate of a channel never falls below 1 Hz: 120 poles at 50 Hz,
  // 524288 revolutions of 512 frames last 629145.6 s.
  d->cmbData[0]->setEditText(QStringLiteral("120"));
  d->cmbData[1]->setEditText(QStringLiteral("50"));
  d->cmbData[2]->setEditText(QStringLiteral("524288"));
  EXPECT_EQ(d->Edited().FreqDescR, 1);

  // Choosing 1,00 s of refresh: 2^Int(log2(1 x 1)) = 1.
  d->cmbTimeRefresh->setCurrentIndex(4);
  EXPECT_FLOAT_EQ(d->Edited().TimeRefresh, 1.0f);
  EXPECT_EQ(d->Edited().BlockSizeRealTime, 1);
  EXPECT_EQ(d->lblBuffer->text(), QStringLiteral("1"));
  EXPECT_FLOAT_EQ(TimeRefresh, 0.25f);
  EXPECT_EQ(BlockSizeRealTime, 512);
  EXPECT_EQ(FreqDescR, 2677);
}

TEST_F(SetupRec, RotorFieldsThatAreNoWholeNumberAreSkipped) {
  ModeRec = 2;
  frmSetupRec* d = Open();
  struct Case {
    int field;
    const char* text;
  } cases[] = {{0, ""}, {0, "0"}, {1, "abc"}, {2, "99999999999"}, {0, "-5"}, {1, "12abc"}};
  for (const Case& c : cases) {
    const QString before = d->lblFR->text() + d->lblFreqDesc->text() + d->lblTimeRec->text();
    d->cmbData[static_cast<std::size_t>(c.field)]->setEditText(QString::fromLatin1(c.text));
    // Another field edited while this one is bad: skipped too.
    d->cmbSignalDataN->setCurrentIndex(1);
    EXPECT_EQ(d->lblFR->text() + d->lblFreqDesc->text() + d->lblTimeRec->text(), before) << c.text;
    EXPECT_EQ(d->Edited().Polus, 72);
    EXPECT_EQ(d->Edited().FreqSety, 50);
    EXPECT_EQ(d->Edited().NumberRotorRecord, 17);
    EXPECT_EQ(d->Edited().SignalDataN, 32768) << c.text;
    EXPECT_EQ(d->Edited().FreqDescR, 2677) << c.text;
    d->cmbSignalDataN->setCurrentIndex(6);  // back to 32768 (no effect while the field is bad)
    d->cmbData[static_cast<std::size_t>(c.field)]->setEditText(c.field == 0   ? "72"
                                                               : c.field == 1 ? "50"
                                                                              : "17");
  }
}

TEST_F(SetupRec, RotorFieldsTakeDigitsOnly) {
  ModeRec = 2;
  frmSetupRec* d = Open();
  for (QComboBox* c : d->cmbData) {
    c->setEditText(QString());
    QTest::keyClicks(c->lineEdit(), QStringLiteral("1a,-+ 2."));
    EXPECT_EQ(c->currentText(), QStringLiteral("12"));
    QTest::keyClick(c->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(c->currentText(), QStringLiteral("1"));
  }
}

TEST_F(SetupRec, LargeSampleCountsWarn) {
  ModeRec = 2;
  frmSetupRec* d = Open();
  d->cmbSignalDataN->setCurrentIndex(d->cmbSignalDataN->findText(QStringLiteral("65536")));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text,
            QStringLiteral("Выбрано высокое значение - количества отсчетов цикла записи.\r\n"
                           "Выбранная величина предназначена для мощных компьютеров,\r\n"
                           "требует больших системных ресурсов и длительности обработки "
                           "данных.\r\nОптимальное рекомендуемое значение - 32768 отсчетов."));
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Внимание"));
  EXPECT_EQ(Shown()[0].icon(), vbExclamation);
  EXPECT_EQ(d->Edited().SignalDataN, 65536);
  EXPECT_EQ(SignalDataN, 32768);  // until applied
  d->cmbSignalDataN->setCurrentIndex(d->cmbSignalDataN->findText(QStringLiteral("32768")));
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(d->Edited().SignalDataN, 32768);
}

// ---- Data folder --------------------------------------------------------------------

TEST_F(SetupRec, DataFolder) {
  // The shipped default names no folder here: the home folder.
  InitDirOpen = QStringLiteral("C:\\");
  frmSetupRec* d = Open();
  EXPECT_EQ(d->DirSolid->text(), QDir::homePath());
  EXPECT_EQ(d->Edited().InitDirOpen, QDir::homePath());
  EXPECT_EQ(InitDirOpen, QStringLiteral("C:\\"));
  Close();
  // A path that names a file: its folder.
  QFile file(folder.filePath(QStringLiteral("a.klv")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  InitDirOpen = file.fileName();
  d = Open();
  EXPECT_EQ(d->DirSolid->text(), QDir::cleanPath(folder.path()));
  // The chooser opens at the shown folder; its choice goes everywhere.
  QTemporaryDir other;
  dialogs::Script::PushText(other.path());
  d->cmdDirSolid->click();
  EXPECT_EQ(Shown().back().kind, dialogs::Kind::Directory);
  EXPECT_EQ(Shown().back().defaultText, QDir::cleanPath(folder.path()));
  EXPECT_EQ(d->DirSolid->text(), QDir::cleanPath(other.path()));
  EXPECT_EQ(d->Edited().InitDirOpen, QDir::cleanPath(other.path()));
  EXPECT_EQ(asked.back(), QDir::cleanPath(other.path()));
  // Cancelled chooser: nothing changes.
  d->cmdDirSolid->click();
  EXPECT_EQ(d->Edited().InitDirOpen, QDir::cleanPath(other.path()));
  EXPECT_EQ(InitDirOpen, file.fileName());
  d->cmdCancel->click();
  EXPECT_EQ(InitDirOpen, file.fileName());
}

// ---- Module probe -------------------------------------------------------------------

TEST_F(SetupRec, ModuleProbe) {
  struct Case {
    const char* ini;
    bool reminder;
    std::int32_t maxBefore, maxAfter;
    bool box;
  } cases[] = {
      {"Revision=B\nSerial=ABCDEFGH12345678\n", true, 100000, 200000, false},
      {"Revision=A\nSerial=ABCDEFGH12345678\n", true, 200000, 100000, false},
      {"Slot=none\n", true, 200000, 200000, true},
      {"Slot=none\n", false, 100000, 100000, false},
  };
  for (const Case& c : cases) {
    SimModule module(c.ini);
    ReminderDetectADC = c.reminder;
    FreqMaxADC = c.maxBefore;
    for (int i = 0; i <= 16; ++i) ModuleSerialBytes(i) = 0;
    dialogs::Script::ClearShown();
    frmSetupRec* d = Open();
    EXPECT_EQ(FreqMaxADC, c.maxAfter) << c.ini;
    // The sliders open with the range the probe found.
    EXPECT_EQ(d->sldFreqCycle->minimum(), c.maxAfter == 100000 ? 1 : 0);
    ASSERT_EQ(Shown().size(), c.box ? 1u : 0u) << c.ini;
    if (c.box) {
      EXPECT_EQ(Shown()[0].text, MessageText(1));
      EXPECT_EQ(Shown()[0].title, QStringLiteral("Внимание"));
      EXPECT_EQ(Shown()[0].icon(), vbExclamation);
    } else if (c.reminder) {
      QByteArray serial;
      for (int i = 0; i < 16; ++i) serial.append(static_cast<char>(ModuleSerialBytes(i)));
      EXPECT_EQ(serial, QByteArray("ABCDEFGH12345678"));
    }
    Close();
  }
  // A revision B module opens the sliders' whole range at the first load already.
  FreqMaxADC = 100000;
  {
    SimModule module("Revision=B\n");
    EXPECT_EQ(Open()->sldFreqSolid->minimum(), 0);
    Close();
    EXPECT_EQ(Open()->sldFreqSolid->minimum(), 0);
  }
}

TEST_F(SetupRec, ReadOnlyWhileAcquiring) {
  // A cyclic measurement runs at 10666 Hz a channel into 65536 frames; the
  // rotor-bound tab would compute other values.
  SetChecked(mnuFileRecord, true);
  SimModule none("Slot=none\n");
  FreqDescR = 10666;
  SignalDataN = 65536;
  frmSetupRec* d = Open();
  EXPECT_TRUE(Shown().empty());  // no probe
  for (QWidget* w : std::initializer_list<QWidget*>{
           d->SSTab, d->sldFreqSolid, d->sldFreqCycle, d->DirSolid, d->cmdDirSolid, d->txtSolidFileName,
           d->cmbRecTimeHour, d->cmbRecTimeSecCycle, d->cmbData[0], d->cmbData[2], d->cmbSignalDataN,
           d->cmbTimeRefresh, d->cmdOK, d->cmdApply})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(d->cmdCancel->isEnabled());
  // The rotor-bound tab shows 65536 frames over 12.24 s = 5354 Hz.
  EXPECT_EQ(d->lblFreqDesc->text(), QStringLiteral("5 354"));
  // The running measurement keeps its settings.
  EXPECT_EQ(FreqDescR, 10666);
  EXPECT_EQ(SignalDataN, 65536);
  d->cmdCancel->click();
  EXPECT_FALSE(SetupRecLoaded);
}

// ---- Apply ---------------------------------------------------------------------------

namespace {

struct ApplyCase {
  const char* name;
  int mode;
  std::int32_t channels;
  std::int32_t freqADC;
  std::function<void(frmSetupRec*)> edit;
  const char* refusal;  // nullptr: applied
  std::int32_t freqDescR = 0, signalDataN = 0;
};

void Name(frmSetupRec* d, const QString& n) { d->txtSolidFileName->setText(n); }
void Rotor(frmSetupRec* d, const char* poles, const char* mains, const char* revolutions, int framesIndex) {
  d->cmbData[0]->setEditText(QString::fromLatin1(poles));
  d->cmbData[1]->setEditText(QString::fromLatin1(mains));
  d->cmbData[2]->setEditText(QString::fromLatin1(revolutions));
  d->cmbSignalDataN->setCurrentIndex(framesIndex);
}

const char* const kNameLength = "Длина имени файла данных, не должна превышать 25 символов!";
const char* const kNameChars = "Недопустимые символы в имени файла данных!";
const char* const kAbove = "Выбрана частота работы АЦП, превышающая допустимое значение: 100000 Гц.";
const char* const kBelow = "Выбрана частота работы АЦП, меньше допустимого значения: 122 Гц.";

}  // namespace

TEST_F(SetupRec, ApplyPerMode) {
  const ApplyCase cases[] = {
      // 32000 Hz over 3 channels = 10666.67 Hz, 10667 Hz a channel (half to even).
      {"continuous", 0, 3, 32000, nullptr, nullptr, 10667, 1048576},
      {"cyclic 5 s", 1, 3, 32000, nullptr, nullptr, 10667, 65536},
      {"rotor defaults", 2, 3, 32000, nullptr, nullptr, 2677, 32768},
      {"name of 25", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QString(25, u'ж')); }, nullptr, 10667,
       1048576},
      {"name of blanks", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral("   ")); },
       "Не указано имя файла данных!"},
      {"name of 26", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QString(26, u'a')); }, kNameLength},
      {"up the tree", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral("../evil")); }, kNameChars},
      {"backslash", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral("a\\b")); }, kNameChars},
      {"dot", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral(".")); }, kNameChars},
      {"dot dot", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral(" .. ")); }, kNameChars},
      {"control", 0, 3, 32000, [](frmSetupRec* d) { Name(d, QStringLiteral("a\tb")); }, kNameChars},
      // Placeable only because it was the rate at load.
      {"200000 Hz", 0, 3, 200000, nullptr, kAbove},
      // One channel; 512 poles, 2 revolutions of 512 frames: F Hz mains
      // give F Hz a channel.
      {"rotor above", 2, 1, 32000, [](frmSetupRec* d) { Rotor(d, "512", "100001", "2", 0); }, kAbove},
      {"rotor below", 2, 1, 32000, [](frmSetupRec* d) { Rotor(d, "512", "121", "2", 0); }, kBelow},
      {"rotor at the top", 2, 1, 32000, [](frmSetupRec* d) { Rotor(d, "512", "100000", "2", 0); }, nullptr,
       100000, 512},
      {"rotor field empty", 2, 1, 32000, [](frmSetupRec* d) { d->cmbData[1]->setEditText(QString()); },
       "Недопустимое значение поля \"Частота сети, Гц\"!"},
      {"rotor field too big", 2, 1, 32000,
       [](frmSetupRec* d) { d->cmbData[2]->setEditText(QStringLiteral("3000000000")); },
       "Недопустимое значение поля \"Количество оборотов цикла записи\"!"},
      // 250 Hz on one channel: 1:10:00 need 1050000 samples.
      {"cycle too long", 1, 1, 32000,
       [](frmSetupRec* d) {
         d->sldFreqCycle->setValue(27);
         d->cmbRecTimeHourCycle->setCurrentIndex(1);
         d->cmbRecTimeMinCycle->setCurrentIndex(10);
       },
       "Недопустимо большой буфер!"},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteSetting();
    ModeRec = c.mode;
    FreqADC = c.freqADC;
    ChannelsOnCount = c.channels;
    Polus = 72, FreqSety = 50, NumberRotorRecord = 17, SignalDataN = 32768;
    DataSave = true;
    SignalData(1, 1) = 123;
    ViewBegin = 5, ViewEnd = 6;
    frmSetupRec* d = Open();
    if (c.edit) c.edit(d);
    dialogs::Script::ClearShown();
    d->cmdApply->click();
    EXPECT_TRUE(SetupRecLoaded);  // Apply never closes
    if (c.refusal) {
      // Nothing of a refused apply is in force.
      EXPECT_EQ(ModeRec, c.mode);
      EXPECT_EQ(FreqADC, c.freqADC);
      EXPECT_EQ(SignalDataN, 32768);
      const dialogs::Shown last = Shown().empty() ? dialogs::Shown{} : Shown().back();
      EXPECT_EQ(last.text, QString::fromUtf8(c.refusal));
      EXPECT_EQ(last.title, QStringLiteral("Ошибка"));
      EXPECT_EQ(last.icon(), vbCritical);
      EXPECT_EQ(Key("ModeRec"), QString());  // nothing stored
      EXPECT_EQ(SignalData(1, 1), 123);
      EXPECT_TRUE(DataSave);
      EXPECT_EQ(ViewEnd, 6);
    } else {
      EXPECT_TRUE(Shown().empty());
      EXPECT_EQ(ModeRec, c.mode);
      EXPECT_EQ(FreqDescR, c.freqDescR);
      EXPECT_EQ(FreqDesc, c.freqDescR);
      EXPECT_EQ(SignalDataN, c.signalDataN);
      EXPECT_DOUBLE_EQ(TimeRecord, static_cast<double>(c.signalDataN) / c.freqDescR);
      EXPECT_EQ(ViewBegin, 1);
      EXPECT_EQ(ViewEnd, c.signalDataN);
      EXPECT_EQ(SignalData(1, 1), 0);
      EXPECT_TRUE(DataSave);  // a cleared record holds no work
      EXPECT_EQ(Key("ModeRec"), QString::number(c.mode));
      EXPECT_EQ(Key("FreqDescR"), QString::number(c.freqDescR));
      EXPECT_EQ(Key("FreqDesc"), QString::number(c.freqDescR));
      EXPECT_EQ(Key("SignalDataN"), QString::number(c.signalDataN));
      EXPECT_EQ(Key("SliderH"), QStringLiteral("0"));
      if (c.mode == 0) {
        EXPECT_EQ(Key("SolidFileName"), d->txtSolidFileName->text().trimmed());
        EXPECT_EQ(Key("InitDirOpen"), QDir::cleanPath(folder.path()));
        EXPECT_EQ(Key("RecTimeSec"), QStringLiteral("10"));
      }
      if (c.mode == 2) {
        EXPECT_DOUBLE_EQ(FreqOneGarmonic, FreqRotorN / 60);
      }
    }
    Close();
  }
}

TEST_F(SetupRec, OkClosesOnlyAfterApplying) {
  ModeRec = 0;
  frmSetupRec* d = Open();
  d->txtSolidFileName->clear();
  d->cmdOK->click();
  EXPECT_TRUE(SetupRecLoaded);
  d->txtSolidFileName->setText(QStringLiteral("Пуск"));
  d->cmdOK->click();
  EXPECT_FALSE(SetupRecLoaded);
  EXPECT_EQ(SolidFileName, QStringLiteral("Пуск"));
  EXPECT_EQ(Key("SolidFileName"), QStringLiteral("Пуск"));
}

TEST_F(SetupRec, UnsavedDataQuestion) {
  DataSave = false;
  struct Case {
    bool reminder;
    int answer;  // 0: no question
    bool applied;
  } cases[] = {{true, vbNo, false}, {true, vbYes, true}, {false, 0, true}};
  for (const Case& c : cases) {
    DeleteSetting();
    DataSave = false;
    ReminderFileSave = c.reminder;
    SignalData(1, 1) = 123;
    frmSetupRec* d = Open();
    dialogs::Script::ClearShown();
    if (c.answer) dialogs::Script::Push(c.answer);
    d->cmdApply->click();
    if (c.answer) {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].text, QStringLiteral("Данные не сохранены, продолжить?"));
      EXPECT_EQ(Shown()[0].title, QStringLiteral("Внимание"));
      EXPECT_EQ(Shown()[0].buttons(), vbYesNo);
    } else {
      EXPECT_TRUE(Shown().empty());
    }
    EXPECT_EQ(SignalData(1, 1), c.applied ? 0 : 123);
    EXPECT_EQ(Key("ModeRec").isEmpty(), !c.applied);
    Close();
  }
}

TEST_F(SetupRec, CancelPutsBackWhatWasApplied) {
  frmSetupRec* d = Open();  // cyclic, 32000 Hz
  d->cmdApply->click();
  ASSERT_EQ(SignalDataN, 65536);
  // Edits after the apply: another rate, another tab, another cycle.
  d->sldFreqCycle->setValue(31);
  d->cmbRecTimeSecCycle->setCurrentIndex(7);
  d->SSTab->setCurrentIndex(2);
  ASSERT_EQ(d->Edited().ModeRec, 2);
  EXPECT_EQ(ModeRec, 1);
  d->cmdCancel->click();
  EXPECT_FALSE(SetupRecLoaded);
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(FreqADC, 32000);
  EXPECT_EQ(FreqDescR, 10667);
  EXPECT_EQ(SignalDataN, 65536);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 65536);
  EXPECT_EQ(RecTimeSecCycle, 5);  // the cycle applied
}

TEST_F(SetupRec, CloseBoxAndEscapeActAsCancel) {
  for (int way = 0; way < 2; ++way) {
    frmSetupRec* d = Open();
    d->sldFreqCycle->setValue(31);
    d->SSTab->setCurrentIndex(0);
    d->sldFreqSolid->setValue(1);
    ASSERT_EQ(d->Edited().FreqADC, 100000);
    ASSERT_EQ(FreqADC, 32000);
    if (way == 0)
      d->close();
    else
      QTest::keyClick(d, Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(SetupRecLoaded);
    EXPECT_EQ(ModeRec, 1);
    EXPECT_EQ(FreqADC, 32000);
    EXPECT_EQ(FreqDescR, 2677);
    EXPECT_EQ(Key("ModeRec"), QString());
  }
}

TEST_F(SetupRec, ApplyResetsTheSignalViewZoom) {
  QObject view;
  int calls = 0;
  RegisterViewHook(ViewHook::SignalSliderHZero, &view, [&](int) { ++calls; });
  ViewSignalLoaded = true;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("SliderH"), QStringLiteral("4"));
  Open()->cmdApply->click();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Key("SliderH"), QStringLiteral("0"));
  ViewSignalLoaded = false;
}

TEST_F(SetupRec, Screenshots) {
  drawing::UsePinnedFont();
  ModeRec = 0;
  frmSetupRec* d = Open();
  for (int tab = 0; tab < 3; ++tab) {
    d->SSTab->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupRec_tab%1").arg(tab)).isEmpty());
  }
}
