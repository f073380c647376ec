/*
 * Sets up one wave with sliders and adds it to a channel of the record in memory, or zeroes that
 * channel. The constructor loads the stored values into N and W; from then on each slider handler
 * copies its slider into them and rewrites the frame titles. The record itself changes in
 * cmdAdd_Click and cmdClear_Click. Both first ask RefuseRecordChange, then write SignalData and
 * SignalDataR8 so that the two agree, and last report the changed frames and refresh.
 */
#include "tools/service/frmGenerator.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "common/rounding.h"
#include "core/RecordHold.h"
#include "core/modDialogs.h"
#include "core/modRefresh.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "tools/ToolWidgets.h"

namespace {

const QString kGeneratorSection = QStringLiteral("Generator");

QSlider* Slider(QWidget* parent, const char* name, int min, int max, int pageStep) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  s->setSingleStep(1);
  s->setPageStep(pageStep);
  s->setMinimumWidth(300);
  return s;
}

// Moves the given controls into a new group box, which then owns them and stacks them in the order
// listed. The parent they were created with is therefore only temporary.
QGroupBox* Frame(QWidget* parent, const char* name, std::initializer_list<QWidget*> contents) {
  auto* f = new QGroupBox(parent);
  f->setObjectName(QLatin1String(name));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(6, 4, 6, 4);
  for (QWidget* w : contents) {
    w->setParent(f);
    v->addWidget(w);
  }
  return f;
}

std::int32_t ReadClamped(const char* key, std::int32_t def, std::int32_t lo, std::int32_t hi) {
  return GetSettingLongClamped(kGeneratorSection, QLatin1String(key), def, lo, hi);
}

}  // namespace

// Works in a fixed order: the controls are built, the stored values read into N and W, the
// controls set from those, and the signals connected last, so that loading runs none of the
// handlers.
frmGenerator::frmGenerator(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmGenerator"));
  setWindowTitle(QStringLiteral("Генератор"));

  sldN = Slider(this, "sldN", 1, kChannelCount, 5);
  sldA = Slider(this, "sldA", 0, 10000, 1000);
  sldF1 = Slider(this, "sldF1", 0, 1000, 10);
  sldF1->setToolTip(QStringLiteral("Грубо"));
  sldF2 = Slider(this, "sldF2", 0, 99, 10);
  sldF2->setToolTip(QStringLiteral("Точно"));
  sldS = Slider(this, "sldS", 0, 359, 5);
  SliderC = Slider(this, "SliderC", 0, 10000, 5);
  fraN = Frame(this, "fraN", {sldN});
  fraA = Frame(this, "fraA", {sldA});
  fraF = Frame(this, "fraF", {sldF1, sldF2});
  fraS = Frame(this, "fraS", {sldS});
  FrameC = Frame(this, "FrameC", {SliderC});
  optType[0] = new QRadioButton(QStringLiteral("Синусоидальный сигнал"), this);
  optType[1] = new QRadioButton(QStringLiteral("Прямоугольный сигнал"), this);
  optType[0]->setObjectName(QStringLiteral("optType_0"));
  optType[1]->setObjectName(QStringLiteral("optType_1"));
  cmdAdd = MakeButton(this, QStringLiteral("Добавить"), "cmdAdd");
  cmdAdd->setDefault(true);
  cmdClear = MakeButton(this, QStringLiteral("Очистить"), "cmdClear");
  cmdClose = MakeButton(this, QStringLiteral("Закрыть"), "cmdClose");

  auto* types = new QHBoxLayout;
  types->addWidget(optType[0]);
  types->addWidget(optType[1]);
  types->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {cmdAdd, cmdClear, cmdClose}) buttons->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  for (QGroupBox* f : {fraN, fraA, fraF, fraS, FrameC}) v->addWidget(f);
  v->addLayout(types);
  v->addLayout(buttons);
  // The window keeps the size its contents ask for, in the style and font
  // it is shown with (known only once it is polished) and with the titles
  // the values give.
  v->setSizeConstraint(QLayout::SetFixedSize);

  // Form_Load: stored values outside a slider's range go to its nearer end,
  // a wave type other than 0 and 1 to the sine.
  N = ReadClamped("N", 1, 1, kChannelCount);
  W.A = ReadClamped("A", 1000, 0, 10000);
  W.F1 = ReadClamped("F1", 2, 0, 1000);
  W.F2 = std::clamp(GetSettingDouble(kGeneratorSection, QStringLiteral("F2"), 0), 0.0, 99.0);
  W.S = ReadClamped("S", 0, 0, 359);
  W.Type = GetSettingLongInRange(kGeneratorSection, QStringLiteral("Type"), 0, 0, 1);
  W.Const = ReadClamped("Const", 0, 0, 10000);
  {
    const QSignalBlocker n(sldN), a(sldA), f1(sldF1), f2(sldF2), s(sldS), c(SliderC);
    sldN->setValue(N);
    sldA->setValue(W.A);
    sldF1->setValue(W.F1);
    // Called by hand because no signal does it here, and before sldF2 is set: with F1 at its
    // maximum it zeroes W.F2, and the next line must show that zero.
    sldF1_Change();
    // The slider holds whole hundredths only. A stored 12.4 shows as 12, while W.F2 keeps 12.4
    // until the slider is moved.
    sldF2->setValue(kelvora::CLng(W.F2));
    sldS->setValue(W.S);
    SliderC->setValue(W.Const);
  }
  optType[static_cast<std::size_t>(W.Type)]->setChecked(true);
  OutValuesToFrames();

  connect(sldN, &QSlider::valueChanged, this, [this] { sldN_Click(); });
  connect(sldA, &QSlider::valueChanged, this, [this] { sldA_Click(); });
  // The order matters: sldF1_Click stores the new F1 first, so that the title sldF1_Change may
  // rewrite at the end of the range already has it.
  connect(sldF1, &QSlider::valueChanged, this, [this] {
    sldF1_Click();
    sldF1_Change();
  });
  connect(sldF2, &QSlider::valueChanged, this, [this] { sldF2_Click(); });
  connect(sldS, &QSlider::valueChanged, this, [this] { sldS_Click(); });
  connect(SliderC, &QSlider::valueChanged, this, [this] { SliderC_Click(); });
  // The signal clicked is not emitted by setChecked, so W.Type follows the user's choice and not a
  // state set from code.
  for (int i = 0; i < 2; ++i)
    connect(optType[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { optType_Click(i); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

frmGenerator::~frmGenerator() = default;

// Esc and the close box reach a QDialog through reject, so they unload the window as the button
// does instead of merely hiding it.
void frmGenerator::reject() { cmdClose_Click(); }

// Builds the titles from N and W, not from the sliders, so it must run after the fields are
// updated. The frequency joins both parts: F1 = 2 and F2 = 50 give 2 + 50 / 100 = 2.5 Hz.
void frmGenerator::OutValuesToFrames() {
  fraN->setTitle(QStringLiteral("Канал: ") + QString::number(N));
  fraA->setTitle(QStringLiteral("Амплитуда: ") + FormatPattern(W.A, QStringLiteral("### ##0")) +
                 QStringLiteral(" мВ"));
  fraF->setTitle(QStringLiteral("Частота: ") + FormatStandard(W.F1 + W.F2 / 100.0) + QStringLiteral(" Гц"));
  fraS->setTitle(QStringLiteral("Фаза: ") + QString::number(W.S) + QStringLiteral("°"));
  FrameC->setTitle(QStringLiteral("Постоянная составляющая: ") +
                   FormatPattern(W.Const, QStringLiteral("### ##0")) + QStringLiteral(" мВ"));
}

void frmGenerator::sldN_Click() {
  N = sldN->value();
  OutValuesToFrames();
}

void frmGenerator::sldA_Click() {
  W.A = sldA->value();
  OutValuesToFrames();
}

void frmGenerator::sldF1_Click() {
  W.F1 = sldF1->value();
  OutValuesToFrames();
}

void frmGenerator::sldF2_Click() {
  W.F2 = sldF2->value();
  OutValuesToFrames();
}

void frmGenerator::sldS_Click() {
  W.S = sldS->value();
  OutValuesToFrames();
}

void frmGenerator::SliderC_Click() {
  W.Const = SliderC->value();
  OutValuesToFrames();
}

// Locks the fine slider at 0 while the coarse one is at its maximum, so the sum never passes 1000
// Hz. The blocker keeps sldF2_Click from running, hence W.F2 and the titles are updated here.
// Moving F1 down again frees the fine slider but does not bring back its earlier value.
void frmGenerator::sldF1_Change() {
  if (sldF1->value() == sldF1->maximum()) {
    sldF2->setEnabled(false);
    {
      const QSignalBlocker quiet(sldF2);
      sldF2->setValue(0);
    }
    W.F2 = 0;
    OutValuesToFrames();
  } else {
    sldF2->setEnabled(true);
  }
}

void frmGenerator::optType_Click(int Index) { W.Type = Index; }

void frmGenerator::cmdAdd_Click() {
  if (RefuseRecordChange(windowTitle())) return;
  // At 0 Hz the phase would never advance, and the wave would come down to a constant.
  if (sldF1->value() == 0 && sldF2->value() == 0) {
    MsgBox(QStringLiteral("Значение частоты должно быть больше нуля."), vbExclamation, MessageText(5));
    return;
  }
  // A record without a sampling rate has no time axis to lay a wave on.
  if (FreqDesc <= 0) {
    MsgBox(QStringLiteral("Частота дискретизации записи должна быть больше нуля."), vbExclamation,
           MessageText(5));
    return;
  }
  // The values are stored only after all checks have passed, so a refused press leaves the earlier
  // settings in place.
  SaveSettingLong(kGeneratorSection, QStringLiteral("N"), N);
  SaveSettingLong(kGeneratorSection, QStringLiteral("A"), W.A);
  SaveSettingLong(kGeneratorSection, QStringLiteral("F1"), W.F1);
  SaveSettingDouble(kGeneratorSection, QStringLiteral("F2"), W.F2);
  SaveSettingLong(kGeneratorSection, QStringLiteral("S"), W.S);
  SaveSettingLong(kGeneratorSection, QStringLiteral("Type"), W.Type);
  SaveSettingLong(kGeneratorSection, QStringLiteral("Const"), W.Const);
  // Over the recorded frames: those never measured stay empty.
  const std::int32_t n = RecordedFrameCount();
  // The wave is added to both copies: the double one must hold the codes first.
  ConvertChangedSignalToDouble();
  // Samples of all channels lie frame by frame, so the next sample of channel N is kChannelCount
  // elements on. A = 1000 mV gives an amplitude of 1000 / 1.25 = 800 codes, and 50 Hz at 1000
  // frames per second gives 20 frames a period. The wave goes on top of what the channel holds, so
  // a second press adds it again, within the limit of 8000 codes.
  generator::AddWave(&SignalData(N, 1), &SignalDataR8(N, 1), kChannelCount, n, FreqDesc, W);
  RecordChangedWithDouble(N, 1, n, DataSaveAfter::Unsaved);
  AccountAllAndRefresh(-1);
}

// Zeroes the channel chosen on sldN over the recorded frames, without asking for confirmation.
// Both buffers are written here directly, so no conversion is needed before the change is
// reported. The wave settings are neither used nor stored.
void frmGenerator::cmdClear_Click() {
  if (RefuseRecordChange(windowTitle())) return;
  const std::int32_t n = RecordedFrameCount();
  for (std::int32_t f = 1; f <= n; ++f) {
    SignalData(N, f) = 0;
    SignalDataR8(N, f) = 0;
  }
  RecordChangedWithDouble(N, 1, n, DataSaveAfter::Unsaved);
  AccountAllAndRefresh(-1);
}

void frmGenerator::cmdClose_Click() { Unload(); }
