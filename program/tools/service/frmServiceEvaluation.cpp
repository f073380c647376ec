/*
 * Shows the limits of five vibration grades for the chosen kind of structure at a given frequency.
 * A click on a kind or a key released in the frequency field leads to AccountEvaluation, which
 * parses the field and fills the labels from evaluation::Limits. FregText holds the user's
 * frequency apart from the field, because one kind replaces the field's text with a fixed value.
 */
#include "tools/service/frmServiceEvaluation.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/LineEditInput.h"
#include "core/TextSizes.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "tools/ToolWidgets.h"
#include "tools/service/ServiceMath.h"

frmServiceEvaluation::frmServiceEvaluation(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmServiceEvaluation"));
  setWindowTitle(QStringLiteral("Оценка вибрационного состояния"));

  const char* const kinds[] = {"Опорные конструкции гидроагрегата", "Стальные конструкции статора",
                               "Лобовые части обмотки статора"};
  auto* types = new QVBoxLayout;
  for (int i = 0; i < 3; ++i) {
    auto* o = new QRadioButton(QString::fromUtf8(kinds[i]), this);
    o->setObjectName(QStringLiteral("optType_%1").arg(i));
    optType[static_cast<std::size_t>(i)] = o;
    types->addWidget(o);
    // The clicked signal comes from the user's action only; toggled would also fire for the button
    // being switched off.
    connect(o, &QRadioButton::clicked, this, [this, i] { optType_Click(i); });
  }
  txtFreg = MakeField(this, "txtFreg");
  InstallKeyAsciiNumeric(txtFreg, false);
  txtFreg->setFixedWidth(80);
  txtFreg->installEventFilter(this);
  auto* freq = new QHBoxLayout;
  freq->addWidget(new QLabel(QStringLiteral("Частота, Гц"), this));
  freq->addWidget(txtFreg);
  freq->addStretch();

  auto* bounds = new QGroupBox(QStringLiteral("Границы"), this);
  auto* g = new QGridLayout(bounds);
  const char* const grades[] = {"Отлично", "Хорошо", "Удовлетворительно", "Неудовлетворительно",
                                "Недопустимо"};
  for (int row = 0; row < 5; ++row) {
    // Rows run from best to worst while label indices run down: row 0 is label 5, row 4 is label
    // 1.
    const int index = 5 - row;
    auto* value = new QLabel(bounds);
    value->setObjectName(QStringLiteral("lblEvaluation_%1").arg(index));
    value->setFrameShape(QFrame::StyledPanel);
    value->setFrameShadow(QFrame::Sunken);
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(90);
    lblEvaluation(index) = value;
    g->addWidget(value, row, 0);
    g->addWidget(new QLabel(QString::fromUtf8(grades[row]), bounds), row, 1);
  }
  cmdClose = MakeButton(this, QStringLiteral("Закрыть"), "cmdClose");
  cmdClose->setDefault(true);
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdClose);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  v->addLayout(types);
  v->addLayout(freq);
  v->addWidget(bounds);
  v->addLayout(buttons);
  // The dialog is widened if its title needs more room than the controls; the 0 leaves the height
  // as it is.
  setFixedSize(sizeHint().expandedTo(QSize(WidthForTitle(this), 0)));

  // Form_Load
  FregText = FormatStandard(FreqRotorN / 60.0);
  // A FreqRotorN of 150, for example, starts the field at 2.5 Hz.
  txtFreg->setText(FregText);
  optType[0]->setChecked(true);
  // setChecked does not emit clicked, so the handler is called directly to fill the labels for the
  // first time.
  optType_Click(0);
}

frmServiceEvaluation::~frmServiceEvaluation() = default;

void frmServiceEvaluation::reject() { cmdClose_Click(); }

// On release the field has already taken in the pressed key, so its text is up to date. The event
// is passed on, not consumed.
bool frmServiceEvaluation::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtFreg && event->type() == QEvent::KeyRelease) txtFreg_KeyUp();
  return QDialog::eventFilter(watched, event);
}

// The index follows the order of the captions in the constructor and is what evaluation::Limits
// expects. 0 is also the answer if no button is checked.
int frmServiceEvaluation::Structure() const {
  for (int i = 0; i < 3; ++i)
    if (optType[static_cast<std::size_t>(i)]->isChecked()) return i;
  return 0;
}

void frmServiceEvaluation::AccountEvaluation() {
  double f = 0;
  // Text that does not parse leaves the previous limits on show.
  if (!TextToDouble(txtFreg->text(), &f)) return;
  const std::array<QString, 6> limits = evaluation::Limits(Structure(), static_cast<float>(f));
  // Elements 1 to 5 match the label indices directly; element 0 is not displayed.
  for (int i = 1; i <= 5; ++i) lblEvaluation(i)->setText(limits[static_cast<std::size_t>(i)]);
}

void frmServiceEvaluation::optType_Click(int Index) {
  if (Index == evaluation::kWindingEnds) {
    // The winding ends are judged at 100 Hz; the typed frequency is kept
    // for the other kinds.
    txtFreg->setText(QStringLiteral("100"));
    txtFreg->setEnabled(false);
  } else {
    // With 16 typed, choosing the winding ends shows 100, and going back to another kind brings 16
    // here again.
    txtFreg->setText(FregText);
    txtFreg->setEnabled(true);
  }
  AccountEvaluation();
}

// The text is remembered even when it does not parse, so a half-typed number also returns after a
// change of kind. The fixed 100 cannot get in this way, since a disabled field receives no keys.
void frmServiceEvaluation::txtFreg_KeyUp() {
  FregText = txtFreg->text();
  double f = 0;
  if (TextToDouble(FregText, &f)) AccountEvaluation();
}

void frmServiceEvaluation::cmdClose_Click() { Unload(); }
