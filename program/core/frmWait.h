// The wait window: a text, a progress bar and a Cancel button shown while a
// long operation runs.
//
// How an operation uses it:
//   WaitText = "...";
//   frmWait* w = frmWait::Load();          // shown at once, owned by the main window
//   w->ProgressBar->setMaximum(steps);
//   for (...) {
//     w->ProgressBar->setValue(i);
//     QCoreApplication::processEvents();   // lets Cancel through
//     if (WaitCancel) break;
//   }
//   frmWait::Unload();
//
// Cancel only raises WaitCancel; the window stays until its opener unloads
// it. Closing it with the title bar counts as Cancel for the same reason.
#pragma once

#include <QDialog>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QLabel;
class QProgressBar;
class QPushButton;

class frmWait : public QDialog, public SingleForm<frmWait, &WaitLoaded> {
  Q_OBJECT
  friend class SingleForm<frmWait, &WaitLoaded>;

 public:
  // Load(owner) creates and shows the window when it is not loaded (sets
  // WaitCancel to False and WaitLoaded to True) and returns it; the owner is
  // the main window unless another one is given. Instance() and Unload()
  // come with it (FormHost.h).

  // Takes WaitText into the label and repaints at once.
  void InitData();

  QLabel* lblInfo = nullptr;
  QPushButton* cmdCancel = nullptr;
  QProgressBar* ProgressBar = nullptr;  // 0..10 until the opener sets its range
  QLabel* Image1 = nullptr;             // 48 x 48 picture

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  explicit frmWait(QWidget* owner);
  ~frmWait() override;
  void cmdCancel_Click();
};
