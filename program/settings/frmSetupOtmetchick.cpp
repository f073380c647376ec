/*
 * Edits how phase marks are detected, either by an automatic search or by a typed level and a
 * chosen direction. The check box decides which group of controls is enabled, and ApplyOtmetchick
 * reads and stores only that group. In automatic mode it then hands the recorded frames to the
 * library, which writes the level and direction straight into the globals, and copies these back
 * into the controls. Both modes end in the same recalculation and refresh. A number that does not
 * fit travels as an exception from FieldLong to the message box in ApplyOtmetchick.
 */
#include "settings/frmSetupOtmetchick.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "Kelvora.h"
#include "compute/ChannelStep.h"
#include "core/FormHost.h"
#include "core/LineEditInput.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "settings/modSettingsForms.h"

namespace {

const QString kSection = QStringLiteral("Otmetchick");

// A field's number as a 32-bit whole number (half to even). False when the
// text is no number; a number that does not fit throws.
bool FieldLong(const QLineEdit* field, std::int32_t* value) {
  double number = 0;
  // Two readings tell the cases apart: "abc" already fails as a double and gives false, while
  // "3000000000" is a number above 2147483647, fails only as a whole number and throws.
  if (!TextToDouble(field->text(), &number)) return false;
  if (!TextToLong(field->text(), value))
    throw std::overflow_error(
        QStringLiteral("число \"%1\" вне допустимого диапазона").arg(field->text().trimmed()).toStdString());
  return true;
}

}  // namespace

frmSetupOtmetchick::frmSetupOtmetchick(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupOtmetchick"));
  setWindowTitle(QStringLiteral("Отметчик"));
  setModal(false);
  settingsforms::UseDialogFont(this);
  setAttribute(Qt::WA_DeleteOnClose);
  // This replaces the whole flag set, so the title bar asks for nothing beyond the title and the
  // close box.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // 600 twips wider than drawn, so that the texts show in full in the
  // platform's font.
  setFixedSize(TwipsToPixelsLng(5055), TwipsToPixelsLng(3630));

  chkOtmetchickAuto = new QCheckBox(QStringLiteral("Автоматическая настройка уровня срабатывания"), this);
  chkOtmetchickAuto->setObjectName(QStringLiteral("chkOtmetchickAuto"));
  chkOtmetchickAuto->setGeometry(TwipsRect(120, 120, 4935, 255));

  // Builds a number field; the parent is the group box, so the rectangle is relative to that box
  // and not to the dialog.
  auto field = [](QWidget* parent, const char* name, QRect where) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(where);
    // Digits and the control keys only; the whole text selected on focus.
    InstallKeyAsciiNumeric(e, false);
    SelectAllOnFocus(e);
    return e;
  };
  const auto label = settingsforms::MakeLabel;
  Frame2 = new QGroupBox(this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(TwipsRect(120, 480, 4815, 975));
  txtOtmetchickDrebezg = field(Frame2, "txtOtmetchickDrebezg", TwipsRect(120, 240, 615, 285));
  lblOtmetchickDrebezg = label(Frame2, "lblOtmetchickDrebezg", "Отстройка от дребезга срабатывания",
                               TwipsRect(840, 240, 3855, 255));
  txtOtmetchickNoise = field(Frame2, "txtOtmetchickNoise", TwipsRect(120, 600, 615, 285));
  lblOtmetchickNoise =
      label(Frame2, "lblOtmetchickNoise", "Отстройка от шума", TwipsRect(840, 600, 3855, 255));

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(TwipsRect(120, 1560, 4815, 1335));
  txtOtmetchickLevel = field(Frame1, "txtOtmetchickLevel", TwipsRect(120, 240, 615, 285));
  lblOtmetchick =
      label(Frame1, "lblOtmetchick", "Уровень срабатывания отметчика", TwipsRect(840, 240, 3855, 255));
  // The two radio buttons exclude each other because they share the parent Frame1. Index 0 stands
  // for OtmetchickDirect = 1, index 1 for -1.
  optOtmetchick[0] = new QRadioButton(QStringLiteral("При увеличении уровня"), Frame1);
  optOtmetchick[0]->setObjectName(QStringLiteral("optOtmetchick_0"));
  optOtmetchick[0]->setGeometry(TwipsRect(120, 600, 2775, 255));
  optOtmetchick[1] = new QRadioButton(QStringLiteral("При уменьшении уровня"), Frame1);
  optOtmetchick[1]->setObjectName(QStringLiteral("optOtmetchick_1"));
  optOtmetchick[1]->setGeometry(TwipsRect(120, 960, 2895, 255));

  auto button = [this](const char* name, const char* text, QRect where) {
    return settingsforms::MakeButton(this, name, text, where);
  };
  cmdApply = button("cmdApply", "Применить", TwipsRect(1440, 3120, 1095, 375));
  cmdOK = button("cmdOK", "ОК", TwipsRect(2640, 3120, 1095, 375));
  cmdClose = button("cmdClose", "Закрыть", TwipsRect(3840, 3120, 1095, 375));
  cmdOK->setDefault(true);

  QWidget* const order[] = {chkOtmetchickAuto, txtOtmetchickDrebezg, txtOtmetchickNoise, txtOtmetchickLevel,
                            optOtmetchick[0],  optOtmetchick[1],     cmdApply,           cmdOK,
                            cmdClose};
  // Starts at 1 because each control is linked to the one before it. Disabled controls stay in the
  // chain and are skipped while tabbing.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(chkOtmetchickAuto, &QCheckBox::toggled, this, [this] { chkOtmetchickAuto_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  // Loading: the fields from the globals, then the enabling of the mode.
  {
    // The toggled signal is already connected; blocking it leaves the enabling to the one explicit
    // call below.
    QSignalBlocker block(chkOtmetchickAuto);
    chkOtmetchickAuto->setChecked(OtmetchickAuto == 1);
  }
  txtOtmetchickDrebezg->setText(QString::number(OtmetchickDrebezg));
  txtOtmetchickNoise->setText(QString::number(OtmetchickNoise));
  txtOtmetchickLevel->setText(QString::number(OtmetchickLevel));
  // Any value other than 1 selects the second button, so one of the two is checked whatever the
  // global holds.
  optOtmetchick[OtmetchickDirect == 1 ? 0 : 1]->setChecked(true);
  // Needed even without the blocker: a new check box is unchecked, so loading the manual mode
  // changes nothing and would send no signal.
  chkOtmetchickAuto_Click();

  // In the middle of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

bool frmSetupOtmetchick::event(QEvent* e) {
  // Runs at every activation, not just the first, so coming back to the window puts the focus on
  // the level again.
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QDialog::event(e);
}

// In automatic mode the level field is disabled, and the focus stays where it was.
void frmSetupOtmetchick::Form_Activate() {
  if (txtOtmetchickLevel->isEnabled()) txtOtmetchickLevel->setFocus();
}

// Exactly one group is enabled at a time. The values in the disabled group stay visible, but
// ApplyOtmetchick does not read them.
void frmSetupOtmetchick::chkOtmetchickAuto_Click() {
  const bool automatic = chkOtmetchickAuto->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(txtOtmetchickDrebezg), static_cast<QWidget*>(lblOtmetchickDrebezg),
                     static_cast<QWidget*>(txtOtmetchickNoise), static_cast<QWidget*>(lblOtmetchickNoise)})
    w->setEnabled(automatic);
  for (QWidget* w : {static_cast<QWidget*>(txtOtmetchickLevel), static_cast<QWidget*>(lblOtmetchick),
                     static_cast<QWidget*>(optOtmetchick[0]), static_cast<QWidget*>(optOtmetchick[1])})
    w->setEnabled(!automatic);
}

// Returns true only after storing and refreshing, which is what lets OK close the window. Text
// that is no number returns false without a message; a number that does not fit, or another
// standard exception, is reported and also returns false.
bool frmSetupOtmetchick::ApplyOtmetchick() {
  // The phase marks a running report has found in its file stay as they
  // are: its next rows take their phases from them.
  if (RefuseWhileHeld(windowTitle(), HeldBy::Report)) return false;
  try {
    const std::int32_t automatic = chkOtmetchickAuto->isChecked() ? 1 : 0;
    // Every field of the mode is read before anything is stored.
    std::int32_t drebezg = 0, noise = 0, level = 0;
    // Only the active group is read, so an unusable text in the disabled one cannot block Apply.
    // FieldLong can throw here, before the first assignment, so the globals and the saved settings
    // are then still the old ones.
    if (automatic == 1) {
      if (!FieldLong(txtOtmetchickDrebezg, &drebezg)) return false;
      if (!FieldLong(txtOtmetchickNoise, &noise)) return false;
    } else {
      if (!FieldLong(txtOtmetchickLevel, &level)) return false;
    }

    OtmetchickAuto = automatic;
    SaveSettingLong(kSection, QStringLiteral("OtmetchickAuto"), OtmetchickAuto);
    if (automatic == 1) {
      // Both globals are set before the library call below, which takes its two thresholds from
      // them and not from the fields.
      OtmetchickDrebezg = drebezg;
      OtmetchickNoise = noise;
      SaveSettingLong(kSection, QStringLiteral("OtmetchickDrebezg"), OtmetchickDrebezg);
      SaveSettingLong(kSection, QStringLiteral("OtmetchickNoise"), OtmetchickNoise);
      // The level and direction found over the recorded frames; a failure
      // (no marker channel, two, too small a swing) leaves them as they were.
      const std::int32_t frames = RecordedFrameCount();
      const FrameRange view = AnalysedView(), selection = AnalysisSelection();
      // The library gets the addresses of the globals, so marks, speeds, level and direction
      // arrive in place without a copy step. The value returned by KelvoraCall is not examined.
      KelvoraCall<decltype(Otmetchick)>(
          "Otmetchick", 0, SignalData.data(), frames, ChannelOn.data(), ChannelType.data(), &OtmetchickCount,
          OtmetchickPos.data(), OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
          &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast, 1, &OtmetchickLevel,
          &OtmetchickDirect, view.begin, view.end, selection.begin, selection.end, OtmetchickDrebezg,
          OtmetchickNoise, frames);
      // The controls are reloaded from the globals, so they show what was found or, after a failed
      // search, the former level and direction.
      txtOtmetchickLevel->setText(QString::number(OtmetchickLevel));
      optOtmetchick[OtmetchickDirect == 1 ? 0 : 1]->setChecked(true);
    } else {
      OtmetchickLevel = level;
      // Uses the same coding as the constructor: 1 for the first button, -1 for the second.
      OtmetchickDirect = optOtmetchick[0]->isChecked() ? 1 : -1;
      SaveSettingLong(kSection, QStringLiteral("OtmetchickLevel"), OtmetchickLevel);
      SaveSettingLong(kSection, QStringLiteral("OtmetchickDirect"), OtmetchickDirect);
    }
    AccountAllAndRefresh(1);
    return true;
  } catch (const std::exception& e) {
    // FieldLong builds its text with toStdString, which is UTF-8, so it has to be decoded as UTF-8
    // here to keep the Cyrillic readable.
    MsgBox(QStringLiteral("Ошибка настройки отметчика: ") + QString::fromUtf8(e.what()), vbCritical,
           QStringLiteral("Настройка отметчика"));
    return false;
  }
}

void frmSetupOtmetchick::cmdApply_Click() { (void)ApplyOtmetchick(); }

void frmSetupOtmetchick::cmdOK_Click() {
  // After a refusal or an error the window stays open with the typed values, ready for correction.
  if (ApplyOtmetchick()) Unload();
}

void frmSetupOtmetchick::cmdClose_Click() { Unload(); }

// QDialog sends both Esc and the close box here, so they leave the same way as the button and
// store nothing.
void frmSetupOtmetchick::reject() { Unload(); }
