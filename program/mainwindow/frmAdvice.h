// frmAdvice, "Совет дня": one of fifteen usage tips, paged; modeless, owned by the main window.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The tip shown last (AdviceN, Config|AdviceN) comes again next time; "Показывать при запуске"
// (Advice, Config|Advice) decides whether it opens at start-up.
class frmAdvice : public QWidget, public SingleForm<frmAdvice> {
  Q_OBJECT
  friend class SingleForm<frmAdvice>;

 public:
  static constexpr int kAdviceCount = 15;
  // Tip n (1..kAdviceCount), lines joined by CR LF; empty for another n.
  static QString AdviceText(int n);
  // The tip that lists the program's keys ("Кнопки быстрого доступа:" ...).
  static QString KeysText();

  QLineEdit* txtAdviceN = nullptr;  // " Совет №" and the number
  QPlainTextEdit* txtAdvice = nullptr;
  QCheckBox* chkAdvice = nullptr;
  QPushButton* cmdDown = nullptr;  // "< Предыдущий"
  QPushButton* cmdUp = nullptr;    // "Следующий >"
  QPushButton* cmdClose = nullptr;
  QLabel* Picture1 = nullptr;  // the band on the left
  QLabel* Image1 = nullptr;    // the lamp

  void chkAdvice_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdClose_Click();

 private:
  explicit frmAdvice(QWidget* owner);
  void Form_Load();
  // Shows tip AdviceN (1 when it is outside 1..15) and stores its number.
  void OutAdvice();

  bool loading_ = false;
};
