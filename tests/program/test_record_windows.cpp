// The windows that show fields of the record in memory, and the questions
// before work is given up.
//
// A window whose fields came from one record never writes them into another:
// whatever puts another record in memory (File > Open, a recent file, the
// file list, an import, a measurement, a block read) loads the open windows
// anew, and their OK leaves the new record's labels as they are. Switching
// channels over a measurement that no file holds asks first and clears; a
// cleared record counts as saved; every question that gives work up keeps
// it on Enter.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <sstream>
#include <string>

#include "acquisition/acq_fixture.h"
#include "core/DroppedFiles.h"
#include "program/record_files.h"
#include "acquisition/frmSetupChannels.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupRec.h"
#include "datafiles/frmImport.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "datafiles/modSolidBlock.h"
#include "core/modConfig.h"
#include "signalview/modSignalEditCommands.h"
#include "mainwindow/frmEditDateTime.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupProbe.h"
#include "settings/frmSetupSpectrumAnalyser.h"

using namespace acqfixture;
using namespace recordfiles;

namespace {

class RecordWindows : public RecordWindowTest {
 public:
  void SetUp() override {
    AcquisitionTest::SetUp();
    InitDirOpen = dir.path();
    ReminderConvertFile = false;
    ClearanceBegin = 100;  // settings that "Параметры" checks
    ClearanceEnd = 2000;
    ScanTime = 10;
    a = Write("a.klv", Record(11000, 48, {1, 2, 5}, 30.5, "Станция А"));
    b = Write("b.klv", Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
  }
  // The recording setup sees a disk of 500 GiB with 5 GiB free.
  static void UsePlentyOfDiskSpace() {
    frmSetupRec::SetDiskSpaceProvider([](const QString&) {
      return frmSetupRec::DiskSpace{1073741824.0 * 500, 1073741824.0 * 5};
    });
  }

  QString a, b;
};

struct WindowCase {
  const char* name;
  std::function<void()> show;
  std::function<bool()> loaded;
  std::function<void()> ok;
  bool okMarksUnsaved;  // its OK counts the record as changed (DataSave False)
};

struct RouteCase {
  const char* name;
  std::function<void(RecordWindows&)> start;  // the record the window is shown over
  std::function<void(RecordWindows&)> run;    // puts another record in memory
};

TEST_F(RecordWindows, AWindowLoadedFromOneRecordNeverWritesItsFieldsIntoAnother) {
  const std::vector<WindowCase> windows = {
      {"Параметры", [] { frmSetupParameters::Show(); }, [] { return SetupParametersLoaded; },
       [] { frmSetupParameters::Instance()->cmdOK_Click(); }, false},
      {"Настройка каналов", [] { frmSetupChannels::Show(); }, [] { return SetupChannelsLoaded; },
       [] { frmSetupChannels::Instance()->cmdOK_Click(); }, true},
      {"Описание режима", [] { frmSetupObject::Show(); }, [] { return SetupObjectLoaded; },
       [] { frmSetupObject::Instance()->cmdOK_Click(); }, true},
      {"Проверочные частоты", [] { ShowSetupProbe(); }, [] { return SetupProbeLoaded; },
       [] { frmSetupProbe::Instance()->cmdOK_Click(); }, true},
      {"Спектроанализатор", [] { ShowSetupSpectrumAnalyser(); }, [] { return SetupSpectrumAnalyserLoaded; },
       [] { frmSetupSpectrumAnalyser::Instance()->cmdOK_Click(); }, false},
  };
  using T = RecordWindows;
  auto openA = [](T& t) { ASSERT_TRUE(T::Open(t.a)); };
  const std::vector<RouteCase> routes = {
      {"File > Open", openA,
       [](T& t) {
         dialogs::Script::PushText(t.b);
         mnuFileOpen_Click();
         ASSERT_EQ(RecordFilePath, t.b);
       }},
      {"a recent file",
       [](T& t) {
         ASSERT_TRUE(T::Open(t.b));
         ASSERT_TRUE(T::Open(t.a));  // the recent list: a, b
       },
       [](T& t) {
         mnuFileRecentFile_Click(2);
         ASSERT_EQ(RecordFilePath, t.b);
       }},
      {"the file list", openA,
       [](T& t) {
         frmViewFiles* w = frmViewFiles::Show();
         const QList<QListWidgetItem*> items = w->File1->findItems(QStringLiteral("b.klv"), Qt::MatchExactly);
         ASSERT_EQ(items.size(), 1);
         w->File1->setCurrentItem(items.front());
         w->File1_DblClick();
         ASSERT_EQ(RecordFilePath, t.b);
       }},
      {"an import of a WAVE file", openA,
       [](T& t) {
         dialogs::Script::PushText(t.Write("c.wav", Wave()));
         mnuFileOpen_Click();
         ASSERT_TRUE(PathFileData.endsWith(QStringLiteral("c.wav")));
       }},
      {"a channel import", openA,
       [](T& t) {
         dialogs::Script::PushText(t.b);
         dialogs::Script::Push(vbYes);  // the source's settings differ: go on
         frmImport* w = frmImport::Show();
         w->Form_Load();
         ASSERT_TRUE(w->HasSource());
         w->lstSource->setCurrentRow(1);       // source channel 3
         w->lstDestination->setCurrentRow(2);  // into channel 3, off
         w->cmdOK_Click();
         ASSERT_EQ(ChannelOn(3), 1);
         ASSERT_FLOAT_EQ(ChannelKu(3), 7.5f);
       }},
      {"a measurement", openA,
       [](T&) {
         SimModule sim(kCounter);
         Trigger(mnuFileRecord);
         ASSERT_TRUE(Checked(mnuFileRecord));
         ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
         EndAndStop();
         ASSERT_EQ(RecordingActive, 0);
       }},
      {"a block read",
       [](T& t) {
         // Blocks of 1,048,576 frames.
         ASSERT_TRUE(T::Open(t.Write("long.klv", Record(3000, 24, {1, 2, 5}, 4.5, "Станция В", 0, 1200000))));
         ASSERT_EQ(SolidBlockCount, 2);
       },
       [](T&) {
         mnuViewBlockNext_Click();
         ASSERT_EQ(SolidBlockCurrent, 2);
       }},
  };

  for (const RouteCase& r : routes) {
    for (const WindowCase& w : windows) {
      SCOPED_TRACE(std::string(w.name) + " over " + r.name);
      UnloadAll();
      DataSave = true;
      r.start(*this);
      if (HasFatalFailure()) return;
      w.show();
      ASSERT_TRUE(w.loaded());
      dialogs::Script::Clear();
      dialogs::Script::ClearShown();
      r.run(*this);
      if (HasFatalFailure()) return;
      FlushDeletes();
      const std::string labels = Labels();
      const bool saved = DataSave;

      // Loaded anew from the record now in memory; OK without a touch.
      ASSERT_TRUE(w.loaded());
      dialogs::Script::ClearShown();
      w.ok();
      FlushDeletes();
      EXPECT_EQ(Labels(), labels);
      EXPECT_EQ(DataSave, saved && !w.okMarksUnsaved);
      EXPECT_EQ(BoxesSaying(QStringLiteral("прежней записи")), 0);
      EXPECT_FALSE(w.loaded());  // OK went through
    }
  }
}

// A window that did not follow (one left open by whatever means) stores
// nothing into a record other than its own: it says so instead.
TEST_F(RecordWindows, FieldsOfTheRecordBeforeAreRefused) {
  ASSERT_TRUE(Open(a));
  const double when = RecordDateTime;
  frmEditDateTime* d = frmEditDateTime::Load();
  d->fsbHour->setValue(3);
  ASSERT_TRUE(Open(b));
  const double other = RecordDateTime;
  ASSERT_NE(other, when);
  DataSave = true;
  dialogs::Script::ClearShown();
  d->cmdOK_Click();
  EXPECT_EQ(RecordDateTime, other);
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(BoxesSaying(QStringLiteral("прежней записи")), 1);
  frmEditDateTime::Unload();
  FlushDeletes();

  // The same window over its own record stores.
  d = frmEditDateTime::Load();
  d->fsbHour->setValue(3);
  d->cmdOK_Click();
  EXPECT_NE(RecordDateTime, other);
  EXPECT_FALSE(DataSave);
}

// A measurement of channels 1-4 that no file holds: unticking channels 3 and
// 4 asks first; No stores nothing, Yes clears the record. Over a record that
// a file holds the switches are stored as before, without a question.
TEST_F(RecordWindows, ChannelsSwitchedOverAnUnsavedMeasurementAskAndClear) {
  const QString question = QStringLiteral("Запись будет очищена");
  struct Case {
    const char* name;
    bool measured;  // else the record of file a
    int answer;     // 0: unanswered (Enter)
    bool asked;
    bool stored;
  } cases[] = {
      {"measurement, No", true, vbNo, true, false},
      {"measurement, Enter", true, 0, true, false},
      {"measurement, Yes", true, vbYes, true, true},
      {"the record of a file", false, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    if (c.measured) {
      ASSERT_TRUE(Open(a));  // a record of a file before, then the measurement
      SetChannels(4);
      DataSave = true;
      SimModule sim(kCounter);
      Trigger(mnuFileRecord);
      ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
      EndAndStop();
      ASSERT_EQ(RecordingActive, 0);
      ASSERT_FALSE(DataSave);
      ASSERT_TRUE(RecordFilePath.isEmpty());
    } else {
      ASSERT_TRUE(Open(a));
      ASSERT_TRUE(DataSave);
    }
    const int off = c.measured ? 4 : 5;  // the last channel on
    const std::int16_t code = SignalData(off, 100);
    frmSetupChannels* w = frmSetupChannels::Show();
    w->chkChannel(off)->setChecked(false);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    if (c.answer) dialogs::Script::Push(c.answer);
    w->cmdOK_Click();
    FlushDeletes();
    EXPECT_EQ(BoxesSaying(question), c.asked ? 1 : 0);
    EXPECT_EQ(ChannelOn(off), c.stored ? 0 : 1);
    if (c.measured && c.stored) {
      // A cleared record of the channels now on: nothing of it is work.
      EXPECT_EQ(SignalData(1, 100), 0);
      EXPECT_TRUE(DataSave);
    } else {
      EXPECT_EQ(SignalData(off, 100), code);
      EXPECT_FALSE(DataSave);  // the measurement's, or the record changed by OK
    }
    EXPECT_EQ(SetupChannelsLoaded, !c.stored);
  }
}

// A record that "Настройка измерений" cleared holds no work: F9 after its
// Apply asks nothing, whatever came before (a fresh start, a measurement
// saved to its file).
TEST_F(RecordWindows, AClearedRecordCountsAsSaved) {
  const QString unsaved = QStringLiteral("Данные не сохранены");
  UsePlentyOfDiskSpace();
  struct Case {
    const char* name;
    std::function<void(RecordWindows&)> before;
  } cases[] = {
      {"a fresh start", [](RecordWindows&) { InitTables(); }},
      {"a saved measurement",
       [](RecordWindows& t) {
         SimModule sim(kCounter);
         Trigger(mnuFileRecord);
         ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
         EndAndStop();
         ASSERT_FALSE(DataSave);
         dialogs::Script::PushText(t.Path("saved.klv"));
         mnuFileSave_Click();
         ASSERT_TRUE(DataSave);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    ModeRec = 1;
    DataSave = true;
    c.before(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DataSave);
    acqfixture::SetSetupCycle(0, 0, 5);  // a cycle the setup takes
    SignalData(1, 10) = 123;
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    frmSetupRec* d = frmSetupRec::Show();
    QCoreApplication::processEvents();
    d->cmdApply->click();
    ASSERT_EQ(SignalData(1, 10), 0);  // applied: the record cleared
    EXPECT_TRUE(DataSave);
    {
      SimModule sim(kCounter);
      Trigger(mnuFileRecord);
      EXPECT_TRUE(Checked(mnuFileRecord));
      EndAnyRun();
    }
    EXPECT_EQ(BoxesSaying(unsaved), 0);
  }
  frmSetupRec::SetDiskSpaceProvider({});
}

// A window that relabels a record that no file holds and nothing was
// measured into (the empty record of the start, a cleared one), or passes
// its samples through a smoothing window or the filters, leaves it saved:
// the recording setup's Apply after it asks nothing. Over a file's record
// the window's OK marks the record changed, and the setup asks.
TEST_F(RecordWindows, AWindowLeavesARecordOfNoFileSaved) {
  const QString unsaved = QStringLiteral("Данные не сохранены");
  UsePlentyOfDiskSpace();
  struct Window {
    const char* name;
    std::function<void()> editAndOK;
    std::function<bool()> loaded;
  } windows[] = {
      {"Настройка каналов",
       [] {
         frmSetupChannels* w = frmSetupChannels::Show();
         w->chkChannel(2)->setChecked(!w->chkChannel(2)->isChecked());
         w->chkChannel(1)->setChecked(true);
         w->cmdOK_Click();
       },
       [] { return SetupChannelsLoaded; }},
      {"Описание режима",
       [] {
         frmSetupObject* w = frmSetupObject::Show();
         w->cmbStation->setEditText(QStringLiteral("Новая станция"));
         w->cmdOK_Click();
       },
       [] { return SetupObjectLoaded; }},
      {"Параметры",
       [] {
         frmSetupParameters* w = frmSetupParameters::Show();
         w->txtPolus->setText(QString::number(Polus + 2));
         w->cmdOK_Click();
       },
       [] { return SetupParametersLoaded; }},
      {"Дата и время записи",
       [] {
         frmEditDateTime* w = frmEditDateTime::Load();
         w->fsbHour->setValue((w->fsbHour->value() + 1) % 24);
         w->cmdOK_Click();
       },
       [] { return frmEditDateTime::Instance() != nullptr; }},
      {"Настройка спектроанализатора",
       [] {
         frmSetupSpectrumAnalyser* w = frmSetupSpectrumAnalyser::Show();
         w->cmbSmoothingWindow->setCurrentIndex(1);
         w->cmdOK_Click();
       },
       [] { return SetupSpectrumAnalyserLoaded; }},
      {"Фильтр",
       [] {
         frmSetupFilter* w = frmSetupFilter::Show();
         w->cmdOK_Click();
       },
       [] { return SetupFilterLoaded; }},
  };
  struct Record {
    const char* name;
    std::function<void(RecordWindows&)> make;
    bool kept;  // DataSave after the window's OK
  } records[] = {
      {"a first start",
       [](RecordWindows&) {
         DeleteSetting();  // an empty store
         InitTables();
         LoadConfigReg();
         ClearRecordInMemory();
       },
       true},
      {"a file's record cleared",
       [](RecordWindows& t) {
         ASSERT_TRUE(RecordWindows::Open(t.a));
         ClearRecordInMemory();
       },
       true},
      {"the record of a file", [](RecordWindows& t) { ASSERT_TRUE(RecordWindows::Open(t.a)); }, false},
  };
  for (const Window& w : windows)
    for (const Record& r : records) {
      SCOPED_TRACE(std::string(w.name) + " over " + r.name);
      UnloadAll();
      frmEditDateTime::Unload();
      FlushDeletes();
      ModeRec = 1;
      DataSave = true;
      ReminderFileSave = true;
      r.make(*this);
      if (HasFatalFailure()) return;
      acqfixture::SetSetupCycle(0, 0, 5);  // a cycle the setup takes
      ASSERT_TRUE(DataSave);
      dialogs::Script::Clear();
      dialogs::Script::ClearShown();
      dialogs::Script::Push(vbNo);  // keep the work, where asked
      w.editAndOK();
      FlushDeletes();
      ASSERT_FALSE(w.loaded()) << (Boxes().empty() ? std::string() : Boxes().back().toStdString());
      EXPECT_EQ(DataSave, r.kept);
      SignalData(1, 10) = 123;
      frmSetupRec* d = frmSetupRec::Show();
      QCoreApplication::processEvents();
      d->cmdApply->click();
      EXPECT_EQ(BoxesSaying(unsaved), r.kept ? 0 : 1);
      EXPECT_EQ(SignalData(1, 10), r.kept ? 0 : 123);  // applied (the record cleared), or kept on No
    }
  frmSetupRec::SetDiskSpaceProvider({});
}

// Every question whose Yes (or OK) gives work up answers No (or Cancel) on
// Enter: unanswered, the command keeps the record, the file, the samples.
TEST_F(RecordWindows, EnterKeepsTheWorkAQuestionWouldGiveUp) {
  const QString unsaved = QStringLiteral("Данные не сохранены, продолжить?");
  struct Case {
    const char* name;
    QString question;  // a part of the box's text
    std::function<void(RecordWindows&)> run;
    std::function<bool(RecordWindows&)> kept;
  };
  auto recordKept = [](RecordWindows& t) {
    return RecordFilePath == t.a && SignalData(1, 10) == fx::Code(1, 10);
  };
  const std::vector<Case> cases = {
      {"File > Open", unsaved,
       [](RecordWindows& t) {
         dialogs::Script::PushText(t.b);
         mnuFileOpen_Click();
       },
       recordKept},
      {"a recent file", unsaved, [](RecordWindows&) { mnuFileRecentFile_Click(2); }, recordKept},
      {"a dropped file", unsaved, [](RecordWindows& t) { OpenDroppedFile(QStringList{t.b}); },
       [](RecordWindows& t) { return PathFileData == t.a; }},
      {"a file handed over by a second start", unsaved,
       [](RecordWindows& t) {
         SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), t.b);
         TimerFileOpen_Timer();
       },
       recordKept},
      {"the import's source", unsaved,
       [](RecordWindows& t) {
         dialogs::Script::PushText(t.b);
         frmImport::Show()->cmdOpen_Click();
       },
       [](RecordWindows&) { return !frmImport::Instance()->HasSource(); }},
      {"a measurement's start", unsaved, [](RecordWindows&) { Trigger(mnuFileRecord); },
       [](RecordWindows&) { return !Checked(mnuFileRecord) && RecordingActive == 0; }},
      {"the stationary mode's start", unsaved,
       [](RecordWindows&) { frmServiceStationaryMode::Load()->cmdStartStop_Click(); },
       [](RecordWindows&) { return !frmServiceStationaryMode::Instance()->Running(); }},
      {"the recording setup's Apply", unsaved,
       [](RecordWindows&) {
         acqfixture::SetSetupCycle(0, 0, 5);  // a cycle the setup takes
         UsePlentyOfDiskSpace();
         frmSetupRec* d = frmSetupRec::Show();
         QCoreApplication::processEvents();
         d->cmdApply->click();
         frmSetupRec::SetDiskSpaceProvider({});
       },
       recordKept},
      {"a Save over another file", QStringLiteral("Заменить?"),
       [](RecordWindows& t) {
         dialogs::Script::PushText(t.b);
         mnuFileSave_Click();
       },
       [](RecordWindows& t) { return Open(t.b) && ChannelOn(3) == 1; }},
      {"a cut of the selection", QStringLiteral("Удалить выделенный диапазон"),
       [](RecordWindows&) {
         SelectBegin = 100;
         SelectEnd = 200;
         mnuSignalDelete_Click();
       },
       [](RecordWindows&) { return SignalData(1, 150) == fx::Code(1, 150); }},
      {"a channel imported over one that is on", QStringLiteral("Импортировать данные в канал"),
       [](RecordWindows& t) {
         DataSave = true;
         dialogs::Script::PushText(t.b);
         dialogs::Script::Push(vbYes);  // the source's settings differ: go on
         frmImport* w = frmImport::Show();
         w->Form_Load();
         w->lstSource->setCurrentRow(1);       // source channel 3
         w->lstDestination->setCurrentRow(0);  // into channel 1, which is on
         w->cmdOK_Click();
       },
       [](RecordWindows&) { return SignalData(1, 10) == fx::Code(1, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnloadAll();
    ASSERT_TRUE(Open(b));
    ASSERT_TRUE(Open(a));  // the recent list: a, b
    ModeRec = 1;
    DataSave = false;
    ReminderFileSave = true;
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    c.run(*this);
    int asked = 0;
    for (const dialogs::Shown& s : dialogs::Script::ShownDialogs()) {
      if (s.kind != dialogs::Kind::MessageBox || !s.text.contains(c.question)) continue;
      ++asked;
      const int keep = s.buttons() == vbOKCancel ? vbCancel : vbNo;
      EXPECT_EQ(dialogs::DefaultAnswer(s.style), keep) << s.text.toStdString();
    }
    EXPECT_EQ(asked, 1);
    if (asked != 1)
      for (const QString& t : Boxes()) ADD_FAILURE() << t.toStdString();
    EXPECT_TRUE(c.kept(*this));
    EndAnyRun();
  }
}

}  // namespace
