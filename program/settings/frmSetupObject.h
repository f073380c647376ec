// "Описание режима" (Setup > F3): the description of the measured object that goes with the record
// (station, unit, mode, 28 remark lines); modeless, one at a time.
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

// Apply/OK take the fields trimmed (remarks cut to 32 characters, the note to 136), save, refresh
// and mark the data unsaved; a unit that is not a number is 0, one too large is refused.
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
