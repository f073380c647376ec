/*
 * Builds a small modeless dialog that edits two pulse thresholds and puts them into effect. The
 * constructor fills the fields from the globals ImpulseOn and ImpulseOff; from then on the typed
 * texts are a draft that nothing else sees until ApplyVertuschka reads them. That method checks
 * both numbers before it writes the globals, saves them to the settings and refreshes, so a
 * refused entry changes nothing. OK closes the dialog after a successful apply, while Apply leaves
 * it open.
 */
#include "settings/frmSetupVertuschka.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/LineEditInput.h"
#include "core/RecordHold.h"
#include "core/modDialogs.h"
#include "core/modRefresh.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "settings/modSettingsInput.h"

namespace {

const QString kVertuschkaTitle = QStringLiteral("Вертушка");

}  // namespace

// The child widgets have the dialog as parent and are destroyed with it. WA_DeleteOnClose frees
// the dialog itself when it closes, so no pointer to it may be kept past that.
frmSetupVertuschka::frmSetupVertuschka(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupVertuschka"));
  setWindowTitle(kVertuschkaTitle);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  UseFormFont(this);
  setFixedSize(TwipsRect(0, 0, 3765, 1965).size());

  auto field = [this](const char* name, QRect where) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(where);
    // The field hands itself to the key filter: a decimal comma and a
    // leading sign pass besides the digits.
    InstallKeyAsciiNumeric(e, true);
    SelectAllOnFocus(e);
    return e;
  };
  auto label = [this](const char* name, const char* text, QRect where) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(where);
    return l;
  };
  auto button = [this](const char* name, const char* text, QRect where) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(where);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take Enter. With this off, Enter goes to cmdOK, the default button set below.
    b->setAutoDefault(false);
    return b;
  };
  txtImpulseOn = field("txtImpulseOn", TwipsRect(120, 120, 615, 285));
  txtImpulseOff = field("txtImpulseOff", TwipsRect(120, 480, 615, 285));
  lblOtmetchickDrebezg =
      label("lblOtmetchickDrebezg", "Уровень включения вертушки, мВ", TwipsRect(840, 135, 2775, 255));
  lblOtmetchickNoise =
      label("lblOtmetchickNoise", "Уровень отключения вертушки, мВ", TwipsRect(840, 495, 2775, 255));
  // The captions take the width their text needs; the dialog widens when
  // they would pass its edge.
  int right = width();
  for (QLabel* l : {lblOtmetchickDrebezg, lblOtmetchickNoise}) {
    l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    // QRect::right() is left + width - 1, hence the + 1 to get the true edge; the 120 twips repeat
    // the left margin of the fields.
    right = std::max(right, l->geometry().right() + 1 + TwipsRect(0, 0, 120, 0).width());
  }
  setFixedSize(right, height());
  cmdReset = button("cmdReset", "Сброс", TwipsRect(1320, 960, 1095, 375));
  cmdOK = button("cmdOK", "ОК", TwipsRect(2520, 960, 1095, 375));
  cmdApply = button("cmdApply", "Применить", TwipsRect(1320, 1440, 1095, 375));
  cmdClose = button("cmdClose", "Закрыть", TwipsRect(2520, 1440, 1095, 375));
  cmdOK->setDefault(true);

  // Tab order would otherwise follow creation order and put cmdReset right after the fields; here
  // it comes last.
  setTabOrder(txtImpulseOn, txtImpulseOff);
  setTabOrder(txtImpulseOff, cmdApply);
  setTabOrder(cmdApply, cmdOK);
  setTabOrder(cmdOK, cmdClose);
  setTabOrder(cmdClose, cmdReset);

  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  txtImpulseOn->setText(QString::number(ImpulseOn));
  txtImpulseOff->setText(QString::number(ImpulseOff));
}

// Returns true after both levels were stored and false after any refusal, which cmdOK_Click uses
// to keep the dialog open.
bool frmSetupVertuschka::ApplyVertuschka() {
  // A report reads the thresholds for every file of its run: they stay as
  // they were at its start until it ends.
  if (RefuseWhileHeld(kVertuschkaTitle, HeldBy::Report)) return false;
  auto refuse = [](QLineEdit* box, const QString& text) {
    MsgBox(text, vbOKOnly + vbExclamation, kVertuschkaTitle);
    box->setFocus();
    return false;
  };
  // A number beyond 32 bits cannot be taken: reported as a failed setting.
  auto overflow = [] {
    MsgBox(QStringLiteral("Ошибка настройки импульса: Переполнение"), vbOKOnly + vbCritical,
           kVertuschkaTitle);
    return false;
  };
  std::int32_t on = 0, off = 0;
  // The number is rounded before the range checks: "0.4" becomes 0 and is then refused by the test
  // for a positive level.
  switch (ReadFieldLong(txtImpulseOn->text(), &on)) {
    case FieldNumber::NotNumber:
      return refuse(txtImpulseOn,
                    QStringLiteral("Величина включения импульса вертушки должна быть числовым значением!"));
    case FieldNumber::TooLarge:
      return overflow();
    case FieldNumber::Ok:
      break;
  }
  if (on <= 0)
    return refuse(txtImpulseOn,
                  QStringLiteral("Величина включения импульса вертушки должна быть больше нуля!"));
  switch (ReadFieldLong(txtImpulseOff->text(), &off)) {
    case FieldNumber::NotNumber:
      return refuse(txtImpulseOff,
                    QStringLiteral("Величина отключения импульса вертушки должна быть числовым значением!"));
    case FieldNumber::TooLarge:
      return overflow();
    case FieldNumber::Ok:
      break;
  }
  // Zero is a valid switch-off level. The test sees the rounded number, so "-0.5" goes to the even
  // neighbour 0 and passes, while "-1" is refused.
  if (off < 0)
    return refuse(txtImpulseOff,
                  QStringLiteral("Величина отключения импульса вертушки не может быть отрицательной!"));
  // Equal levels are refused too: 1000 and 1000 fail, 1001 and 1000 pass. The focus goes to the
  // switch-on field although either number could be changed.
  if (on <= off)
    return refuse(txtImpulseOn, QStringLiteral("Величина включения импульса вертушки должна быть больше "
                                               "величины отключения импульса!"));
  // Both globals change together and before the refresh at the end, so the refresh runs with the
  // new pair.
  ImpulseOn = on;
  ImpulseOff = off;
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ImpulseOn"), ImpulseOn);
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ImpulseOff"), ImpulseOff);
  AccountAllAndRefresh(1);
  return true;
}

// Both numbers satisfy the checks of ApplyVertuschka, so an apply straight after a reset is not
// refused for its values.
void frmSetupVertuschka::cmdReset_Click() {
  txtImpulseOn->setText(QStringLiteral("3500"));
  txtImpulseOff->setText(QStringLiteral("1000"));
}

void frmSetupVertuschka::cmdApply_Click() { (void)ApplyVertuschka(); }

void frmSetupVertuschka::cmdOK_Click() {
  if (ApplyVertuschka()) Unload();
}

void frmSetupVertuschka::cmdClose_Click() { Unload(); }

// Esc and the close box.
void frmSetupVertuschka::reject() { Unload(); }
