/*
 * Decides who owns the in-memory record and turns every competing command away with a worded box.
 * The current holder is computed on request: a hold taken through HoldRecord comes first,
 * otherwise a running measurement counts. The Refuse functions ask for that answer, show the box
 * if needed and return true when the caller must stop. A separate one-shot pass lets the holder's
 * own file open through. Taking or releasing a hold, or a note from outside, leads to TellHolder,
 * which calls the registered hooks only if the answer differs from the last one told.
 */
#include "core/RecordHold.h"

#include <algorithm>
#include <vector>

#include "core/modDialogs.h"
#include "core/modResponsive.h"

namespace {

// The holder that took the record through a HoldRecord (the stationary
// mode, a report); a measurement holds it through its run mark.
RecordHolder& TakenBy() {
  static RecordHolder who = RecordHolder::None;
  return who;
}

// The holder whose next open passes, or None.
RecordHolder& OpenPass() {
  static RecordHolder who = RecordHolder::None;
  return who;
}

std::vector<void (*)(RecordHolder)>& HolderHooks() {
  static std::vector<void (*)(RecordHolder)> hooks;
  return hooks;
}
RecordHolder gLastTold = RecordHolder::None;

// The new holder is stored before the hooks run, so a hook that leads back here with the holder
// unchanged returns at once instead of recursing.
void TellHolder() {
  const RecordHolder now = CurrentRecordHolder();
  if (now == gLastTold) return;
  gLastTold = now;
  // A copy: a hook may add another.
  const std::vector<void (*)(RecordHolder)> hooks = HolderHooks();
  for (void (*hook)(RecordHolder) : hooks) hook(now);
}

// Who holds the record, as the boxes and tips say it.
QString HolderWords(RecordHolder who) {
  switch (who) {
    case RecordHolder::Report:
      return QStringLiteral("Идет формирование отчета");
    case RecordHolder::StationaryMode:
      return QStringLiteral("Идет измерение в стационарном режиме");
    case RecordHolder::Measurement:
      return QStringLiteral("Идет измерение");
    case RecordHolder::None:
      break;
  }
  return QString();
}

QString AfterWords(RecordHolder who) {
  switch (who) {
    case RecordHolder::Report:
      return QStringLiteral("после окончания формирования отчета");
    case RecordHolder::StationaryMode:
      return QStringLiteral("после остановки стационарного режима");
    default:
      return QStringLiteral("после остановки измерения");
  }
}

// The one refusal box: who holds the record, what was not done
// (`notDone`), and when to do it again.
void ShowHeld(const QString& title, const QString& notDone, const QString& again) {
  // Callers have already found a holder; with None the sentence would start with empty words. The
  // multi-argument arg() fills all places in one pass, so a percent sign in an inserted text is
  // not taken for a place.
  const RecordHolder who = CurrentRecordHolder();
  MsgBox(QStringLiteral("%1: %2. %3 %4.").arg(HolderWords(who), notDone, again, AfterWords(who)),
         vbExclamation, title);
}

void ShowStartHeld(const QString& title) {
  if (title.isEmpty()) return;
  ShowHeld(title, QStringLiteral("запись в памяти и файлы данных заняты, запуск не выполнен"),
           QStringLiteral("Запустите снова"));
}

}  // namespace

RecordHolder CurrentRecordHolder() {
  // The explicit hold wins: if StationaryMode is taken while MeasurementUnderWay() is also true,
  // the answer is StationaryMode.
  if (TakenBy() != RecordHolder::None) return TakenBy();
  return MeasurementUnderWay() ? RecordHolder::Measurement : RecordHolder::None;
}

HoldRecord::HoldRecord(RecordHolder who, const QString& title) {
  if (who == RecordHolder::None) return;
  if (CurrentRecordHolder() != RecordHolder::None) {
    ShowStartHeld(title);
    return;
  }
  // Set before TellHolder(), which reads the holder back through CurrentRecordHolder().
  TakenBy() = who;
  taken_ = true;
  TellHolder();
}

HoldRecord::~HoldRecord() {
  // A refused object must not release the hold of whoever kept it out.
  if (!taken_) return;
  TakenBy() = RecordHolder::None;
  // An unused pass ends with the hold; otherwise it could let through an open under a later hold
  // of the same kind.
  OpenPass() = RecordHolder::None;
  TellHolder();
}

bool RefuseMeasurementStart(const QString& title) {
  const RecordHolder who = CurrentRecordHolder();
  // A running measurement is not refused here, only the two holders that use HoldRecord.
  if (who == RecordHolder::None || who == RecordHolder::Measurement) return false;
  ShowStartHeld(title);
  return true;
}

bool RecordFieldsHeld(HeldBy by) {
  const RecordHolder who = CurrentRecordHolder();
  // With HeldBy::Report, a running Measurement gives false; with MeasurementOrReport it gives
  // true.
  return who == RecordHolder::Report || (by == HeldBy::MeasurementOrReport && who != RecordHolder::None);
}

bool RefuseWhileHeld(const QString& title, HeldBy by) {
  if (!RecordFieldsHeld(by)) return false;
  ShowHeld(title, QStringLiteral("значения окна не применены"), QStringLiteral("Примените их"));
  return true;
}

bool RefuseRecordChange(const QString& title) {
  if (CurrentRecordHolder() == RecordHolder::None) return false;
  ShowHeld(title, QStringLiteral("запись в памяти и файлы данных заняты, команда не выполнена"),
           QStringLiteral("Повторите ее"));
  return true;
}

bool RefuseModuleConnection(const QString& title) {
  const RecordHolder who = CurrentRecordHolder();
  if (who == RecordHolder::None) return false;
  if (title.isEmpty()) return true;
  // A measurement's stream has the module; a report does not use it but
  // holds the record and the files, and a window's own reading waits
  // until it has ended.
  ShowHeld(title,
           who == RecordHolder::Report
               ? QStringLiteral("запись в памяти и файлы данных заняты, связь с модулем АЦП не открыта, "
                                "команда не выполнена")
               : QStringLiteral("модуль АЦП занят, связь с ним не открыта, команда не выполнена"),
           QStringLiteral("Повторите ее"));
  return true;
}

bool RefuseRecordOpen(const QString& title) {
  const RecordHolder who = CurrentRecordHolder();
  // A Report pass while StationaryMode holds does not match: it stays unused and the open is
  // refused below.
  if (who != RecordHolder::None && OpenPass() == who) {
    OpenPass() = RecordHolder::None;
    return false;
  }
  return RefuseRecordChange(title);
}

// There is one slot, not a stack: a second pass replaces the first, and the end of either clears
// it.
HolderOpens::HolderOpens(RecordHolder who) { OpenPass() = who; }
HolderOpens::~HolderOpens() { OpenPass() = RecordHolder::None; }

QString HeldCommandReason() {
  const RecordHolder who = CurrentRecordHolder();
  if (who == RecordHolder::None) return QString();
  return QStringLiteral("%1: запись в памяти и файлы данных заняты, команда доступна %2")
      .arg(HolderWords(who), AfterWords(who));
}

void OnRecordHolderChanged(void (*hook)(RecordHolder)) {
  std::vector<void (*)(RecordHolder)>& hooks = HolderHooks();
  // Null and already listed hooks are dropped. Adding one does not call it; it first hears at the
  // next change.
  if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void NoteRecordHolderMayHaveChanged() { TellHolder(); }

// The unsaved-data question comes only once the record is found free, so a held record shows just
// the refusal box.
bool GiveUpRecordFor(const QString& title) { return !RefuseRecordChange(title) && ContinueWithoutSaving(); }
