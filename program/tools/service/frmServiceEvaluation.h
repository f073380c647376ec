// frmServiceEvaluation, "Оценка вибрационного состояния": the limits of the five vibration grades
// for a structure and a frequency (starting at FreqRotorN / 60); reads no signal, stores nothing.
#pragma once

#include <QDialog>
#include <array>

#include "core/FormHost.h"
#include "model/VbArray.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmServiceEvaluation : public QDialog, public SingleForm<frmServiceEvaluation> {
  Q_OBJECT
  friend class SingleForm<frmServiceEvaluation>;

 public:
  // ---- Controls ----
  std::array<QRadioButton*, 3> optType{};
  QLineEdit* txtFreg = nullptr;            // Hz
  VbArray<QLabel*, 1, 5> lblEvaluation{};  // 5 "Отлично" .. 1 "Недопустимо"
  QPushButton* cmdClose = nullptr;

  // What the frequency field held when the user last typed into it, or the
  // starting frequency.
  QString FregText;

  // ---- Public procedure ----
  void AccountEvaluation();

  // ---- Events ----
  void optType_Click(int Index);
  void txtFreg_KeyUp();
  void cmdClose_Click();

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmServiceEvaluation(QWidget* owner);
  ~frmServiceEvaluation() override;

  int Structure() const;
};
