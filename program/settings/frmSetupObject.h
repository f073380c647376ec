// "Описание режима" (Setup menu, F3, and the station, unit and mode panels
// of the main status bar): the description of the measured object that goes
// with the record in memory, station, unit number, operating mode and 28
// remark lines (the last one, the note, on several lines). Modeless, owned
// by the main window, one at a time (SetupObjectLoaded).
//
// Apply and OK take the fields (trimmed; remarks cut to 32 characters, the
// note to 136), save the configuration, rewrite the status bar, run the
// refresh step and mark the data in memory unsaved. A unit that is not a
// number is taken as 0 (none); a number too large for a unit is refused.
// Each time the dialog becomes active it puts the focus on the field that
// ObjectFieldToEdit names (1 station, 2 unit, 3 mode).
//
//   frmSetupObject* d = frmSetupObject::Show();
//   d->SetDataText(5, "Нижний бьеф");
//   d->cmdOK->click();
#pragma once

#include <QDialog>
#include <QImage>
#include <array>

#include "core/ActivationWatch.h"
#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmSetupObject : public QDialog, public SingleForm<frmSetupObject, &SetupObjectLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupObject, &SetupObjectLoaded>;

 public:
  static constexpr int kRemarks = 28;
  static constexpr int kRemarkLength = 32;  // remarks 0..26
  static constexpr int kNoteLength = 136;   // remark 27

  QLabel* Label1 = nullptr;
  QComboBox* cmbStation = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cmbAgregat = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* cmbMode = nullptr;
  QLabel* Image1 = nullptr;
  QFrame* Frame2 = nullptr;
  QFrame* Frame1 = nullptr;
  QLabel* Label31 = nullptr;
  // Remark fields 0..26 are one-line fields, 27 the note.
  QWidget* txtData(int i) const;
  QString DataText(int i) const;
  void SetDataText(int i, const QString& text);
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The 48 x 48 picture beside the lists.
  static QImage ObjectPicture();

  // ---- Handlers ------------------------------------------------------------
  // Focus on the field that ObjectFieldToEdit names.
  void Form_Activate();
  void cmdClear_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSetupObject(QWidget* owner);
  void Form_Load();
  bool ApplyObject();

  std::array<QLineEdit*, kRemarks - 1> line_{};
  QPlainTextEdit* note_ = nullptr;
  ActivationWatch activation_;
  RecordOrigin origin_;  // the record whose object and remarks are shown
};
