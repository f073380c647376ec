// frmServiceEvaluation, "Оценка вибрационного состояния" (Service menu,
// "Оценка"): the limits between the five grades of the vibration state, from
// "Отлично" to "Недопустимо", for a kind of structure and a frequency. It
// reads no signal: the frequency starts as the unit's rotation frequency
// (FreqRotorN / 60). Nothing is stored. Modeless, owned by the main window,
// one instance.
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
