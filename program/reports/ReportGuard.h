// The state of the program while a report runs, held for the report's
// whole run and given back on every way out (a return, an exception).
//
// While it lives: ReportActive is True (the file reader shows no notice of
// its own and leaves the wait window open; no handed-over file is opened),
// the main window's menu bar, toolbars and views area are disabled, and
// menu shortcuts and files dropped anywhere are ignored, so that nothing
// replaces the data or starts another report while the wait window lets
// events through; no window stores a field of the record. When it ends: all of that is undone, ReportActive
// is False and the wait window, when loaded, is unloaded.
#pragma once

#include <QPointer>
#include <QWidget>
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

 private:
  std::vector<QPointer<QWidget>> disabled_;
  QPointer<QWidget> dropTarget_;
  std::unique_ptr<QObject> filter_;
  ReportHoldsRecordFields hold_;  // no window stores a field of the records it reads
};
