// The kinds of record a holder or a route meets, made as the engineer makes
// them: a record file opened, a continuous recording's block in its file (a
// recording to a file, stopped), and a block in no file (a recording whose
// file was deleted while it ran). With the record's state as text, and
// every command of the table run as a user runs it. User-interface thread;
// the main window and every subsystem installed. Header only: it reaches
// the whole program, which only the program's tests link.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "acquisition/RecordSpace.h"
#include "acquisition/acq_fixture.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "datafiles/modFile.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "support/ScriptedMain.h"

namespace recordkinds {

enum class Kind { FileRecord, ContinuousBlock, BlockInNoFile };
inline constexpr Kind kKinds[] = {Kind::FileRecord, Kind::ContinuousBlock, Kind::BlockInNoFile};
const char* Name(Kind kind);

// The set-up of a measurement: channels 1..4 at 1,000 Hz each of the
// module streaming at real time, in blocks of 512 frames, recorded under the
// name "Запись" (`modeRec` 0) or in memory. The saved flag, the beat filter
// and the file dialogs' folder stay as they are.
void MeasurementSetup(int modeRec);
// The same with the beat filter off, recording into `folder`.
void MeasurementSetup(int modeRec, const QString& folder);

// Makes a record of `kind`: `file` (a record file) opened, or a recording
// to a file of the simulated module's counter in `folder` stopped after its
// first block (its file deleted before the stop for BlockInNoFile). The
// boxes of the stop are left in the dialog script's shown list. False when
// it could not be made (the reason added as a test failure).
bool Make(Kind kind, const QString& folder, const QString& file);

// The record as a dropping route would change it, part by part: its
// identity, the saved flag, the file it names, its samples, and the
// recording set-up's mode.
QStringList State();
// The parts of `after` that differ from `before`, each side cut to `width`
// characters, "" when none.
QString Differences(const QStringList& before, const QStringList& after, qsizetype width = 200);
// The digest of the record's samples in memory (its valid frames).
QString SamplesDigest();

// Every command of the table a user can give but "Выход" (the main
// window's close is a route of its own).
std::vector<const CommandDef*> CommandsToRun();
QString CommandName(const CommandDef& d);
// A modal dialog confirmed: its OK button clicked (or the dialog accepted).
void Confirm(QDialog* d);
// Runs a command as the user would (the gate included): its message boxes
// at their default answers, its modal dialogs confirmed, its file dialogs
// handed `file` (cancelled over unsaved work, whose question comes first).
// True when it ran.
bool RunAsUser(const CommandDef& d, const QString& file);

// The texts of the message boxes shown since the script's list was cleared.
QStringList Shown();

}  // namespace recordkinds

namespace recordkinds {

inline void Confirm(QDialog* d) {
  QPointer<QDialog> dialog = d;
  for (QPushButton* b : d->findChildren<QPushButton*>()) {
    const QString name = b->objectName(), text = b->text().remove(QLatin1Char('&')).trimmed();
    if (name == QLatin1String("cmdOK") || name == QLatin1String("cmdOk") || text == QStringLiteral("ОК") ||
        text == QLatin1String("OK")) {
      if (b->isEnabled() && b->isVisible()) b->click();
      break;
    }
  }
  if (dialog && dialog->isVisible()) dialog->accept();
}

inline const char* Name(Kind kind) {
  switch (kind) {
    case Kind::FileRecord:
      return "a record file";
    case Kind::ContinuousBlock:
      return "a continuous recording's block in its file";
    case Kind::BlockInNoFile:
      return "a block in no file";
  }
  return "?";
}

inline void MeasurementSetup(int modeRec) {
  acqfixture::SetChannels(4);
  ChannelDifferential = 0;
  InputMode = SynchroAdType = SynchroAdMode = 0;
  SynchroAdChannel = 0;
  SynchroAdPorog = 0;
  ModeRec = modeRec;
  FreqADC = 4000;
  FreqDescR = 1000;
  FreqDesc = 1000;
  SignalDataN = 4096;
  BlockSizeRealTime = 512;
  TimeRefresh = 0.5f;
  SolidFileName = QStringLiteral("Запись");
  SolidClerData = 0;
  RecTimeHour = RecTimeMin = RecTimeSec = 0;
  SetSetup(RecordingSetup::FromGlobals());  // the set-up applied
  ReminderOverload = ReminderClearenceMin = ReminderClearenceMax = ReminderChannelConnect = false;
  ViewScan = false;
}

inline void MeasurementSetup(int modeRec, const QString& folder) {
  MeasurementSetup(modeRec);
  StatusFilterBienie = false;
  InitDirOpen = folder;
}

inline bool Make(Kind kind, const QString& folder, const QString& file) {
  using namespace acqfixture;
  dialogs::Script::Clear();
  if (kind == Kind::FileRecord) {
    // Nothing unsaved before (an open keeps the saved flag as it was).
    DataSave = true;
    PathFileData = file;
    const bool opened = Host().OpenFile(file);
    scriptedmain::Flush();
    EXPECT_TRUE(opened) << file.toStdString();
    return opened;
  }
  // Nothing unsaved before: the start asks nothing.
  DataSave = true;
  MeasurementSetup(0, folder);
  const QString target = RecordingFilePath(folder, Setup().solidFileName);
  QFile::remove(target);
  SimModule sim(SimClock(4) + kCounter);
  if (!Trigger(mnuFileRecord) || !Checked(mnuFileRecord)) {
    ADD_FAILURE() << "the recording did not start";
    return false;
  }
  if (!TickUntil([] { return RecordPosition >= 1024 || RecordingActive == 0; })) {
    ADD_FAILURE() << "no block came";
    return false;
  }
  if (kind == Kind::BlockInNoFile && !QFile::remove(target)) {
    ADD_FAILURE() << "the recording's file " << target.toStdString() << " could not be deleted";
    return false;
  }
  EndAndStop();
  const bool stopped = TickUntil([] { return RecordingActive == 0; });
  scriptedmain::Flush();
  EXPECT_TRUE(stopped);
  return stopped;
}

inline QStringList State() {
  QStringList s;
  s << QStringLiteral("identity %1").arg(RecordIdentity());
  s << QStringLiteral("saved %1").arg(DataSave);
  s << QStringLiteral("file %1 / %2").arg(PathFileData, RecordFilePath);
  s << QStringLiteral("samples %1 of %2 frames").arg(SamplesDigest()).arg(ValidFrameCount());
  s << QStringLiteral("set-up mode %1").arg(ModeRec);
  return s;
}

inline QString SamplesDigest() {
  const std::size_t samples = static_cast<std::size_t>(ValidFrameCount()) * kChannelCount;
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(SignalData.data()),
                                          static_cast<qsizetype>(samples * sizeof(std::int16_t))),
                               QCryptographicHash::Md5)
          .toHex());
}

inline QString Differences(const QStringList& before, const QStringList& after, qsizetype width) {
  QStringList out;
  for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
    const QString a = i < before.size() ? before[i] : QString(), b = i < after.size() ? after[i] : QString();
    if (a != b) out << a.left(width) + QStringLiteral(" -> ") + b.left(width);
  }
  return out.join(QStringLiteral("; "));
}

inline std::vector<const CommandDef*> CommandsToRun() {
  std::vector<const CommandDef*> list;
  for (const CommandDef& d : ::CommandTable()) {
    if (d.kind != CommandKind::Item && d.kind != CommandKind::Element && d.kind != CommandKind::Button)
      continue;
    if (d.flags & (kCmdSeparator | kCmdSpacer)) continue;
    if (d.id == mnuFileExit) continue;
    list.push_back(&d);
  }
  return list;
}

inline QString CommandName(const CommandDef& d) {
  return QString::fromLatin1(d.name) + (d.index >= 0 ? QStringLiteral("(%1)").arg(d.index) : QString());
}

inline bool RunAsUser(const CommandDef& d, const QString& file) {
  dialogs::Script::Clear();
  dialogs::Script::PushModal(Confirm);
  // Message boxes and file dialogs share the script's answers: a file
  // handed over ahead would answer the first question with its first
  // button. The file is handed to the file dialog only once no question
  // stands before it.
  if (!UnsavedRecordToAskAbout()) dialogs::Script::PushText(file);
  const bool ran = Trigger(d.id, d.index);
  scriptedmain::Flush();
  scriptedmain::DrainModals();
  scriptedmain::Flush();
  return ran;
}

inline QStringList Shown() {
  QStringList t;
  for (const dialogs::Shown& s : dialogs::Script::ShownDialogs())
    if (s.kind == dialogs::Kind::MessageBox) t << s.text;
  return t;
}

}  // namespace recordkinds
