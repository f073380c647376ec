/*
 * Edits the four spoke globals through three lists and a check box. Each control's handler writes
 * its global at once, while held_ keeps the values to go back to. ApplySpicaSettings checks the
 * lists, saves the globals to the settings, renews held_ and has the polar view redrawn; reject
 * copies held_ back and redraws too. The constructor relies on its order: connect, fill with
 * signals blocked, then choose the current items with signals on.
 */
#include "views/rotorform/frmSetupFormaRotorSpicaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/TextSizes.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "views/rotorform/FormaRotorPainter.h"

namespace {

// The number a list shows, or false when it shows none.
bool ListNumber(const QComboBox* list, std::int32_t* value) {
  // With no chosen item the index is -1, the text is not parsed and the target keeps its value.
  return list->currentIndex() >= 0 && TextToLong(list->currentText(), value);
}

// The hook is called only while the polar view is loaded, so changing the settings never depends
// on that window.
void RedrawPolarView() {
  if (ViewFormaRotorLoaded) CallViewHook(ViewHook::FormaRotorBuildFormaRotor);
}

}  // namespace

frmSetupFormaRotorSpicaView::frmSetupFormaRotorSpicaView(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupFormaRotorSpicaView"));
  setWindowTitle(QStringLiteral("Установка спиц ротора"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(std::max(TwipsToPixelsLng(3750), WidthForTitle(this)), TwipsToPixelsLng(2070));
  // The places of the controls were laid out for an 8 pt sans.
  setFont(FormaRotorDiagramFont());

  auto label = [this](const char* name, const char* text, QRect where) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(where);
    return l;
  };
  auto list = [this](const char* name, QRect where) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setGeometry(where);
    return c;
  };
  auto button = [this](const char* name, const char* text, QRect where) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(where);
    return b;
  };
  Label1 = label("Label1", "Количество спиц", TwipsRect(120, 120, 2055, 255));
  cmbSpicaN = list("cmbSpicaN", TwipsRect(2640, 120, 975, 315));
  Label2 = label("Label2", "Первая спица на полюсе", TwipsRect(120, 480, 2055, 255));
  cmbSpicaPolus = list("cmbSpicaPolus", TwipsRect(2640, 480, 975, 315));
  Label3 = label("Label3", "Направление", TwipsRect(120, 840, 2055, 255));
  cmbSpicaDirection = list("cmbSpicaDirection", TwipsRect(2640, 840, 975, 315));
  chkVisible = new QCheckBox(QStringLiteral("Представление на диаграмме"), this);
  chkVisible->setObjectName(QStringLiteral("chkVisible"));
  chkVisible->setGeometry(TwipsRect(120, 1200, 3495, 255));
  cmdApply = button("cmdApply", "Применить", TwipsRect(120, 1560, 1095, 375));
  cmdOK = button("cmdOK", "ОК", TwipsRect(1320, 1560, 1095, 375));
  cmdCancel = button("cmdCancel", "Отмена", TwipsRect(2520, 1560, 1095, 375));
  cmdOK->setDefault(true);
  // An auto-default button takes Enter while it has the focus. With this off for Apply and Cancel,
  // Enter goes to OK even though Cancel has the focus at opening; Space still presses the focused
  // button.
  cmdApply->setAutoDefault(false);
  cmdCancel->setAutoDefault(false);

  setTabOrder(cmdCancel, cmdOK);
  setTabOrder(cmdOK, cmbSpicaN);
  setTabOrder(cmbSpicaN, cmbSpicaPolus);
  setTabOrder(cmbSpicaPolus, cmbSpicaDirection);
  setTabOrder(cmbSpicaDirection, cmdApply);
  setTabOrder(cmdApply, chkVisible);

  // Connected before the lists are filled, so that choosing the current items below runs the same
  // handlers as a click.
  connect(cmbSpicaN, &QComboBox::currentIndexChanged, this, [this] { cmbSpicaN_Click(); });
  connect(cmbSpicaPolus, &QComboBox::currentIndexChanged, this, [this] { cmbSpicaPolus_Click(); });
  connect(cmbSpicaDirection, &QComboBox::currentIndexChanged, this, [this] { cmbSpicaDirection_Click(); });
  connect(chkVisible, &QCheckBox::toggled, this, [this] { chkVisible_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // Loading: the lists, then the current values; choosing an item writes
  // its global as a click would. Cancel puts back the values from before.
  held_ = {SpicaN, SpicaP, SpicaD, SpicaV};
  // The first item added to an empty list becomes current by itself. Unblocked, that signal would
  // write 1 over SpicaN and SpicaP before their values are read below.
  for (QComboBox* c : {cmbSpicaN, cmbSpicaPolus, cmbSpicaDirection}) c->blockSignals(true);
  for (int i = 1; i <= kSpokesMax; ++i) cmbSpicaN->addItem(QString::number(i));
  for (int i = 1; i <= kPoleMax; ++i) cmbSpicaPolus->addItem(QString::number(i));
  cmbSpicaDirection->addItems({QStringLiteral("левое"), QStringLiteral("правое")});
  for (QComboBox* c : {cmbSpicaN, cmbSpicaPolus, cmbSpicaDirection}) {
    // Back to no choice, so that choosing index 0 later counts as a change and sends its signal. A
    // SpicaN of 0 is then shown as "1" and also becomes 1 in the global.
    c->setCurrentIndex(-1);
    c->blockSignals(false);
  }
  if (SpicaV == 1) chkVisible->setChecked(true);
  // A stored value beyond its list chooses the nearest end of the list.
  cmbSpicaN->setCurrentIndex(std::clamp<std::int32_t>(SpicaN, 1, kSpokesMax) - 1);
  // Item i lies at index i - 1. A SpicaP of 400 chooses index 359 and the handler sets the global
  // to 360, but held_ was taken earlier and still has 400 for Cancel.
  cmbSpicaPolus->setCurrentIndex(std::clamp<std::int32_t>(SpicaP, 1, kPoleMax) - 1);
  // The direction is the list index itself, so only 0 ("левое") and 1 ("правое") are valid; other
  // values fall back to 0.
  if (SpicaD < 0 || SpicaD > 1) SpicaD = 0;
  cmbSpicaDirection->setCurrentIndex(SpicaD);

  cmdCancel->setFocus();
}

void frmSetupFormaRotorSpicaView::cmbSpicaN_Click() { ListNumber(cmbSpicaN, &SpicaN); }
void frmSetupFormaRotorSpicaView::cmbSpicaPolus_Click() { ListNumber(cmbSpicaPolus, &SpicaP); }
void frmSetupFormaRotorSpicaView::cmbSpicaDirection_Click() { SpicaD = cmbSpicaDirection->currentIndex(); }
void frmSetupFormaRotorSpicaView::chkVisible_Click() { SpicaV = chkVisible->isChecked() ? 1 : 0; }

// Both numbers go to locals and all three lists are checked before the first global is written, so
// a false return leaves globals, settings and held_ as they were.
bool frmSetupFormaRotorSpicaView::ApplySpicaSettings() {
  std::int32_t n = 0, p = 0;
  if (!ListNumber(cmbSpicaN, &n)) return false;
  if (!ListNumber(cmbSpicaPolus, &p)) return false;
  if (cmbSpicaDirection->currentIndex() < 0) return false;
  SpicaN = n;
  SpicaP = p;
  SpicaD = cmbSpicaDirection->currentIndex();
  SpicaV = chkVisible->isChecked() ? 1 : 0;
  const QString section = QStringLiteral("FormaRotor");
  SaveSettingLong(section, QStringLiteral("SpicaN"), SpicaN);
  SaveSettingLong(section, QStringLiteral("SpicaP"), SpicaP);
  SaveSettingLong(section, QStringLiteral("SpicaD"), SpicaD);
  SaveSettingLong(section, QStringLiteral("SpicaV"), SpicaV);
  // From here Cancel returns to the applied values: opened with 6 spokes, applied 8, then picked
  // 10, Cancel gives 8.
  held_ = {SpicaN, SpicaP, SpicaD, SpicaV};
  // A closed polar view stays closed.
  RedrawPolarView();
  return true;
}

void frmSetupFormaRotorSpicaView::cmdApply_Click() { (void)ApplySpicaSettings(); }

// The dialog stays open when a list has no choice. After a successful apply held_ equals the
// globals.
void frmSetupFormaRotorSpicaView::cmdOK_Click() {
  if (ApplySpicaSettings()) Unload();
}

void frmSetupFormaRotorSpicaView::cmdCancel_Click() { reject(); }

// Puts back the globals only; the saved settings need no change, since they are written solely on
// apply, together with held_. The redraw is needed because the view may have been drawn with
// values picked but not applied.
void frmSetupFormaRotorSpicaView::Restore() {
  SpicaN = held_.n;
  SpicaP = held_.p;
  SpicaD = held_.d;
  SpicaV = held_.v;
  RedrawPolarView();
}

// "Отмена", Esc and the close box.
void frmSetupFormaRotorSpicaView::reject() {
  // Runs before unloading, while the dialog and its held_ still exist.
  Restore();
  Unload();
}
