// Which commands change the record, found by running them: every command
// of the command table runs over a record in memory while a holder holds
// it. The gate keeps out the commands marked as changing the record; every
// other one runs, with its message boxes at their default answers, its
// modal dialogs confirmed and its file dialogs handed another data file.
// Whatever one of them changed (the record's samples, labels, markers,
// remarks, identity, change log, saved flag or file name, or a file of the
// data folder) names a command that changes the record without the mark.
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>

#include "InstallAllSubsystems.h"
#include "acquisition/acq_fixture.h"
#include "core/RecordHold.h"
#include "core/UnloadViewForms.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/modGlobal.h"
#include "program/record_files.h"
#include "reports/modOpenWithDesktop.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

using recordkinds::CommandName;
using scriptedmain::Flush;

namespace {

// The record as the engineer and its file know it, as text, part by part.
QStringList RecordState(const QString& folder) {
  FollowRecordFields();
  QStringList s;
  s << QStringLiteral("identity %1").arg(RecordIdentity());
  s << QStringLiteral("fields revision %1").arg(RecordRevision());
  s << QStringLiteral("change log %1").arg(SignalData.Revision());
  s << QStringLiteral("samples %1").arg(recordkinds::SamplesDigest());
  s << QStringLiteral("frames %1, smoothing %2").arg(SignalDataN).arg(SmoothingWindowInSamples);
  s << QStringLiteral("saved %1, file %2").arg(DataSave).arg(PathFileData);
  QString markers = QStringLiteral("markers %1:").arg(MarkerN);
  for (int m = 1; m <= std::clamp(MarkerN, 0, 100); ++m)
    markers += QStringLiteral(" %1/%2/%3/%4/%5")
                   .arg(MarkerDate(m), 0, 'g', 17)
                   .arg(MarkerRemark(m).str())
                   .arg(MarkerColor(m))
                   .arg(MarkerOn(m))
                   .arg(MarkerShift(m));
  s << markers;
  QString remarks = QStringLiteral("remarks:");
  for (int c = 1; c <= kChannelCount; ++c) {
    remarks += QStringLiteral(" %1").arg(RemarkCount(c));
    for (int i = 0; i <= std::clamp(RemarkCount(c), 0, 100); ++i)
      remarks += QStringLiteral("/%1,%2,%3,%4,%5")
                     .arg(RemarkKind(c, i))
                     .arg(RemarkSample(1, c, i))
                     .arg(RemarkSample(2, c, i))
                     .arg(RemarkOffset(1, c, i))
                     .arg(RemarkOffset(2, c, i));
  }
  s << remarks;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  QStringList files;
  while (it.hasNext()) {
    const QString p = it.next();
    QFile f(p);
    files << QDir(folder).relativeFilePath(p) + QLatin1Char(' ') +
                 (f.open(QIODevice::ReadOnly)
                      ? QString::fromLatin1(
                            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex())
                      : QStringLiteral("?"));
  }
  files.sort();
  s << QStringLiteral("folder: ") + files.join(QStringLiteral(", "));
  return s;
}

class CommandTable : public scriptedmain::ScriptedMainTest {};

// The commands to run: every item, element and button of the table but
// "Выход", which ends the program, and the measurement's start (F9), which
// is the holder itself.
std::vector<const CommandDef*> CommandsToRun() {
  std::vector<const CommandDef*> list = recordkinds::CommandsToRun();
  std::erase_if(list, [](const CommandDef* d) { return d->id == mnuFileRecord || d->id == tbRecord; });
  return list;
}

// Runs a command as the user would (the gate included): its message boxes
// at their default answers, its modal dialog confirmed, its file dialog
// handed `file`. What it changed, or "".
QString RunAndSee(const CommandDef& d, const QString& folder, const QString& file, bool* ran) {
  const QStringList before = RecordState(folder);
  dialogs::Script::Clear();
  dialogs::Script::PushModal(recordkinds::Confirm);
  dialogs::Script::PushText(file);
  *ran = Trigger(d.id, d.index);
  Flush();
  scriptedmain::DrainModals();
  return recordkinds::Differences(before, RecordState(folder), 300);
}

// Which commands change the record, found by running each over a fresh
// copy of it with nothing holding it: each that changed it carries the
// mark. Then, the record held, every command the gate lets through leaves
// it as it was.
TEST_F(CommandTable, TheCommandsThatChangeTheRecordCarryTheMark) {
  const std::vector<std::uint8_t> aBytes = recordfiles::Record(1000, 24, {1, 2, 4}, 7.5, "Станция А");
  const std::vector<std::uint8_t> bBytes = recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция Б");
  QString a, b;
  // The data folder as it was at first, record a in memory, the signal
  // window open with a selection, every command served enabled (so that
  // each can run whatever it waits for), the record as its file holds it
  // (so that no question about unsaved work stops a command).
  auto fresh = [&] {
    QDir folder(data_.path());
    for (const QString& f : folder.entryList(QDir::Files | QDir::Hidden)) folder.remove(f);
    a = Write("a.klv", aBytes);
    b = Write("b.klv", bBytes);
    PathFileData = a;
    ASSERT_TRUE(Host().OpenFile(a));
    Flush();
    if (!Checked(mnuViewSignal)) Trigger(mnuViewSignal);
    Flush();
    SelectBegin = 100;
    SelectEnd = 900;
    for (const CommandDef& d : ::CommandTable())
      if (d.kind == CommandKind::Item || d.kind == CommandKind::Element || d.kind == CommandKind::Button)
        SetEnabled(d.id, true, d.index);
    DataSave = true;
  };

  int changers = 0;
  QStringList quiet;
  for (const CommandDef* d : CommandsToRun()) {
    fresh();
    bool ran = false;
    const QString changed = RunAndSee(*d, data_.path(), b, &ran);
    if (!changed.isEmpty()) {
      ++changers;
      // Kept out while a holder holds the record: marked itself, or a
      // button greyed with the marked command it runs.
      const HoldRecord hold(RecordHolder::StationaryMode, QString());
      Flush();
      EXPECT_TRUE((d->flags & kCmdChangesRecord) != 0 || !Enabled(d->id, d->index))
          << CommandName(*d).toStdString()
          << " changes the record without the mark: " << changed.toStdString();
    } else if (d->flags & kCmdChangesRecord) {
      quiet << CommandName(*d);
    }
  }
  std::printf("%d commands changed the record; marked, changed nothing here: %s\n", changers,
              qPrintable(quiet.join(QStringLiteral(", "))));
  EXPECT_GT(changers, 5);

  fresh();
  const HoldRecord hold(RecordHolder::StationaryMode, QStringLiteral("Стационарный режим"));
  ASSERT_TRUE(hold.Taken());
  int ran = 0;
  for (const CommandDef* d : CommandsToRun()) {
    bool triggered = false;
    const QString changed = RunAndSee(*d, data_.path(), b, &triggered);
    ran += triggered ? 1 : 0;
    EXPECT_EQ(changed, QString()) << CommandName(*d).toStdString() << " changed the held record";
    EXPECT_EQ(CurrentRecordHolder(), RecordHolder::StationaryMode) << CommandName(*d).toStdString();
  }
  std::printf("%d commands ran over the held record\n", ran);
  EXPECT_GT(ran, 100);
}

}  // namespace
