/*
 * Builds a synthetic marker signal in one channel of the record from values typed or stepped in a
 * dialog. The constructor loads the stored values, and BindField then ties each number to its
 * field and spin control, so the members are always what a build reads. Both ОК and Применить go
 * through BuildOtmetchick, which makes all its checks and questions before the first write, then
 * fills the channel, relabels it and refreshes the program's views. Only ОК, after a successful
 * build, writes the values back to the settings and closes.
 */
#include "tools/service/frmServiceOtmetchick.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/LineEditInput.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "datafiles/modFileCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "tools/ToolWidgets.h"
#include "tools/service/SignalSynthesis.h"

namespace {

const QString kOtmetchickSection = QStringLiteral("Otmetchick");
const QString kOtmetchickTitle = QStringLiteral("Искусственный отметчик");

}  // namespace

frmServiceOtmetchick::frmServiceOtmetchick(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmServiceOtmetchick"));
  setWindowTitle(kOtmetchickTitle);

  // The range bounds only what the spin control can reach. Text typed in the field is not held to
  // it, so BuildOtmetchick checks the channel numbers again before it uses them as indexes.
  const auto spin = [this](const char* name, int lo, int hi) {
    auto* s = new UpDownControl(this);
    s->setObjectName(QLatin1String(name));
    s->SetRange(lo, hi);
    return s;
  };
  const auto field = [this](const char* name) {
    QLineEdit* e = MakeField(this, name);
    InstallKeyAsciiNumeric(e, false);
    e->setFixedWidth(56);
    e->setAlignment(Qt::AlignRight);
    return e;
  };
  txtPeriodN = field("txtPeriodN");
  udPeriodN = spin("udPeriodN", 1, 1024);
  txtChannelA = field("txtChannelA");
  udChannelA = spin("udChannelA", 1, kChannelCount);
  lblChannelA = new QLabel(QStringLiteral("Опорный канал"), this);
  lblChannelA->setObjectName(QStringLiteral("lblChannelA"));
  txtChannelO = field("txtChannelO");
  udChannelO = spin("udChannelO", 1, kChannelCount);
  txtShiftF = field("txtShiftF");
  udShiftF = spin("udShiftF", 0, 359);
  lblShiftF = new QLabel(QStringLiteral("Фазовый сдвиг"), this);
  lblShiftF->setObjectName(QStringLiteral("lblShiftF"));
  fraFront = new QGroupBox(this);
  fraFront->setObjectName(QStringLiteral("fraFront"));
  // Both buttons have fraFront as parent, and Qt lets only one auto-exclusive radio button per
  // parent be checked, so no button group is needed.
  optFront[0] = new QRadioButton(QStringLiteral("Срабатывание отметчика по фронту"), fraFront);
  optFront[1] = new QRadioButton(QStringLiteral("Срабатывание отметчика по спаду"), fraFront);
  optFront[0]->setObjectName(QStringLiteral("optFront_0"));
  optFront[1]->setObjectName(QStringLiteral("optFront_1"));
  auto* front = new QVBoxLayout(fraFront);
  front->addWidget(optFront[0]);
  front->addWidget(optFront[1]);
  chkOnZero = new QCheckBox(QStringLiteral("Срабатывание отметчика при переходе через ноль"), this);
  chkOnZero->setObjectName(QStringLiteral("chkOnZero"));
  cmdOK = MakeButton(this, QStringLiteral("ОК"), "cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = MakeButton(this, QStringLiteral("Отмена"), "cmdCancel");
  cmdApply = MakeButton(this, QStringLiteral("Применить"), "cmdApply");

  auto* g = new QGridLayout;
  g->setHorizontalSpacing(4);
  const auto row = [&](int r, QLabel* label, QLineEdit* e, UpDownControl* s) {
    g->addWidget(label, r, 0);
    g->addWidget(e, r, 1);
    g->addWidget(s, r, 2);
  };
  row(0, new QLabel(QStringLiteral("Количество периодов"), this), txtPeriodN, udPeriodN);
  row(1, new QLabel(QStringLiteral("Канал отметчика"), this), txtChannelO, udChannelO);
  row(2, lblShiftF, txtShiftF, udShiftF);
  row(3, lblChannelA, txtChannelA, udChannelA);
  g->setColumnStretch(3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {cmdOK, cmdCancel, cmdApply}) buttons->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  v->addLayout(g);
  v->addWidget(chkOnZero);
  v->addWidget(fraFront);
  v->addLayout(buttons);
  // Taken after all rows and buttons are in the layout, since the size hint is computed from them;
  // a widget added later would not get room.
  setFixedSize(sizeHint());

  // Form_Load: each field shows its stored value; its spin control starts
  // there, within its own range.
  PeriodN = GetSettingLong(kOtmetchickSection, QStringLiteral("PeriodN"), 16);
  ChannelA = GetSettingLong(kOtmetchickSection, QStringLiteral("ChannelA"), 1);
  ChannelO = GetSettingLong(kOtmetchickSection, QStringLiteral("ChannelO"), 32);
  ShiftF = GetSettingLong(kOtmetchickSection, QStringLiteral("ShiftF"), 0);
  Front = GetSettingBool(kOtmetchickSection, QStringLiteral("Front"), true);
  OnZero = GetSettingLong(kOtmetchickSection, QStringLiteral("OnZero"), 1);
  // The values must be read before this: BindField shows the current number at once and keeps the
  // member's address for later edits.
  BindField(txtPeriodN, udPeriodN, &PeriodN);
  BindField(txtChannelA, udChannelA, &ChannelA);
  BindField(txtChannelO, udChannelO, &ChannelO);
  BindField(txtShiftF, udShiftF, &ShiftF);
  optFront[Front ? 0 : 1]->setChecked(true);
  chkOnZero->setChecked(OnZero > 0);
  // setChecked does not raise clicked, so the enabled state that fits the loaded OnZero has to be
  // set by hand here.
  ConfigElements();

  for (int i = 0; i < 2; ++i)
    connect(optFront[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { optFront_Click(i); });
  connect(chkOnZero, &QCheckBox::clicked, this, [this] { chkOnZero_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
}

frmServiceOtmetchick::~frmServiceOtmetchick() = default;

// Field, spin control and number are linked one way round: the spin control writes the field, the
// field writes *value, and nothing moves the spin control after typing. With the spin control at
// 16 and 20 typed, a step to 17 puts 17 in the field, not 21.
void frmServiceOtmetchick::BindField(QLineEdit* field, UpDownControl* spin, std::int32_t* value) {
  field->setText(QString::number(*value));
  {
    const QSignalBlocker quiet(spin);
    spin->SetValue(*value);
  }
  // Connected after the first setText, so showing a stored number does not write it back. Text
  // that TextToLong refuses leaves *value alone, and a build then uses the last accepted number,
  // not the text on screen.
  connect(field, &QLineEdit::textChanged, this, [field, value] {
    std::int32_t v = 0;
    if (TextToLong(field->text(), &v)) *value = v;
  });
  // setText raises textChanged, so the handler above stores the number; a step needs no second
  // write to *value.
  connect(spin, &UpDownControl::Change, this, [field](int v) { field->setText(QString::number(v)); });
}

// Esc in a QDialog arrives here, so it takes the same path as the Отмена button and saves nothing.
void frmServiceOtmetchick::reject() { cmdCancel_Click(); }

// The two groups are opposites: with OnZero above 0 the reference channel and the edge choice are
// open and the phase shift is greyed, otherwise the reverse. Call it after each change of OnZero.
void frmServiceOtmetchick::ConfigElements() {
  const bool zero = OnZero > 0;
  for (QWidget* w : {static_cast<QWidget*>(lblChannelA), static_cast<QWidget*>(txtChannelA),
                     static_cast<QWidget*>(udChannelA), static_cast<QWidget*>(fraFront)})
    w->setEnabled(zero);
  for (QRadioButton* o : optFront) o->setEnabled(zero);
  for (QWidget* w :
       {static_cast<QWidget*>(lblShiftF), static_cast<QWidget*>(txtShiftF), static_cast<QWidget*>(udShiftF)})
    w->setEnabled(!zero);
}

void frmServiceOtmetchick::optFront_Click(int Index) { Front = Index == 0; }

void frmServiceOtmetchick::chkOnZero_Click() {
  OnZero = chkOnZero->isChecked() ? 1 : 0;
  ConfigElements();
}

// Returns false with the record untouched when a value is out of range, nothing is recorded, the
// data is held, the user declines, or the reference channel is off. With channel 33 typed, for
// example, the first test ends it before any array is indexed.
bool frmServiceOtmetchick::BuildOtmetchick() {
  // The pulses divide the recorded frames; frames never recorded keep what
  // they hold.
  const std::int32_t n = RecordedFrameCount();
  if (PeriodN <= 0 || ChannelA < 1 || ChannelA > kChannelCount || ChannelO < 1 || ChannelO > kChannelCount ||
      n <= 0)
    return false;
  if (RefuseWhileHeld(kOtmetchickTitle)) return false;
  // The question comes up only for a channel that is switched on, because its samples are
  // overwritten from frame 1 to n.
  if (ChannelOn(ChannelO) == 1 &&
      AskToDiscard(QStringLiteral("Предлагаемый канал отметчика, занят. Заменить?"), kOtmetchickTitle) ==
          vbNo)
    return false;
  if (ChannelOn(ChannelA) == 0) {
    MsgBox(QStringLiteral("Опорный канал отключен!"), vbExclamation, kOtmetchickTitle);
    return false;
  }
  // One copy of the number serves all the writes and notices below, so they concern the same
  // channel.
  const std::int32_t o = ChannelO;
  for (std::int32_t f = 1; f <= n; ++f) {
    SignalData(o, f) = 0;
    SignalDataR8(o, f) = 0;
  }
  // The loop above has cleared the channel, so only the pulse frames need a value here. SignalData
  // and SignalDataR8 get the same codes in both loops and must stay in step.
  for (const std::int32_t f : marker::PulseFrames(n, PeriodN, ShiftF)) {
    SignalData(o, f) = marker::kPulseCode;
    SignalDataR8(o, f) = marker::kPulseCode;
  }
  // The channel's old description is replaced along with its samples, and the flag is set before
  // CountChannelsOn so that the count includes this channel.
  ChannelOn(o) = 1;
  ChannelType(o) = 3;
  ChannelPlace(o).clear();
  ChannelDirect(o).clear();
  ChannelSensorName(o) = QStringLiteral("Искусственный");
  CountChannelsOn();
  // The range 1..n is exactly what was rewritten; the notices come before the refreshes, and the
  // message boxes last, when the windows have been updated.
  RecordChangedWithDouble(o, 1, n, DataSaveAfter::Kept);
  RecordRelabelled();
  Host().RefreshToolbarChannels();
  Host().RefreshToolbarMainMenu();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
  MsgBox(QStringLiteral("Искусственный отметчик успешно сформирован."), vbInformation, kOtmetchickTitle);
  SayEditStaysInMemory(kOtmetchickTitle);
  return true;
}

// The result is dropped and the dialog stays open. Closing with Отмена afterwards leaves the built
// marker in the record but not the values in the settings.
void frmServiceOtmetchick::cmdApply_Click() { BuildOtmetchick(); }

void frmServiceOtmetchick::cmdOK_Click() {
  // A refused build keeps the dialog open with its entries, so the user can correct them, and the
  // stored settings remain as they were.
  if (!BuildOtmetchick()) return;
  SaveSettingLong(kOtmetchickSection, QStringLiteral("PeriodN"), PeriodN);
  SaveSettingLong(kOtmetchickSection, QStringLiteral("ChannelA"), ChannelA);
  SaveSettingLong(kOtmetchickSection, QStringLiteral("ChannelO"), ChannelO);
  SaveSettingLong(kOtmetchickSection, QStringLiteral("ShiftF"), ShiftF);
  SaveSettingBool(kOtmetchickSection, QStringLiteral("Front"), Front);
  SaveSettingLong(kOtmetchickSection, QStringLiteral("OnZero"), OnZero);
  Unload();
}

void frmServiceOtmetchick::cmdCancel_Click() { Unload(); }
