// The windows that show fields of the record in memory follow every change
// of those fields, store only what the engineer changed in them, keep what
// was typed across a reload, and store nothing while a measurement or a
// report runs.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "acquisition/acq_fixture.h"
#include "program/record_files.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupChannels.h"
#include "model/base/modClock.h"
#include "core/modConfig.h"
#include "model/modFormat.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modSolidBlock.h"
#include "reports/report_fixture.h"
#include "mainwindow/frmEditDateTime.h"
#include "reports/modReportMaster.h"
#include "reports/modReportProtokol.h"
#include "settings/frmConfig.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupProbe.h"
#include "settings/frmSetupSpectrumAnalyser.h"
#include "signalview/frmViewMarker.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCommands.h"
#include "model/SetupModeRec.h"

using namespace acqfixture;
using namespace recordfiles;

namespace {

// Phase-marker pulses on channel c: 5 frames of 3,000 codes every 1,024
// frames from frame 501.
void MarkerPulses(int c) {
  ChannelOn(c) = 1;
  ChannelType(c) = 3;
  for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(c, f) = 0;
  for (std::int32_t at = 500; at < kFrames; at += 1024)
    for (int w = 0; w < 5; ++w) SignalData(c, at + 1 + w) = 3000;
  SignalData.MarkAllChanged();
  CountChannelsOn();
  OtmetchickAuto = 1;
  OtmetchickDrebezg = 10;
  OtmetchickNoise = 100;
}

// Channel 4, the active one, is a phase marker with three marks found
// (500, 510 and 520 rpm): a parameter channel can be built from it.
void ActiveMarksOn4() {
  ChannelType(4) = 3;
  ActiveChannel = 4;
  OtmetchickCount = 3;
  for (int i = 0; i < 3; ++i) {
    OtmetchickPos(i) = 100 + 1000 * i;
    OtmetchickRpm(i) = 500 + 10 * i;
  }
}

class RecordFields : public RecordWindowTest {
 public:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ReminderConvertFile = false;
    ReminderFileSave = false;
    ClearanceBegin = 100;  // settings that "Параметры" checks
    ClearanceEnd = 2000;
    ScanTime = 10;
    r = Write("r.klv", Record(1000, 24, {1, 2, 4}, 7.5, "Станция А"));
  }
  // A named configuration "fft" that differs from the record's own in the
  // analysis FFT block only (1,048,576 against 1,024).
  void SaveFftConfiguration() {
    SaveConfigReg();
    SaveSettingLong(QStringLiteral("Config"), QStringLiteral("BlockSizeFFTa"), 1048576);
    frmConfig* d = frmConfig::Show();
    d->ConfigFolder = dir.filePath(QStringLiteral("Configs"));
    d->RefreshConfigList();
    dialogs::Script::PushText(QStringLiteral("fft"));
    d->cmdSave_Click();
    frmConfig::Unload();
    FlushDeletes();
    SaveConfigReg();
  }
  void RestoreFftConfiguration() {
    frmConfig* d = frmConfig::Show();
    d->ConfigFolder = dir.filePath(QStringLiteral("Configs"));
    d->RefreshConfigList();
    ASSERT_EQ(d->lstConfig->count(), 1);
    d->lstConfig->setCurrentRow(0);
    d->cmdOpen_Click();
  }

  QString r, source;
};

struct WindowCase {
  const char* name;
  std::function<void()> show;
  std::function<bool()> loaded;
  std::function<void()> ok, cancel;
};

const std::vector<WindowCase>& Windows() {
  static const std::vector<WindowCase> windows = {
      {"Параметры", [] { frmSetupParameters::Show(); }, [] { return SetupParametersLoaded; },
       [] { frmSetupParameters::Instance()->cmdOK_Click(); },
       [] { frmSetupParameters::Instance()->cmdCancel_Click(); }},
      {"Настройка каналов", [] { frmSetupChannels::Show(); }, [] { return SetupChannelsLoaded; },
       [] { frmSetupChannels::Instance()->cmdOK_Click(); },
       [] { frmSetupChannels::Instance()->cmdCancel_Click(); }},
      {"Описание режима", [] { frmSetupObject::Show(); }, [] { return SetupObjectLoaded; },
       [] { frmSetupObject::Instance()->cmdOK_Click(); },
       [] { frmSetupObject::Instance()->cmdCancel_Click(); }},
      {"Спектроанализатор", [] { ShowSetupSpectrumAnalyser(); }, [] { return SetupSpectrumAnalyserLoaded; },
       [] { frmSetupSpectrumAnalyser::Instance()->cmdOK_Click(); },
       [] { frmSetupSpectrumAnalyser::Instance()->cmdCancel_Click(); }},
      {"Дата и время", [] { frmEditDateTime::Show(); }, [] { return frmEditDateTime::IsLoaded(); },
       [] { frmEditDateTime::Instance()->cmdOK_Click(); },
       [] { frmEditDateTime::Instance()->cmdCancel_Click(); }},
      {"Проверочные частоты", [] { frmSetupProbe::Show(); }, [] { return SetupProbeLoaded; },
       [] { frmSetupProbe::Instance()->cmdOK_Click(); },
       [] { frmSetupProbe::Instance()->cmdCancel_Click(); }},
  };
  return windows;
}

// An edit of the record in place, with the window open over it; OK or
// Cancel with no field touched leaves the record as the edit left it, and
// the window shows the record as it is.
TEST_F(RecordFields, EditsInPlaceReachTheOpenWindows) {
  struct EditCase {
    const char* name;
    std::function<void(RecordFields&)> prepare;
    std::function<void()> run;
  };
  const std::vector<EditCase> edits = {
      {"the cut of frames 1001..2024",
       [](RecordFields&) {
         SelectBegin = 1001;
         SelectEnd = 2024;
       },
       [] {
         dialogs::Script::Push(vbYes);
         mnuSignalDelete_Click();
         ASSERT_EQ(FreqDesc, 1333);  // 1,000 Hz × 4,096 / 3,072
       }},
      {"the phase-mark cut", [](RecordFields&) { MarkerPulses(4); },
       [] {
         mnuSetupReAccount_Click();
         ASSERT_GT(FreqDesc, 1300);  // three revolutions of about 1,024 frames over 4,096
       }},
      {"the S conversion",
       [](RecordFields&) {
         ChannelType(1) = 15;  // acceleration, 100 codes at 1000 × 8 / 512 Hz
         for (std::int32_t f = 1; f <= kFrames; ++f)
           SignalData(1, f) =
               static_cast<std::int16_t>(std::lround(100 * std::sin(2 * M_PI * 8 * f / 512.0)));
         SignalData.MarkAllChanged();
         ActiveChannel = 1;
       },
       [] {
         ConvertVibroSignal(QStringLiteral("S"));
         ASSERT_EQ(ChannelType(1), 1);
       }},
      {"a parameter channel into channel 3", [](RecordFields&) { ActiveMarksOn4(); },
       [] {
         dialogs::Script::PushText(QStringLiteral("3"));
         mnuSignalParameters_Click();
         ASSERT_EQ(ChannelOn(3), 1);
         ASSERT_EQ(ChannelKu(3), 1.25f);
       }},
      {"a channel import",
       [](RecordFields& t) {
         t.source = t.Write("s.klv", Record(1000, 24, {1, 3}, 1.25, "Станция А"));
       },
       [this] {
         dialogs::Script::PushText(source);
         frmImport* w = frmImport::Show();
         w->Form_Load();
         w->lstSource->setCurrentRow(1);       // source channel 3
         w->lstDestination->setCurrentRow(2);  // into channel 3, off
         w->cmdOK_Click();
         ASSERT_EQ(ChannelOn(3), 1);
         ASSERT_EQ(ChannelKu(3), 1.25f);
         frmImport::Unload();
       }},
      {"a block read",
       [](RecordFields& t) {
         ASSERT_TRUE(Open(t.Write("long.klv", Record(3000, 24, {1, 2, 5}, 7.5, "Станция А", 0, 1200000))));
       },
       [] {
         mnuViewBlockNext_Click();
         ASSERT_EQ(SolidBlockCurrent, 2);
       }},
      {"a configuration restore", [](RecordFields& t) { t.SaveFftConfiguration(); },
       [this] {
         RestoreFftConfiguration();
         ASSERT_EQ(BlockSizeFFTa, 1048576);
         frmConfig::Unload();
       }},
  };
  for (const EditCase& e : edits) {
    for (const WindowCase& w : Windows()) {
      for (const bool ok : {true, false}) {
        SCOPED_TRACE(std::string(w.name) + ", " + e.name + (ok ? ", OK" : ", Отмена"));
        UnloadAll();
        ASSERT_TRUE(Open(r));
        ASSERT_EQ(ChannelKu(3), 7.5f);
        e.prepare(*this);
        ConvertSignalToDouble();
        w.show();
        dialogs::Script::Clear();
        dialogs::Script::ClearShown();
        e.run();
        if (HasFatalFailure()) return;
        FlushDeletes();
        const std::string labels = Labels();
        ASSERT_TRUE(w.loaded());
        if (ok && SetupParametersLoaded) {
          EXPECT_EQ(frmSetupParameters::Instance()->txtFreqDesc->text(), QString::number(FreqDesc));
        }
        if (ok && SetupChannelsLoaded) {
          for (int n = 1; n <= 32; ++n) {
            EXPECT_EQ(frmSetupChannels::Instance()->chkChannel(n)->isChecked(), ChannelOn(n) == 1) << n;
            EXPECT_EQ(frmSetupChannels::Instance()->cmbChannel(n)->currentIndex(), ChannelType(n)) << n;
          }
        }
        dialogs::Script::ClearShown();
        (ok ? w.ok : w.cancel)();
        FlushDeletes();
        EXPECT_EQ(Labels(), labels);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(w.loaded());
      }
    }
  }
}

// The rate typed into "Параметры" and not applied, then a cut that changes
// the record's rate too: OK asks which one to keep. Enter keeps the typed
// rate, "Да" the record's, "Отмена" stores nothing and leaves the window.
TEST_F(RecordFields, ATypedFieldTheRecordAlsoChangedAsksBeforeItIsStored) {
  const struct {
    const char* name;
    int answer;  // 0: Enter
    int rate;
    bool closed;
  } cases[] = {{"Enter", 0, 1200, true}, {"Да", vbYes, 1333, true}, {"Отмена", vbCancel, 1333, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    ASSERT_TRUE(Open(r));
    frmSetupParameters::Show()->txtFreqDesc->setText(QStringLiteral("1200"));
    SelectBegin = 1001;
    SelectEnd = 2024;
    dialogs::Script::Clear();
    dialogs::Script::Push(vbYes);
    mnuSignalDelete_Click();
    ASSERT_EQ(FreqDesc, 1333);
    FlushDeletes();
    EXPECT_EQ(frmSetupParameters::Instance()->txtFreqDesc->text(), QStringLiteral("1200"));
    dialogs::Script::ClearShown();
    if (c.answer) dialogs::Script::Push(c.answer);
    frmSetupParameters::Instance()->cmdOK_Click();
    FlushDeletes();
    EXPECT_EQ(BoxesSaying(QStringLiteral("Взять значения записи")), 1);
    EXPECT_EQ(FreqDesc, c.rate);
    EXPECT_EQ(SetupParametersLoaded, !c.closed);
  }
}

// "Настройка каналов" writes a colour set at once, then a parameter channel
// made elsewhere loads the window anew: Cancel takes back the colours the
// window wrote and nothing else (the parameter channel keeps its Ku).
TEST_F(RecordFields, CancelTakesBackOnlyWhatTheWindowWrote) {
  ASSERT_TRUE(Open(r));
  std::vector<std::int32_t> colours;
  for (int n = 1; n <= 32; ++n) colours.push_back(ChannelColor(n));
  frmSetupChannels* w = frmSetupChannels::Show();
  w->ImageCombo1->setCurrentIndex(2);
  w->ImageCombo1_Click();
  ASSERT_NE(ChannelColor(1), colours[0]);
  ActiveMarksOn4();
  dialogs::Script::PushText(QStringLiteral("3"));
  mnuSignalParameters_Click();
  ASSERT_EQ(ChannelKu(3), 1.25f);
  FlushDeletes();
  frmSetupChannels::Instance()->cmdCancel_Click();
  FlushDeletes();
  for (int n = 1; n <= 32; ++n) EXPECT_EQ(ChannelColor(n), colours[static_cast<std::size_t>(n - 1)]) << n;
  EXPECT_EQ(ChannelOn(3), 1);
  EXPECT_EQ(ChannelKu(3), 1.25f);
}

// The channel import's source was accepted for the record before a cut:
// the import asks again, and "Нет" imports nothing.
TEST_F(RecordFields, AChannelImportChecksItsSourceAgainAfterTheRecordChanged) {
  const QString source = Write("s.klv", Record(1000, 24, {1, 3}, 7.5, "Станция А"));
  ASSERT_TRUE(Open(r));
  dialogs::Script::PushText(source);
  frmImport* w = frmImport::Show();
  w->Form_Load();
  ASSERT_TRUE(w->HasSource());
  SelectBegin = 1001;
  SelectEnd = 2024;
  dialogs::Script::Push(vbYes);
  mnuSignalDelete_Click();
  ASSERT_EQ(FreqDesc, 1333);
  ASSERT_TRUE(frmImport::Instance()->HasSource());
  w = frmImport::Instance();
  w->lstSource->setCurrentRow(1);       // source channel 3
  w->lstDestination->setCurrentRow(2);  // into channel 3, off
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  w->cmdOK_Click();
  EXPECT_EQ(BoxesSaying(QStringLiteral("изменилась после выбора источника")), 1);
  EXPECT_EQ(ChannelOn(3), 0);
}

// A window loaded before a measurement stores nothing while it runs: each
// change made during the run and OK (or "Открыть" of a named
// configuration) is refused with a message, and the measurement ends with
// the labels it started with.
TEST_F(RecordFields, NoWindowStoresARecordFieldDuringAMeasurement) {
  struct Case {
    const char* name;
    std::function<void(RecordFields&)> show;  // before F9
    std::function<void(RecordFields&)> edit;  // during the run: a change and OK
    std::function<void()> after = {};         // after the stop
  };
  const std::vector<Case> cases = {
      {"Параметры", [](RecordFields&) { frmSetupParameters::Show(); },
       [](RecordFields&) {
         frmSetupParameters::Instance()->txtFreqDesc->setText(QStringLiteral("1333"));
         frmSetupParameters::Instance()->cmdOK_Click();
       }},
      {"Настройка каналов", [](RecordFields&) { frmSetupChannels::Show(); },
       [](RecordFields&) {
         frmSetupChannels::Instance()->chkChannel(4)->setChecked(false);
         frmSetupChannels::Instance()->cmdOK_Click();
       }},
      {"Настройка каналов, набор цветов", [](RecordFields&) { frmSetupChannels::Show(); },
       [](RecordFields&) {
         const std::int32_t colour = ChannelColor(1);
         frmSetupChannels::Instance()->ImageCombo1->setCurrentIndex(2);
         frmSetupChannels::Instance()->ImageCombo1_Click();
         EXPECT_EQ(ChannelColor(1), colour);
       }},
      {"Настройка каналов, сброс", [](RecordFields&) { frmSetupChannels::Show(); },
       [](RecordFields&) {
         const std::int32_t colour = ChannelColor(1);
         frmSetupChannels::Instance()->cmdReset_Click();
         EXPECT_EQ(ChannelColor(1), colour);
         EXPECT_TRUE(frmSetupChannels::Instance()->chkChannel(1)->isChecked());
       }},
      {"Настройка каналов, калибровка", [](RecordFields&) { frmSetupChannels::Show(); },
       [](RecordFields&) {
         ChannelType(1) = 0;  // a runout channel
         frmSetupChannels::Instance()->cmdSetKu_Click(1);
         EXPECT_EQ(BoxesSaying(QStringLiteral("значения окна не применены")), 1);  // before any gap is asked
         EXPECT_EQ(ChannelKu(1), 7.5f);
         ChannelType(1) = 5;
       }},
      // OK refused, then the close box: it stores nothing and takes
      // nothing back.
      {"Настройка каналов, ОК и крестик", [](RecordFields&) { frmSetupChannels::Show(); },
       [](RecordFields&) {
         frmSetupChannels* w = frmSetupChannels::Instance();
         w->chkChannel(4)->setChecked(false);
         w->cmdOK_Click();
         EXPECT_TRUE(SetupChannelsLoaded);
         w->close();
         FlushDeletes();
         EXPECT_FALSE(SetupChannelsLoaded);
       }},
      // Enter in a field: the default button, OK.
      {"Описание режима, Enter", [](RecordFields&) { frmSetupObject::Show(); },
       [](RecordFields&) {
         frmSetupObject* w = frmSetupObject::Instance();
         w->cmbStation->setEditText(QStringLiteral("Новая станция"));
         QTest::keyClick(w->cmbStation->lineEdit(), Qt::Key_Return);
         EXPECT_TRUE(SetupObjectLoaded);
       }},
      {"Описание режима", [](RecordFields&) { frmSetupObject::Show(); },
       [](RecordFields&) {
         frmSetupObject::Instance()->cmbStation->setEditText(QStringLiteral("Новая станция"));
         frmSetupObject::Instance()->cmdOK_Click();
       }},
      {"Конфигурации", [](RecordFields& t) { t.SaveFftConfiguration(); },
       [](RecordFields& t) { t.RestoreFftConfiguration(); }},
      {"Импорт",
       [](RecordFields& t) {
         dialogs::Script::PushText(t.Write("s.klv", Record(1000, 24, {1, 3}, 7.5, "Станция А")));
         frmImport::Show()->Form_Load();
         ASSERT_TRUE(frmImport::Instance()->HasSource());
       },
       [](RecordFields&) {
         frmImport* w = frmImport::Instance();
         w->lstSource->setCurrentRow(1);       // source channel 3
         w->lstDestination->setCurrentRow(4);  // into channel 5, off
         w->cmdOK_Click();
         EXPECT_EQ(ChannelOn(5), 0);
       }},
      {"Проверочные частоты", [](RecordFields&) { frmSetupProbe::Show(); },
       [](RecordFields&) {
         frmSetupProbe* w = frmSetupProbe::Instance();
         w->optType[1]->click();
         const float stored = ChannelProbeFreq(1, 1);
         w->Grid().SetText(2, 1, QStringLiteral("40"));
         w->cmdOK_Click();
         EXPECT_EQ(ChannelProbeFreq(1, 1), stored);
         EXPECT_TRUE(SetupProbeLoaded);
       },
       [] {  // the stop loads the grid anew: the cell typed stays
         ASSERT_TRUE(SetupProbeLoaded);
         EXPECT_EQ(frmSetupProbe::Instance()->Grid().Text(2, 1), QStringLiteral("40"));
       }},
      // A marker added is taken (AMarkerAddedDuringAMeasurementJoinsTheRecordAtTheStop);
      // one of the record's is not removed.
      // (The file's markers stay the file's: a marker of the empty record is
      // the measurement's.)
      {"Маркеры, удаление",
       [](RecordFields&) {
         ClearRecordInMemory();
         frmViewMarker::Show()->cmdAdd_Click();
         ASSERT_GE(MarkerN, 1);
       },
       [](RecordFields&) {
         const std::int32_t markers = MarkerN;
         const double first = MarkerDate(1);
         frmViewMarker::Instance()->SetCurrentCell(1, frmViewMarker::ColText);
         dialogs::Script::Push(vbOK);
         frmViewMarker::Instance()->cmdDelete_Click();
         EXPECT_EQ(MarkerN, markers);
         EXPECT_EQ(MarkerDate(1), first);
       }},
      {"Спектроанализатор, блок анализа", [](RecordFields&) { ShowSetupSpectrumAnalyser(); },
       [](RecordFields&) {
         QComboBox* list = frmSetupSpectrumAnalyser::Instance()->cmbBlockSizeFFTa;
         list->setCurrentIndex(list->findText(QStringLiteral("2048")));  // the record's: 1,024
         frmSetupSpectrumAnalyser::Instance()->cmdOK_Click();
         EXPECT_TRUE(SetupSpectrumAnalyserLoaded);
       },
       [] {  // the stop loads the window anew: the block chosen stays
         ASSERT_TRUE(SetupSpectrumAnalyserLoaded);
         EXPECT_EQ(frmSetupSpectrumAnalyser::Instance()->cmbBlockSizeFFTa->currentText(),
                   QStringLiteral("2048"));
       }},
      // The window choice is no field of the record: it is kept, and no
      // streamed sample is multiplied by it (a message says so).
      {"Спектроанализатор, окно сглаживания", [](RecordFields&) { ShowSetupSpectrumAnalyser(); },
       [](RecordFields&) {
         frmSetupSpectrumAnalyser::Instance()->cmbSmoothingWindow->setCurrentIndex(1);  // Hanning
         frmSetupSpectrumAnalyser::Instance()->cmdOK_Click();
         EXPECT_FALSE(SetupSpectrumAnalyserLoaded);
       },
       [] {
         // The counter's codes: channel 1 steps by the 4 channels a frame.
         const std::int32_t frames = SignalDataNRecorded;
         ASSERT_GT(frames, 1000);
         for (std::int32_t f = 2; f <= frames; ++f)
           ASSERT_EQ(static_cast<std::uint16_t>(SignalData(1, f) - SignalData(1, f - 1)), 4) << f;
         EXPECT_EQ(SmoothingWindowInSamples, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    ASSERT_TRUE(Open(r));
    SetChannels(4);
    c.show(*this);
    DataSave = true;
    SimModule sim(kCounter);
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    // The fields stay while the module streams: the windows are not loaded
    // again at every tick.
    const std::uint64_t revision = RecordRevision();
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 2048; }));
    EXPECT_EQ(RecordRevision(), revision);
    FlushDeletes();
    const std::string labels = Labels();
    dialogs::Script::ClearShown();
    c.edit(*this);
    EXPECT_EQ(BoxesSaying(QStringLiteral("Идет измерение")), 1);
    EXPECT_EQ(Labels(), labels);
    EndAndStop();
    ASSERT_EQ(RecordingActive, 0);
    EXPECT_EQ(ChannelOn(4), 1);
    EXPECT_EQ(FreqDesc, 1000);
    if (c.after) c.after();
  }
}

// A marker added while a measurement runs is taken: the window shows it at
// once (the refreshes of the run keep it), it cannot be removed meanwhile,
// and at the stop it joins the record's marker table with the moment of
// its click: the registry has it, and so has the file of the record (a
// measurement in memory saved after the stop, a recording to a file as it
// lies on disk).
TEST_F(RecordFields, AMarkerAddedDuringAMeasurementJoinsTheRecordAtTheStop) {
  const int length = fx::Length(20);
  for (const std::int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    UnloadAll();
    ASSERT_TRUE(Open(r));
    SetChannels(4);
    ModeRec = mode;
    SetSetup(RecordingSetup::FromGlobals());  // the set-up applied: the record's rates, this kind
    frmViewMarker* w = frmViewMarker::Show();
    ASSERT_GT(MarkerN, 0);  // the file's markers, which stay the file's
    const std::int32_t n = 0;  // the measurement's record starts with none
    DataSave = true;
    SimModule sim(kCounter);
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_EQ(MarkerN, n);
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    dialogs::Script::ClearShown();
    const QDateTime click(QDate(2031, 3, 4), QTime(5, 6, 7));
    {
      ScopedClock clock([&] { return click; });
      w->cmdAdd_Click();
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(MarkerN, n);
    w->SetDataFlexGrid();  // as every refresh of the run does
    EXPECT_EQ(w->CellText(n + 1, frmViewMarker::ColTime), GeneralDateText(DayCountOf(click)));
    EXPECT_EQ(w->CellText(n + 1, frmViewMarker::ColText), QStringLiteral("Маркер №%1").arg(n + 1));
    w->SetCurrentCell(n + 1, frmViewMarker::ColText);
    w->cmdDelete_Click();
    EXPECT_EQ(BoxesSaying(QStringLiteral("Идет измерение")), 1);
    EndAndStop();
    ASSERT_EQ(RecordingActive, 0);
    ASSERT_EQ(MarkerN, n + 1);
    EXPECT_EQ(MarkerDate(n + 1), DayCountOf(click));
    EXPECT_EQ(MarkerRemark(n + 1).Trimmed(), QStringLiteral("Маркер №%1").arg(n + 1));
    EXPECT_EQ(MarkerColor(n + 1), 255);
    EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerN")), QString::number(n + 1));
    EXPECT_EQ(w->CellText(n + 1, frmViewMarker::ColTime), GeneralDateText(DayCountOf(click)));

    QString path = PathFileData;
    if (mode == 1) {
      path = dir.filePath(QStringLiteral("measured.klv"));
      PathFileData = path;
      ASSERT_TRUE(SaveDataFile());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.read(length);
    ASSERT_EQ(bytes.size(), length);
    auto at = [&](int offset, int size) {
      std::uint64_t v = 0;
      for (int b = size - 1; b >= 0; --b) v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + b]);
      return v;
    };
    EXPECT_EQ(at(fx::OffsetOf(20, "MarkerN"), 4), static_cast<std::uint64_t>(n + 1));
    const std::uint64_t date = at(fx::OffsetOf(20, "MarkerDate") + 8 * n, 8);
    double stored = 0;
    std::memcpy(&stored, &date, 8);
    EXPECT_EQ(stored, DayCountOf(click));
    EXPECT_EQ(at(fx::OffsetOf(20, "MarkerColor") + 4 * n, 4), 255u);
  }
}

// A start the module refuses after a marker was added during it (as a
// click while the start waits for the module would): the marker joins the
// table all the same, with the moment of its click.
TEST_F(RecordFields, AMarkerAddedDuringAStartTheModuleRefusesIsKept) {
  ASSERT_TRUE(Open(r));
  SetChannels(4);
  FreqDescR = 60000;  // 240 kHz in all: more than a revision "A" module takes
  SetSetup(RecordingSetup::FromGlobals());
  frmViewMarker* w = frmViewMarker::Show();
  const std::int32_t n = MarkerN;
  SimModule sim("Revision=A\n");
  const QDateTime click(QDate(2031, 3, 4), QTime(5, 6, 7));
  SetExportCallObserver([&](const char* name) {
    if (std::string(name) != "StartPotok") return;
    ScopedClock clock([&] { return click; });
    w->cmdAdd_Click();
    EXPECT_EQ(MarkerN, 0);  // the starting measurement's own: none yet
  });
  Trigger(mnuFileRecord);
  SetExportCallObserver({});
  ASSERT_FALSE(Checked(mnuFileRecord));
  ASSERT_EQ(MarkerN, n + 1);
  EXPECT_EQ(MarkerDate(n + 1), DayCountOf(click));
  EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerN")), QString::number(n + 1));
  EXPECT_EQ(BoxesSaying(QStringLiteral("Идет измерение")), 0);
}

// The commands that edit the record in place, run while a measurement
// streams into it: each is refused with a message, and the measurement ends
// with the labels it started with.
TEST_F(RecordFields, NoCommandEditsTheRecordDuringAMeasurement) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // before F9
    std::function<void()> run;      // during the run
  };
  const auto none = [] {};
  const std::vector<Case> cases = {
      {"Вырезать", none,
       [] {
         SelectBegin = 1001;
         SelectEnd = 2024;
         dialogs::Script::Push(vbYes);
         mnuSignalDelete_Click();
       }},
      {"Обнулить", none,
       [] {
         SelectBegin = 101;
         SelectEnd = 200;
         mnuSignalZero_Click();
       }},
      {"Вырезка эффективного сигнала", none, [] { mnuSetupReAccount_Click(); }},
      {"Сглаживание", none,
       [] {
         dialogs::Script::Push(vbYes);
         mnuSetupMedium_Click();
       }},
      {"S", [] { ChannelType(1) = 15; }, [] { ConvertVibroSignal(QStringLiteral("S")); }},
      {"Построение параметров", [] { ActiveMarksOn4(); },
       [] {
         ActiveChannel = 4;
         dialogs::Script::PushText(QStringLiteral("3"));
         mnuSignalParameters_Click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    ASSERT_TRUE(Open(r));
    SetChannels(4);
    c.prepare();
    SimModule sim(kCounter);
    Trigger(mnuFileRecord);
    ASSERT_TRUE(Checked(mnuFileRecord));
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 2048; }));
    const std::string labels = Labels();
    const std::int32_t frames = SignalDataN;
    dialogs::Script::ClearShown();
    c.run();
    EXPECT_EQ(BoxesSaying(QStringLiteral("Идет измерение")), 1);
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(SignalDataN, frames);
    EndAndStop();
    ASSERT_EQ(RecordingActive, 0);
    EXPECT_EQ(FreqDesc, 1000);
    EXPECT_EQ(ChannelOn(3), 1);
    EXPECT_EQ(ChannelKu(3), 7.5f);
    SelectBegin = SelectEnd = 0;
  }
}

// What the engineer typed into "Описание режима" and did not apply stays
// when the window is loaded anew (a measurement's stop, a block read, an
// open, an import), and OK then stores it. Where the record's own station
// changed too, OK asks first, and Enter keeps what was typed.
TEST_F(RecordFields, WhatWasTypedStaysAcrossEveryReload) {
  struct Route {
    const char* name;
    std::function<void(RecordFields&)> start;  // the record the window is shown over
    std::function<void(RecordFields&)> run;
    bool stationChanges;
  };
  using T = RecordFields;
  const std::vector<Route> routes = {
      {"a measurement's stop",
       [](T& t) {
         ASSERT_TRUE(T::Open(t.r));
         SetChannels(4);
         Trigger(mnuFileRecord);
         ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
       },
       [](T&) {
         EndAndStop();
         ASSERT_EQ(RecordingActive, 0);
       },
       false},
      {"a block read",
       [](T& t) {
         ASSERT_TRUE(T::Open(t.Write("long.klv", Record(3000, 24, {1, 2, 5}, 7.5, "Станция А", 0, 1200000))));
       },
       [](T&) {
         mnuViewBlockNext_Click();
         ASSERT_EQ(SolidBlockCurrent, 2);
       },
       false},
      {"File > Open", [](T& t) { ASSERT_TRUE(T::Open(t.r)); },
       [](T& t) {
         dialogs::Script::PushText(t.Write("b.klv", Record(2000, 24, {1, 3}, 7.5, "Станция Б")));
         mnuFileOpen_Click();
         ASSERT_EQ(Station, QStringLiteral("Станция Б"));
       },
       true},
      {"a WAVE import", [](T& t) { ASSERT_TRUE(T::Open(t.r)); },
       [](T& t) {
         dialogs::Script::PushText(t.Write("c.wav", Wave()));
         mnuFileOpen_Click();
         ASSERT_TRUE(PathFileData.endsWith(QStringLiteral("c.wav")));
       },
       false},
  };
  const QString station = QStringLiteral("Новая станция"), remark = QStringLiteral("Примечание 0");
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    UnloadAll();
    SimModule sim(kCounter);
    route.start(*this);
    if (HasFatalFailure()) return;
    frmSetupObject* w = frmSetupObject::Show();
    w->cmbStation->setEditText(station);
    qobject_cast<QLineEdit*>(w->txtData(0))->setText(remark);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    route.run(*this);
    if (HasFatalFailure()) return;
    FlushDeletes();
    ASSERT_TRUE(SetupObjectLoaded);
    w = frmSetupObject::Instance();
    EXPECT_EQ(w->cmbStation->currentText(), station);
    EXPECT_EQ(w->DataText(0), remark);
    dialogs::Script::ClearShown();
    w->cmdOK_Click();  // Enter on a question
    FlushDeletes();
    EXPECT_EQ(BoxesSaying(QStringLiteral("Взять значения записи")), route.stationChanges ? 1 : 0);
    EXPECT_EQ(Station, station);
    EXPECT_EQ(Remark(0), remark);
    EXPECT_FALSE(SetupObjectLoaded);
    EndAnyRun();
  }
}

}  // namespace

// ---- Reports ------------------------------------------------------------------------------------------

namespace {

using namespace reporttest;

class ReportWindows : public ReportTest {
 protected:
  void TearDown() override {
    frmSetupParameters::Unload();
    frmSetupChannels::Unload();
    frmSetupObject::Unload();
    frmSetupSpectrumAnalyser::Unload();
    frmViewMarker::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReportTest::TearDown();
  }
};

// Windows loaded before a folder protocol: OK pressed in each of them while
// the report has the second file in memory, a marker added, a signal edit
// and the stationary mode's start are refused with a message, and that
// file's labels and samples stay as the file has them.
TEST_F(ReportWindows, NoWindowStoresARecordFieldDuringAReport) {
  for (const char* name : {"a.klv", "b.klv"}) Write(QString::fromLatin1(name), FourChannels());
  ClearanceBegin = 100;  // settings that "Параметры" checks
  ClearanceEnd = 2000;
  ScanTime = 10;
  PathFileData = Path(QStringLiteral("a.klv"));
  ASSERT_TRUE(OpenFile());
  frmSetupParameters::Show();
  frmSetupChannels::Show();
  frmSetupObject::Show();
  ShowSetupSpectrumAnalyser();
  frmViewMarker::Show();
  SimModule sim(acqfixture::kCounter);
  bool stationaryRan = true, samplesKept = false;
  std::int32_t markers = -1;
  std::string before, after;
  int refused = 0;
  host.onOpen = [&] {
    if (host.opened != 2) return;
    before = Labels();
    const std::size_t shown = dialogs::Script::ShownDialogs().size();
    frmSetupParameters::Instance()->txtFreqDesc->setText(QStringLiteral("1333"));
    frmSetupParameters::Instance()->cmdOK_Click();
    frmSetupChannels::Instance()->chkChannel(5)->setChecked(false);
    frmSetupChannels::Instance()->cmdOK_Click();
    frmSetupObject::Instance()->cmbStation->setEditText(QStringLiteral("Новая станция"));
    frmSetupObject::Instance()->cmdOK_Click();
    QComboBox* list = frmSetupSpectrumAnalyser::Instance()->cmbBlockSizeFFTa;
    list->setCurrentIndex(list->findText(QStringLiteral("1024")));
    frmSetupSpectrumAnalyser::Instance()->cmdOK_Click();
    markers = MarkerN;
    frmViewMarker::Instance()->cmdAdd_Click();
    markers = MarkerN - markers;
    // An edit of the report's samples (its menu is disabled; a key or a
    // view that kept it enabled would reach the command).
    const std::uint64_t samples = SignalData.Revision();
    SelectBegin = 1001;
    SelectEnd = 2024;
    mnuSignalZero_Click();
    SelectBegin = SelectEnd = 0;
    samplesKept = SignalData.Revision() == samples;
    // The stationary mode's window, stopped beside the main window.
    frmServiceStationaryMode* stationary = frmServiceStationaryMode::Show();
    stationary->cmdStartStop_Click();
    stationaryRan = stationary->Running();
    if (stationaryRan) stationary->cmdStartStop_Click();
    frmServiceStationaryMode::Unload();
    after = Labels();
    refused = BoxesSayingSince(shown, QStringLiteral("Идет формирование отчета"));
  };
  RunFolderProtocol();
  host.onOpen = {};
  ASSERT_GE(host.opened, 2);
  EXPECT_EQ(refused, 7);
  EXPECT_EQ(markers, 0);
  EXPECT_FALSE(stationaryRan);
  EXPECT_TRUE(samplesKept);
  EXPECT_EQ(after, before);
  EXPECT_NE(before.find("rate 1000/1000"), std::string::npos) << before;
}

// The report wizard holds the record's fields from its first step on: OK
// in a window loaded before it is refused there as well.
TEST_F(ReportWindows, TheWizardHoldsTheRecordFieldsFromItsFirstStep) {
  Write(QStringLiteral("a.klv"), FourChannels());
  ClearanceBegin = 100;
  ClearanceEnd = 2000;
  ScanTime = 10;
  PathFileData = Path(QStringLiteral("a.klv"));
  ASSERT_TRUE(OpenFile());
  frmSetupParameters::Show();
  std::string before, after;
  int refused = -1;
  dialogs::Script::PushModal([&](QDialog* d) {
    before = Labels();
    const std::size_t shown = dialogs::Script::ShownDialogs().size();
    frmSetupParameters::Instance()->txtFreqDesc->setText(QStringLiteral("1333"));
    frmSetupParameters::Instance()->cmdOK_Click();
    after = Labels();
    refused = BoxesSayingSince(shown, QStringLiteral("Идет формирование отчета"));
    d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
  });
  mnuReportMaster_Click();
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(FreqDesc, 1000);
}

}  // namespace
