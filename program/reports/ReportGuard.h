// The state of the program while a report runs, held on the interface
// thread for the report's whole run and given back on every way out (a
// return, an exception).
//
// It takes the record and the files for the report (RecordHold.h): while
// another holder runs (a measurement of any kind) it is refused with the one
// refusal box, Held() is false and it changes nothing; the report does not
// run.
//
// While it lives: ReportActive is True (the file reader shows no notice of
// its own and leaves the wait window open; no handed-over file is opened);
// the main window's menu bar, toolbars and views area are disabled, and so
// are the program's menus wherever they pop up (the tray icon's File menu,
// the views' pop-up menus); menu shortcuts and files dropped anywhere are
// ignored; no window stores a field of the record. When it ends all of that
// is undone, ReportActive is False and the wait window, when loaded, is
// unloaded.
//
// It gives the record back, however the report ends (finished, cancelled at
// any step, failed): when no file of the report took the record's place,
// the engineer's record with the fields a report writes over it put back
// (its file name, revolution count and rotation text); otherwise the report
// file in memory as a whole open leaves it (the views, the status bar and
// the name a save proposes all name it), completed here when only its
// reader ran.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/FormHost.h"

class QObject;

class ReportGuard {
 public:
  ReportGuard();
  ~ReportGuard();
  ReportGuard(const ReportGuard&) = delete;
  ReportGuard& operator=(const ReportGuard&) = delete;
  // The report holds the record: it may run.
  bool Held() const { return hold_.Taken(); }

 private:
  ReportHoldsRecordFields hold_;  // taken first, given back last: the record and the files
  std::vector<QPointer<QWidget>> disabled_;
  QPointer<QWidget> dropTarget_;
  std::unique_ptr<QObject> filter_;
  // The record as the report took it.
  std::uint64_t identity_ = 0;
  QString pathFileData_, rotationText_;
  std::int32_t numberRotor_ = 0;

  void GiveRecordBack();
};
