// "Установка спиц ротора": how the rotor's spokes are drawn on the polar view; modeless, owned by
// the main window.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The controls write SpicaN, SpicaP, SpicaD, SpicaV at once; Apply/OK store them under FormaRotor;
// "Отмена", Esc and the close box put back the values at opening or the last Apply and redraw.
class frmSetupFormaRotorSpicaView : public QDialog, public SingleForm<frmSetupFormaRotorSpicaView> {
  Q_OBJECT
  friend class SingleForm<frmSetupFormaRotorSpicaView>;

 public:
  QLabel* Label1 = nullptr;
  QComboBox* cmbSpicaN = nullptr;  // "1" .. "36"
  QLabel* Label2 = nullptr;
  QComboBox* cmbSpicaPolus = nullptr;  // "1" .. "360"
  QLabel* Label3 = nullptr;
  QComboBox* cmbSpicaDirection = nullptr;  // "левое", "правое"
  QCheckBox* chkVisible = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  void cmbSpicaN_Click();
  void cmbSpicaPolus_Click();
  void cmbSpicaDirection_Click();
  void chkVisible_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  // The list items.
  static constexpr int kSpokesMax = 36;
  static constexpr int kPoleMax = 360;

 protected:
  void reject() override;

 private:
  explicit frmSetupFormaRotorSpicaView(QWidget* owner);
  // Stores the four values and redraws the open polar view; false when a
  // list has no chosen item.
  bool ApplySpicaSettings();
  void Restore();

  struct Values {
    std::int32_t n, p, d, v;
  };
  Values held_{};
};
