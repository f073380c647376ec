#include "core/RecordHold.h"

#include "core/modDialogs.h"
#include "core/modResponsive.h"

namespace {

int& ReportHolds() {
  static int holds = 0;
  return holds;
}

bool& HolderPass() {
  static bool pass = false;
  return pass;
}

// The one refusal box: what was not done (`notDone`), by whom, and when to
// do it again.
void ShowHeld(const QString& title, const QString& notDone, const QString& again) {
  MsgBox(ReportHolds() > 0
             ? QStringLiteral("Идет формирование отчета: %1. %2 после окончания формирования отчета.")
                   .arg(notDone, again)
             : QStringLiteral("Идет измерение: %1. %2 после остановки измерения.").arg(notDone, again),
         vbExclamation, title);
}

}  // namespace

ReportHoldsRecordFields::ReportHoldsRecordFields() { ++ReportHolds(); }
ReportHoldsRecordFields::~ReportHoldsRecordFields() { --ReportHolds(); }

bool RecordFieldsHeld(HeldBy by) {
  return ReportHolds() > 0 || (by == HeldBy::MeasurementOrReport && MeasurementUnderWay());
}

bool RefuseWhileHeld(const QString& title, HeldBy by) {
  if (!RecordFieldsHeld(by)) return false;
  ShowHeld(title, QStringLiteral("значения окна не применены"), QStringLiteral("Примените их"));
  return true;
}

bool RefuseRecordChange(const QString& title) {
  if (!RecordFieldsHeld()) return false;
  if (HolderPass()) {
    HolderPass() = false;
    return false;
  }
  ShowHeld(title, QStringLiteral("запись в памяти и файлы данных заняты, команда не выполнена"),
           QStringLiteral("Повторите ее"));
  return true;
}

HolderOpens::HolderOpens() { HolderPass() = true; }
HolderOpens::~HolderOpens() { HolderPass() = false; }

bool GiveUpRecordFor(const QString& title) { return !RefuseRecordChange(title) && ContinueWithoutSaving(); }
