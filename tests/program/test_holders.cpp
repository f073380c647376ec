// Every holder of the record gives back what it took: each report (found
// in the "Отчет" menu of the command table) run once for every step a user
// can cancel, cancelling that step (its step windows, its boxes and file
// dialogs, and its wait window after each file it read), and run to its end;
// a measurement into memory, a recording to a file and the stationary mode,
// each ended. After each: the record is the engineer's record as it was, or
// wholly the file of the folder the report left in memory (its samples, its
// labels, its saved flag, the file it names, the name a save proposes and
// the status bar as an ordinary open of that file leaves them), and a save
// writes the record the screen names; the set-up ("Настройка каналов",
// "Настройка измерений", the kind the next "Пуск измерений" starts) and the
// settings store are as before.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "../reports/Openpyxl.h"
#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "acquisition/acq_fixture.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupChannels.h"
#include "acquisition/frmSetupRec.h"
#include "settings/frmSetupParameters.h"
#include "model/modIniFile.h"
#include "settings/frmConfig.h"
#include "core/RecordHold.h"
#include "core/UnloadViewForms.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "datafiles/modFile.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/SetupModeRec.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "program/record_files.h"
#include "reports/frmReport01Files.h"
#include "reports/modOpenWithDesktop.h"
#include "support/HolderWalk.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

using namespace acqfixture;
using holderwalk::Differences;
using holderwalk::State;
using holderwalk::StepWalk;
using scriptedmain::Flush;

namespace {

State operator+(State a, const State& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The store but what no holder takes: the recent files (every open puts
// its file on top), the run's own flag ("0" after every stop), the places
// of the windows and what the views settle in their own turns after an open
// (the channels shown, the signal view's scales).
State Store() {
  State s;
  for (auto& [name, value] : holderwalk::StoreState({QStringLiteral("Config/Record")})) {
    const QString key = name.mid(6);
    if (key.startsWith(QLatin1String("Recent/"), Qt::CaseInsensitive) ||
        key.startsWith(QLatin1String("Channel/Active")) ||
        key.startsWith(QLatin1String("Channel/ChannelY")) ||
        key.contains(QLatin1String("Window"), Qt::CaseInsensitive) ||
        key.endsWith(QLatin1String("Left"), Qt::CaseInsensitive) ||
        key.endsWith(QLatin1String("Top"), Qt::CaseInsensitive) ||
        key.endsWith(QLatin1String("Width"), Qt::CaseInsensitive) ||
        key.endsWith(QLatin1String("Height"), Qt::CaseInsensitive))
      continue;
    s.emplace_back(name, value);
  }
  return s;
}

// The store's keys of the set-up: the channel table and synchronisation,
// and the recording settings (of the store, or of `all`: a named
// configuration's keys).
State SetupStore(const QMap<QString, QString>& all = AllSettings()) {
  static const QStringList config = {QStringLiteral("ModeRec"),         QStringLiteral("FreqADC"),
                                     QStringLiteral("FreqDescR"),       QStringLiteral("SignalDataN"),
                                     QStringLiteral("TimeRefresh"),     QStringLiteral("Polus"),
                                     QStringLiteral("FreqSety"),        QStringLiteral("NumberRotorRecord"),
                                     QStringLiteral("FreqRotorN"),      QStringLiteral("SolidFileName"),
                                     QStringLiteral("RecTimeHour"),     QStringLiteral("RecTimeMin"),
                                     QStringLiteral("RecTimeSec"),      QStringLiteral("RecTimeHourCycle"),
                                     QStringLiteral("RecTimeMinCycle"), QStringLiteral("RecTimeSecCycle")};
  State s;
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QString name = QStringLiteral("store ") + it.key(), value = it.value();
    const QString key = it.key();
    const QString section = key.section(QLatin1Char('/'), 0, 0), item = key.section(QLatin1Char('/'), 1);
    // The signal view's own scale and zero line and the line widths are the
    // views' settings, not the channel table's.
    if (item.startsWith(QLatin1String("ChannelY")) || item.startsWith(QLatin1String("ChannelLineWidth")))
      continue;
    if (section == QLatin1String("Channel") || section == QLatin1String("Synchro") ||
        (section == QLatin1String("Config") && config.contains(item)))
      s.emplace_back(name, value);
  }
  return s;
}

class Holders : public scriptedmain::ScriptedMainTest {
 protected:
  Holders() : ScriptedMainTest(true) {}
  void SetUp() override {
    ScriptedMainTest::SetUp();
    DataSave = true;
  }
  void TearDown() override {
    dialogs::Script::SetResponder({});
    ScriptedMainTest::TearDown();
  }

  // The record with what the file commands name besides.
  State Record() const {
    State s = holderwalk::RecordState(main);
    s.emplace_back(QStringLiteral("record's file"), RecordFilePath);
    return s;
  }

  // The data folder of the reports: two records and a file no reader
  // takes, as they were first.
  void WriteFolder() {
    QDir folder(data_.path());
    for (const QString& f : folder.entryList(QDir::Files | QDir::Hidden)) folder.remove(f);
    for (const auto& [name, bytes] : files_) fx::WriteFile(Path(name).toStdString(), bytes);
  }

  std::map<QString, std::vector<std::uint8_t>> files_ = {
      {QStringLiteral("a.klv"), recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А")},
      {QStringLiteral("b.klv"), recordfiles::Record(2000, 24, {1, 3}, 2.5, "Станция Б")},
  };
};

// ---- Reports ------------------------------------------------------------------------------------

// The reports of the menu "Отчет", as the command table lists them.
std::vector<const CommandDef*> ReportCommands() {
  std::vector<const CommandDef*> list;
  for (const CommandDef& d : ::CommandTable())
    if (d.kind == CommandKind::Item && QLatin1String(d.parent) == QLatin1String("mnuReport") &&
        !(d.flags & (kCmdSeparator | kCmdSpacer)))
      list.push_back(&d);
  return list;
}

TEST_F(Holders, EveryReportCancelledAtEveryStepOrRunToItsEndLeavesOneConsistentRecord) {
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws["B2"].comment = Comment("Kelvora/x/Виброперемещение/a/b/ОУ/С", "x")
wb.save(sys.argv[1])
)PY"),
                {templatePath});
  const ScopedClock clock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); });

  // Each file's samples, as an ordinary open reads them.
  WriteFolder();
  std::map<QString, QString> samplesOf;
  for (const QString& name : {QStringLiteral("a.klv"), QStringLiteral("b.klv")}) {
    PathFileData = Path(name);
    ASSERT_TRUE(Host().OpenFile(PathFileData));
    Flush();
    samplesOf[Path(name)] = holderwalk::Part(Record(), QStringLiteral("samples"));
  }
  ASSERT_NE(samplesOf[Path(QStringLiteral("a.klv"))], samplesOf[Path(QStringLiteral("b.klv"))]);

  StepWalk walk;
  walk.prepare = [this](QDialog* d) {
    if (auto* files = dynamic_cast<frmReport01Files*>(d)) files->SetFolder(data_.path());
  };
  walk.textAnswer = [&](const dialogs::Shown& s) {
    return s.kind == dialogs::Kind::OpenFile ? templatePath : s.defaultText;
  };

  int runs = 0, cancels = 0, wholeFile = 0, ownRecord = 0;
  // The engineer's record: as its file holds it, or with unsaved work.
  bool saved = true;
  // One run: the engineer's record (the file b.klv) open, the report run
  // by `run`; then the record, the set-up and the store checked, and a
  // save with the name it proposes.
  auto check = [&](const QString& what, const std::function<StepWalk::Run()>& run) -> bool {
    WriteFolder();
    PathFileData = Path(QStringLiteral("b.klv"));
    EXPECT_TRUE(Host().OpenFile(PathFileData));
    Flush();
    DataSave = saved;
    SaveConfigReg();
    FlushSettings();
    const State before = Record() + holderwalk::SetupState() + Store();
    const StepWalk::Run r = run();
    Flush();
    ++runs;
    cancels += r.cancelled ? 1 : 0;
    const QString route = what + QStringLiteral(": ") + r.route.join(QStringLiteral(", "));
    EXPECT_FALSE(ReportActive) << route.toStdString();
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::None) << route.toStdString();
    SaveConfigReg();
    FlushSettings();
    const State after = Record() + holderwalk::SetupState() + Store();
    const QString mine = Differences(before, after);
    // A save with the name it proposes writes the record that name's file
    // holds, never another file's samples under it.
    const QString inMemory = holderwalk::Part(after, QStringLiteral("samples"));
    QString proposed;
    dialogs::Script::Clear();
    dialogs::Script::SetResponder([&](const dialogs::Shown& s, dialogs::Answer& a, QDialog*) {
      if (s.kind == dialogs::Kind::SaveFile) {
        proposed = s.defaultText;
        a.text = s.defaultText;
      } else {
        a.button = (s.style & 7) == vbYesNo || (s.style & 7) == vbYesNoCancel ? vbYes : vbOK;
      }
      return true;
    });
    Trigger(mnuFileSave);
    Flush();
    dialogs::Script::SetResponder({});
    EXPECT_FALSE(proposed.isEmpty()) << route.toStdString() << "\n  no save after the report";
    if (samplesOf.count(proposed)) {
      EXPECT_EQ(samplesOf[proposed], inMemory)
          << route.toStdString() << "\n  a save proposes " << proposed.toStdString()
          << ", whose file holds other samples than the record in memory";
    }
    WriteFolder();
    if (mine.isEmpty()) {
      ++ownRecord;
    } else {
      // Wholly a file of the folder: as an ordinary open of that file
      // leaves the record, the screen, the set-up and the store.
      ++wholeFile;
      const QString file = holderwalk::Part(after, QStringLiteral("record's file"));
      EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(data_.path()).absoluteFilePath())
          << route.toStdString() << "\n  the record names " << file.toStdString();
      // An open keeps the saved flag of the record before it: the flag the
      // engineer's record had.
      DataSave = saved;
      PathFileData = file;
      EXPECT_TRUE(Host().OpenFile(file)) << route.toStdString();
      Flush();
      SaveConfigReg();
      FlushSettings();
      const State opened = Record() + holderwalk::SetupState() + Store();
      const QString whole = Differences(opened, after);
      EXPECT_TRUE(whole.isEmpty()) << route.toStdString()
                                   << "\n  neither the engineer's record: " << mine.toStdString()
                                   << "\n  nor wholly " << file.toStdString() << ": " << whole.toStdString();
    }
    return r.cancelled;
  };

  const std::vector<const CommandDef*> reports = ReportCommands();
  ASSERT_GE(reports.size(), 3u);
  // Two folders: a file no reader takes last (the wizard's first file is
  // read), or first (the first read of every report fails), the second
  // with the engineer's record holding unsaved work (each report asks).
  const std::vector<std::uint8_t> unreadable(300, 0x41);
  for (const bool unreadableFirst : {false, true}) {
    files_.erase(QStringLiteral("0.klv"));
    files_.erase(QStringLiteral("c.klv"));
    files_[unreadableFirst ? QStringLiteral("0.klv") : QStringLiteral("c.klv")] = unreadable;
    saved = !unreadableFirst;
    for (const CommandDef* d : reports) {
      const QString name =
          QString::fromLatin1(d->name) +
          (unreadableFirst ? QStringLiteral(" (0.klv unreadable, unsaved work)") : QString());
      int steps = 0;
      for (int k = 0; k < 60; ++k) {
        bool cancelled = false;
        check(name + QStringLiteral(" step %1").arg(k), [&] {
          const StepWalk::Run r = walk.RunCancellingAt(k, [&] { Trigger(d->id); });
          cancelled = r.cancelled;
          steps = std::max(steps, r.steps);
          return r;
        });
        if (!cancelled) break;  // run to its end: every step was cancelled once
      }
      int waits = 0;
      for (int j = 0; j < 10; ++j) {
        bool cancelled = false;
        check(name + QStringLiteral(" wait window after %1 files").arg(j), [&] {
          const StepWalk::Run r = walk.RunCancellingWaitAfter(j, [&] { Trigger(d->id); });
          cancelled = r.cancelled;
          return r;
        });
        if (!cancelled) break;
        ++waits;
      }
      std::printf("%s: %d steps that cancel, the wait window cancelled at %d points\n", qPrintable(name),
                  steps, waits);
      EXPECT_GT(steps, 0) << d->name;
    }
  }
  // Refused: a report started while another holder holds the record
  // changes nothing.
  for (const CommandDef* d : reports) {
    check(QString::fromLatin1(d->name) + QStringLiteral(" refused"), [&] {
      const HoldRecord hold(RecordHolder::StationaryMode, QString());
      StepWalk::Run r;
      dialogs::Script::SetResponder([](const dialogs::Shown&, dialogs::Answer& a, QDialog* dlg) {
        if (dlg) dlg->accept();
        a.button = vbOK;
        return true;
      });
      Trigger(d->id);
      dialogs::Script::SetResponder({});
      return r;
    });
  }
  std::printf("%d report runs (%d cancelled): %d left the engineer's record, %d a file of the folder\n", runs,
              cancels, ownRecord, wholeFile);
  EXPECT_GT(wholeFile, 0);
  EXPECT_GT(ownRecord, 0);
}

// ---- Measurements and the stationary mode ---------------------------------------------------------

// The set-up's length of a cycle: longer than any block a short recording
// leaves in memory.
constexpr std::int32_t kSetupFrames = 16384;

// The set-up of a measurement (recordkinds::MeasurementSetup) at `rate` Hz
// a channel of the module's counter, recording to a file (kind 0) or in
// memory, with nothing unsaved.
void MeasurementSetup(std::int32_t kind, std::int32_t rate) {
  recordkinds::MeasurementSetup(kind);
  FreqADC = 4 * rate;
  FreqDescR = rate;
  FreqDesc = rate;
  SignalDataN = kSetupFrames;
  BlockSizeRealTime = BlockSizeRealTimeFor(TimeRefresh, rate);  // as the store reads it again
  acqfixture::TakeGlobalsAsSetup();  // as "Настройка измерений" applied leaves it
  DataSave = true;
}

// A named configuration saved with "Конфигурации" > "Сохранить" under
// `name`: its keys as the file holds them.
QMap<QString, QString> SavedConfiguration(const QString& name) {
  frmConfig* d = frmConfig::Show();
  QCoreApplication::processEvents();
  dialogs::Script::PushText(name);
  d->cmdSave->click();
  const QString path = d->ConfigPath(name);
  frmConfig::Unload();
  QFile f(path);
  QMap<QString, QString> keys;
  if (!f.open(QIODevice::ReadOnly)) return keys;
  QByteArray text = f.readAll();
  text = text.mid(text.indexOf('\n') + 1);  // the signature line
  IniMap map;
  ParseIniText(text, map);
  for (auto it = map.begin(); it != map.end(); ++it) keys.insert(it.key(), it.value().toString());
  return keys;
}

// The named configuration `name` restored with "Конфигурации" >
// "Открыть": the boxes it showed.
QStringList RestoredConfiguration(const QString& name) {
  frmConfig* d = frmConfig::Show();
  QCoreApplication::processEvents();
  const QList<QListWidgetItem*> items = d->lstConfig->findItems(name, Qt::MatchExactly);
  if (items.size() != 1) return {QStringLiteral("(no configuration %1)").arg(name)};
  items.front()->setSelected(true);
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  d->cmdOpen->click();
  frmConfig::Unload();
  Flush();
  QStringList shown;
  for (const QString& b : Boxes()) shown << b;
  return shown;
}

// What "Настройка измерений" (F4) shows when it opens: the tab, the
// rates, the length of a cycle.
State F4Shows() {
  frmSetupRec::Show();
  frmSetupRec* d = frmSetupRec::Instance();
  State s;
  if (!d) return s;
  const frmSetupRec::Values& v = d->Edited();
  s.emplace_back(QStringLiteral("F4 shows"), QStringLiteral("tab %1, ADC %2, %3 Hz a channel, cycle %4 (%5)")
                                                 .arg(d->SSTab->currentIndex())
                                                 .arg(v.FreqADC)
                                                 .arg(v.FreqDescR)
                                                 .arg(v.SignalDataN)
                                                 .arg(d->lblBuf3->text()));
  d->cmdCancel->click();
  Flush();
  return s;
}

// Each holder of the module, ended: a measurement into memory, a recording
// to a file, and the stationary mode over a set-up of each kind, at a rate
// the module runs exactly and at one it runs a little otherwise. Then the
// whole set-up (as the globals give it and as F4 shows it), the store's
// set-up and what the next "Пуск измерений" records (its kind, its length,
// the rate it asks for) are as before it, while the record the holder left
// is described by its own samples. After each holder a named configuration
// saved and restored at once asks nothing and leaves the record, and a
// "Параметры" rate relabels the record alone: the set-up stays whole; over
// the stationary mode's record of a "to a file" set-up, "Циклический сбор"
// chosen in F4 has the next start measure into memory.
TEST_F(Holders, EachMeasurementHolderGivesBackTheSetUpAndTheStore) {
  enum class Holder { Measurement, Stationary };
  const struct {
    const char* what;
    Holder holder;
    std::int32_t kind;
    std::int32_t rate;
  } holders[] = {
      {"measurement into memory", Holder::Measurement, 1, 1000},
      // 28,000 Hz in all: the converter runs at 16 MHz / 571.
      {"measurement into memory at a rate the module runs otherwise", Holder::Measurement, 1, 7000},
      {"recording to a file", Holder::Measurement, 0, 1000},
      {"stationary mode, set up to record to a file", Holder::Stationary, 0, 1000},
      {"stationary mode, set up to measure into memory", Holder::Stationary, 1, 1000},
      {"stationary mode at a rate the module runs otherwise", Holder::Stationary, 1, 7000},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.what);
    WriteFolder();
    PathFileData = Path(QStringLiteral("b.klv"));
    ASSERT_TRUE(Host().OpenFile(PathFileData));
    Flush();
    MeasurementSetup(h.kind, h.rate);
    InitDirOpen = data_.path();
    SaveConfigReg();
    FlushSettings();
    const State storeBefore = SetupStore();
    const State before = holderwalk::SetupState() + storeBefore + F4Shows();
    // The rate the stream ran at, which the next start asking for the same
    // rate runs at again.
    std::int32_t ranAt = 0;
    SimModule sim(SimClock(1) + kCounter);
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    if (h.holder == Holder::Measurement) {
      ASSERT_TRUE(Trigger(mnuFileRecord));
      ASSERT_TRUE(Checked(mnuFileRecord)) << (Boxes().empty() ? "" : Boxes().back().toStdString());
      ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
      ranAt = FreqDescR;
      EndAndStop();
      ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    } else {
      mnuServiceStationaryMode_Click();
      QPointer<frmServiceStationaryMode> mode = frmServiceStationaryMode::Instance();
      ASSERT_TRUE(mode);
      mode->cmdStartStop_Click();
      ASSERT_TRUE(mode->Running()) << (Boxes().empty() ? "" : Boxes().back().toStdString());
      ranAt = FreqDescR;
      // Frames of the stream (the counter steps by 4 a frame) in the record.
      ASSERT_TRUE(TickUntil(
          [] { return static_cast<std::uint16_t>(SignalData(1, 1024) - SignalData(1, 1023)) == 4; }, 60000,
          [&] {
            if (mode) mode->Timer1_Timer();
          }));
      mode->cmdStartStop_Click();
      ASSERT_FALSE(mode->Running());
      mode->close();
      // Its record is one in memory, which a save writes whole.
      EXPECT_NE(ModeRec, 0);
      EXPECT_FALSE(DataSave);
    }
    Flush();
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::None);
    // The record the holder left is described by its samples: the rate
    // the stream ran at, its own length.
    EXPECT_EQ(FreqDesc, ranAt);
    EXPECT_EQ(FreqDescR, ranAt);
    if (h.holder == Holder::Measurement && h.kind == 0) {
      EXPECT_LT(SignalDataN, kSetupFrames) << "the recording's last block";
    }
    SaveConfigReg();
    FlushSettings();
    const State after = holderwalk::SetupState() + SetupStore() + F4Shows();
    const QString changed = Differences(before, after);
    EXPECT_TRUE(changed.isEmpty()) << h.what << ": " << changed.toStdString();
    // A named configuration saved now keeps the set-up.
    const QString configured = Differences(
        storeBefore, SetupStore(SavedConfiguration(QStringLiteral("После %1").arg(&h - holders))));
    EXPECT_TRUE(configured.isEmpty()) << h.what << ", the named configuration: " << configured.toStdString();
    // Restored at once, it asks nothing and leaves the record as it is.
    const State record = Record();
    const QStringList asked = RestoredConfiguration(QStringLiteral("После %1").arg(&h - holders));
    EXPECT_TRUE(asked.isEmpty()) << h.what << ", the configuration restored asks: "
                                 << asked.join(QLatin1Char('|')).toStdString();
    const QString recordChanged = Differences(record, Record());
    EXPECT_TRUE(recordChanged.isEmpty())
        << h.what << ", the configuration restored: " << recordChanged.toStdString();
    // A "Параметры" rate relabels the record alone.
    frmSetupParameters::Show()->txtFreqDesc->setText(QString::number(ranAt / 2));
    frmSetupParameters::Instance()->cmdOK_Click();
    Flush();
    EXPECT_EQ(FreqDesc, ranAt / 2) << "the record relabelled";
    SaveConfigReg();
    FlushSettings();
    const QString afterAll = Differences(before, holderwalk::SetupState() + SetupStore() + F4Shows());
    EXPECT_TRUE(afterAll.isEmpty()) << h.what << ", after a configuration and a rate relabel: "
                                    << afterAll.toStdString();
    // Over the stationary mode's record of a "to a file" set-up, the
    // engineer chooses "Циклический сбор" in F4: the next start measures
    // into memory.
    std::int32_t nextKind = h.kind;
    if (h.holder == Holder::Stationary && h.kind == 0) {
      frmSetupRec* f4 = frmSetupRec::Show();
      QCoreApplication::processEvents();
      f4->SSTab->setCurrentIndex(1);
      // A cycle of 16 s at 1,000 Hz a channel: the set-up's length again.
      f4->cmbRecTimeSecCycle->setCurrentIndex(f4->cmbRecTimeSecCycle->findText(QStringLiteral("16")));
      dialogs::Script::SetResponder([](const dialogs::Shown&, dialogs::Answer& a, QDialog*) {
        a.button = vbYes;
        return true;
      });
      f4->cmdOK->click();
      dialogs::Script::SetResponder({});
      Flush();
      ASSERT_FALSE(SetupRecLoaded) << (Boxes().empty() ? "" : Boxes().back().toStdString());
      nextKind = 1;
    }

    // The next start records as the set-up says: into a new file of the
    // data folder, or into memory.
    QFile::remove(Path(QStringLiteral("Запись.klv")));
    const QStringList filesBefore = QDir(data_.path()).entryList(QDir::Files);
    DataSave = true;
    // The record the holder left is unsaved work, a recording's file of
    // the name is there: both given up.
    dialogs::Script::Clear();
    dialogs::Script::SetResponder([](const dialogs::Shown& s, dialogs::Answer& a, QDialog*) {
      a.button = (s.style & 7) == vbOKCancel ? vbOK : vbYes;
      return true;
    });
    const bool started = Trigger(mnuFileRecord);
    dialogs::Script::SetResponder({});
    ASSERT_TRUE(started);
    ASSERT_TRUE(Checked(mnuFileRecord)) << (Boxes().empty() ? "" : Boxes().back().toStdString());
    ASSERT_TRUE(TickUntil([] { return RecordPosition >= 1024; }));
    EXPECT_EQ(ModeRec, nextKind);
    if (nextKind != 0) {
      EXPECT_EQ(SignalDataN, kSetupFrames) << "the history of the next measurement";
    }
    EXPECT_EQ(FreqDescR, ranAt) << "the next measurement asks for another rate";
    const QStringList filesDuring = QDir(data_.path()).entryList(QDir::Files);
    EXPECT_EQ(filesDuring.size(), filesBefore.size() + (nextKind == 0 ? 1 : 0))
        << filesDuring.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(RecordFilePath.isEmpty(), nextKind != 0) << RecordFilePath.toStdString();
    EndAndStop();
    ASSERT_TRUE(TickUntil([] { return RecordingActive == 0; }));
    Flush();
  }
}

// The record the stationary mode left, cleared by "Настройка каналов" (a
// channel switched off over a record no file holds, the question answered
// yes): the empty record is one of the engineer's set-up, not of the
// mode's record.
TEST_F(Holders, ARecordAHolderLeftClearedByTheChannelSetUpLeavesTheSetUp) {
  WriteFolder();
  PathFileData = Path(QStringLiteral("b.klv"));
  ASSERT_TRUE(Host().OpenFile(PathFileData));
  Flush();
  MeasurementSetup(0, 7000);
  InitDirOpen = data_.path();
  SaveConfigReg();
  FlushSettings();
  const State before = holderwalk::SetupState();
  {
    SimModule sim(SimClock(1) + kCounter);
    mnuServiceStationaryMode_Click();
    QPointer<frmServiceStationaryMode> mode = frmServiceStationaryMode::Instance();
    ASSERT_TRUE(mode);
    mode->cmdStartStop_Click();
    ASSERT_TRUE(mode->Running());
    ASSERT_TRUE(TickUntil(
        [] { return static_cast<std::uint16_t>(SignalData(1, 1024) - SignalData(1, 1023)) == 4; }, 60000,
        [&] {
          if (mode) mode->Timer1_Timer();
        }));
    mode->cmdStartStop_Click();
    ASSERT_FALSE(mode->Running());
    mode->close();
    Flush();
  }
  ASSERT_NE(FreqDescR, 7000) << "the mode's record runs at the module's rate";
  frmSetupChannels* d = frmSetupChannels::Show();
  ASSERT_TRUE(d);
  d->chkChannel(4)->click();
  dialogs::Script::Clear();
  int asked = 0;
  dialogs::Script::SetResponder([&](const dialogs::Shown& s, dialogs::Answer& a, QDialog*) {
    ++asked;
    a.button = (s.style & 7) == vbOKCancel ? vbOK : vbYes;
    return true;
  });
  d->cmdOK->click();
  dialogs::Script::SetResponder({});
  Flush();
  EXPECT_GT(asked, 0) << "the record in memory is unsaved work";
  EXPECT_EQ(ChannelOn(4), 0);
  const State after = holderwalk::SetupState();
  for (const QString& part : {QStringLiteral("F4 kind"), QStringLiteral("F4 rates")})
    EXPECT_EQ(holderwalk::Part(after, part).toStdString(), holderwalk::Part(before, part).toStdString());
  EXPECT_EQ(ModeRec, 0);
  EXPECT_EQ(FreqDescR, 7000);
  EXPECT_EQ(SignalDataN, kSetupFrames);
  SaveConfigReg();
  FlushSettings();
  EXPECT_EQ(GetSetting("Config", "FreqDescR").toStdString(), "7000");
  EXPECT_EQ(GetSetting("Config", "ModeRec").toStdString(), "0");
}

}  // namespace
