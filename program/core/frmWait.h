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

class QLabel;
class QProgressBar;
class QPushButton;

class frmWait : public QDialog {
  Q_OBJECT

 public:
  // Creates and shows the window when it is not loaded (sets WaitCancel to
  // False and WaitLoaded to True); returns the loaded window. The owner is
  // the main window unless another one is given.
  static frmWait* Load(QWidget* owner = nullptr);
  // The loaded window, or nullptr.
  static frmWait* Instance();
  // Closes and destroys the window; WaitLoaded becomes False.
  static void Unload();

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

  bool unloading_ = false;
};
