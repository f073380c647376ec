// The general parameters dialog: its controls, loading, the colour rows,
// the tab memory and the reset. Applying is in frmSetupParameters_apply.cpp.
#include "settings/frmSetupParameters.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/LineEditInput.h"
#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "settings/frmSetupColorType.h"
#include "settings/frmSetupParametersRows.h"
#include "settings/modSettingsInput.h"

using namespace setupparameters;

namespace {

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  // The name is more than a label: Form_Load finds the switches' check boxes by it, so renaming
  // one here means changing its row in the switch table too.
  c->setObjectName(QLatin1String(name));
  return c;
}

QLineEdit* NumberField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  // Only the width is fixed, converted from twips to pixels; the height is left to the style and
  // font.
  e->setFixedWidth(TwipsRect(0, 0, 855, 0).width());
  // Whole positive numbers: digits and control keys only.
  InstallKeyAsciiNumeric(e, false);
  SelectAllOnFocus(e);
  return e;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

// A field with its caption to the right, as one row of a tab.
void AddFieldRow(QGridLayout* g, int row, QLineEdit* field, QLabel* label) {
  g->addWidget(field, row, 0);
  g->addWidget(label, row, 1);
  // The buddy ties the caption to its field, which also lets accessibility tools name the field.
  label->setBuddy(field);
}

}  // namespace

frmSetupParameters::frmSetupParameters(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupParameters"));
  setWindowTitle(QStringLiteral("Параметры"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  // The order is fixed: Form_Load writes into the controls and looks some up by name, so they must
  // exist, and TakeLoaded has to see the loaded values rather than empty fields.
  BuildControls();
  Form_Load();
  formhost::TakeLoaded(this);
  // The rate and the pole count are the record's: a change of the record's
  // fields (another record, a cut) loads the window anew.
  formhost::FollowRecord(this, [] { Reload(); });
}

// The tabs are added in a fixed order, and their positions 0 to 3 are what SSTab1_Click saves.
// Inserting or moving a tab changes the meaning of a stored number, and adding one also needs the
// range check in Form_Load widened. No tab signal is connected here, because the first addTab
// already changes the current index and would overwrite the stored tab before it is read.
void frmSetupParameters::BuildControls() {
  SSTab1 = new QTabWidget(this);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));

  // "Общие"
  auto* general = new QWidget(SSTab1);
  chkVisibleChannels = Check(general, "chkVisibleChannels", "Скрывать отключенные каналы");
  chkColorType = Check(general, "chkColorType", "Цветовое различие типа каналов");
  chkFileLastLoad = Check(general, "chkFileLastLoad", "Автоматическая загрузка последнего файла");
  chkAutoY0 = Check(general, "chkAutoY0", "Автоматическое центрирование нулевой оси сигнала");
  chkViewRealTime =
      Check(general, "chkViewRealTime", "Отображение действительного времени в осциллограмме сигнала");
  txtClearanceBegin = NumberField(general, "txtClearanceBegin");
  txtClearanceEnd = NumberField(general, "txtClearanceEnd");
  txtScanTime = NumberField(general, "txtScanTime");
  Label4 = Caption(general, "Label4", "Начальный зазор (при настройке каналов биения вала)");
  Label5 = Caption(general, "Label5", "Конечный зазор (при настройке каналов биения вала)");
  Label6 = Caption(general, "Label6", "Время сканирования каналов, мс");
  {
    auto* v = new QVBoxLayout(general);
    for (QCheckBox* c : {chkVisibleChannels, chkColorType, chkFileLastLoad, chkAutoY0, chkViewRealTime})
      v->addWidget(c);
    auto* g = new QGridLayout;
    AddFieldRow(g, 0, txtClearanceBegin, Label4);
    AddFieldRow(g, 1, txtClearanceEnd, Label5);
    AddFieldRow(g, 2, txtScanTime, Label6);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    // The stretch takes the spare height, so the rows stay together at the top of the tab.
    v->addStretch();
  }
  SSTab1->addTab(general, QStringLiteral("Общие"));

  // "Обработка"
  auto* processing = new QWidget(SSTab1);
  chkAccountOffset =
      Check(processing, "chkAccountOffset", "Учитывать начальное смещение в сигналах биения вала");
  chkStatusFilterConst =
      Check(processing, "chkStatusFilterConst", "Фильтрация постоянной составляющей в сигналах");
  chkStatusFilterBienie =
      Check(processing, "chkStatusFilterBienie", "Фильтрация сигналов биения вала (0-20 Гц)");
  txtFreqDesc = NumberField(processing, "txtFreqDesc");
  txtPolus = NumberField(processing, "txtPolus");
  Label2 = Caption(processing, "Label2", "Частота дескритизации, Гц");
  Label3 = Caption(processing, "Label3", "Количество полюсов ротора генератора");
  chkSignalParameterMax =
      Check(processing, "chkSignalParameterMax", "Вывод максимальных значений параметров сигнала");
  chkClearData = Check(processing, "chkClearData", "Очистка предыдущих данных при непрерывном сборе");
  chkRecordAuto = Check(processing, "chkRecordAuto", "Автоматический запуск измерений");
  {
    auto* v = new QVBoxLayout(processing);
    for (QCheckBox* c : {chkAccountOffset, chkStatusFilterConst, chkStatusFilterBienie}) v->addWidget(c);
    auto* g = new QGridLayout;
    AddFieldRow(g, 0, txtFreqDesc, Label2);
    AddFieldRow(g, 1, txtPolus, Label3);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    for (QCheckBox* c : {chkSignalParameterMax, chkClearData, chkRecordAuto}) v->addWidget(c);
    v->addStretch();
  }
  SSTab1->addTab(processing, QStringLiteral("Обработка"));

  // "Напоминание"
  auto* reminders = new QWidget(SSTab1);
  chkReminderConvertFile = Check(reminders, "chkReminderConvertFile", "Конвертация файлов предыдущих версий");
  chkReminderOverload = Check(reminders, "chkReminderOverload", "Перегрузка в данных сигнала");
  chkReminderClearenceMin =
      Check(reminders, "chkReminderClearenceMin", "Возможность задевания датчика о вал");
  chkReminderClearenceMax =
      Check(reminders, "chkReminderClearenceMax", "Возможность нахождения вала вне измеряемого диапазона");
  chkReminderFileSave = Check(reminders, "chkReminderFileSave", "Необходимость сохранения файла");
  chkReminderDetectADC =
      Check(reminders, "chkReminderDetectADC", "Наличие подключения измерительного блока к компьютеру");
  chkReminderChannelConnect =
      Check(reminders, "chkReminderChannelConnect", "Проверка наличия физического подключения к каналам");
  Frame1 = new QGroupBox(QStringLiteral("Допустимая частота дискретизации"), reminders);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  // These three fields have the group box as parent, and its own grid below arranges them; the
  // reminders layout only places the box as a whole.
  txtFreqDescGoodBienie = NumberField(Frame1, "txtFreqDescGoodBienie");
  txtFreqDescGoodVibro = NumberField(Frame1, "txtFreqDescGoodVibro");
  txtFreqDescGoodVitok = NumberField(Frame1, "txtFreqDescGoodVitok");
  Label7 = Caption(Frame1, "Label7", "канал биения");
  Label8 = Caption(Frame1, "Label8", "канал вибрации");
  Label9 = Caption(Frame1, "Label9", "канал измерительного витка");
  {
    auto* v = new QVBoxLayout(reminders);
    for (QCheckBox* c :
         {chkReminderConvertFile, chkReminderOverload, chkReminderClearenceMin, chkReminderClearenceMax,
          chkReminderFileSave, chkReminderDetectADC, chkReminderChannelConnect})
      v->addWidget(c);
    auto* g = new QGridLayout(Frame1);
    AddFieldRow(g, 0, txtFreqDescGoodBienie, Label7);
    AddFieldRow(g, 1, txtFreqDescGoodVibro, Label8);
    AddFieldRow(g, 2, txtFreqDescGoodVitok, Label9);
    g->setColumnStretch(1, 1);
    v->addWidget(Frame1);
    v->addStretch();
  }
  SSTab1->addTab(reminders, QStringLiteral("Напоминание"));

  SSTab1->addTab(BuildColorTab(), QStringLiteral("Цвета"));

  cmdReset = new QPushButton(QStringLiteral("Сброс"), this);
  cmdApply = new QPushButton(QStringLiteral("Применить"), this);
  cmdOK = new QPushButton(QStringLiteral("ОК"), this);
  cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
  cmdReset->setObjectName(QStringLiteral("cmdReset"));
  cmdApply->setObjectName(QStringLiteral("cmdApply"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdReset, cmdApply, cmdOK, cmdCancel}) {
    // Focus on another button must not take Enter over from cmdOK, least of all for the reset
    // button.
    b->setAutoDefault(false);
    const QSize least = TwipsRect(0, 0, 1095, 375).size();
    // 1095 by 375 twips is the lower limit. The width may grow for a long caption and the height
    // for a style that needs more, so the text is not cut off in a larger font.
    b->setFixedSize(ButtonWidthForText(b, least.width()), std::max(least.height(), b->sizeHint().height()));
  }
  cmdOK->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {cmdReset, cmdApply, cmdOK, cmdCancel}) buttons->addWidget(b);
  auto* root = new QVBoxLayout(this);
  root->addWidget(SSTab1);
  root->addLayout(buttons);

  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Builds one swatch and one caption per colour, then places them. The colour index i identifies a
// colour in the object names, in kColorRows and in the arrays; the row on screen is a separate
// number.
QWidget* frmSetupParameters::BuildColorTab() {
  auto* tab = new QWidget(SSTab1);
  auto* g = new QGridLayout(tab);
  const QSize swatchSize = TwipsRect(0, 0, 255, 255).size();
  for (int i = 0; i < kColorCount; ++i) {
    auto* swatch = new QLabel(tab);
    swatch->setObjectName(QStringLiteral("pctColor_%1").arg(i));
    swatch->setFixedSize(swatchSize);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    // PaintSwatch sets only the palette's window colour, and a label does not fill its background
    // with it unless this is on.
    swatch->setAutoFillBackground(true);
    // Without tracking, move events come only while a button is held down, and the caption would
    // not be underlined on mere hovering.
    swatch->setMouseTracking(true);
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->installEventFilter(this);
    auto* caption = new QLabel(QString::fromUtf8(kColorRows[i].caption), tab);
    caption->setObjectName(QStringLiteral("Label1_%1").arg(i));
    caption->setMouseTracking(true);
    caption->setCursor(Qt::PointingHandCursor);
    caption->installEventFilter(this);
    pctColor_[static_cast<std::size_t>(i)] = swatch;
    label1_[static_cast<std::size_t>(i)] = caption;
  }
  // This loop needs the arrays filled by the one above, because the order on screen differs from
  // the index order: row r shows colour kColorRowOrder[r]. That table must name each index once,
  // or a pair is left without a place in the grid.
  for (int row = 0; row < kColorCount; ++row) {
    const int i = kColorRowOrder[row];
    g->addWidget(pctColor(i), row, 0);
    g->addWidget(Label1(i), row, 1);
  }
  cmdSelectColorType = new QPushButton(QStringLiteral("Типы"), tab);
  cmdSelectColorType->setObjectName(QStringLiteral("cmdSelectColorType"));
  cmdSelectColorType->setAutoDefault(false);
  g->addWidget(cmdSelectColorType, 0, 2);
  g->setColumnStretch(1, 1);
  // The row after the last colour is empty and takes the spare height, which keeps the colour rows
  // close together.
  g->setRowStretch(kColorCount, 1);
  connect(cmdSelectColorType, &QPushButton::clicked, this, [this] { cmdSelectColorType_Click(); });
  return tab;
}

// Copies the globals into the controls and the colours into swatch_. The stored tab is selected
// last, and only then is the tab signal connected.
void frmSetupParameters::Form_Load() {
  // Each switch row pairs a control name with the variable behind it. The result of findChild is
  // used without a test, so every row has to name a check box made in BuildControls.
  ForEachSwitch(
      [this](const SwitchRow& r) { findChild<QCheckBox*>(QLatin1String(r.control))->setChecked(*r.var); });
  // Loaded apart from the switch rows: any value other than 0 ticks the box.
  chkClearData->setChecked(SolidClerData != 0);
  const std::pair<QLineEdit*, std::int32_t> numbers[] = {{txtClearanceBegin, ClearanceBegin},
                                                         {txtClearanceEnd, ClearanceEnd},
                                                         {txtScanTime, ScanTime},
                                                         {txtFreqDesc, FreqDesc},
                                                         {txtPolus, Polus},
                                                         {txtFreqDescGoodBienie, FreqDescGoodBienie},
                                                         {txtFreqDescGoodVibro, FreqDescGoodVibro},
                                                         {txtFreqDescGoodVitok, FreqDescGoodVitok}};
  for (const auto& [box, value] : numbers) box->setText(QString::number(value));
  for (int i = 0; i < kColorCount; ++i) {
    // swatch_ is a working copy. Choosing a colour changes only this copy, so the variable behind
    // the row keeps its value while the user tries colours out.
    swatch_[static_cast<std::size_t>(i)] = *kColorRows[i].var;
    PaintSwatch(i);
  }
  // The tab shown last; a stored number without a tab shows the first.
  std::int32_t tab = GetSettingInteger(QStringLiteral("Config"), QStringLiteral("ParametersTab"), 0);
  // The limits match the four tabs of BuildControls: a stored 3 opens the colours, a stored 4 or
  // -1 falls back to 0.
  if (tab < 0 || tab > 3) tab = 0;
  SSTab1->setCurrentIndex(tab);
  // Writes the checked number back, so a stored 7 is replaced by 0 at once. The direct call is
  // needed because the signal is not connected yet.
  SSTab1_Click();
  connect(SSTab1, &QTabWidget::currentChanged, this, [this] { SSTab1_Click(); });
}

// Takes the colour from the working copy, so it has to be called again after each change of
// swatch_. The palette is copied, changed in one role and set back, which leaves the label's other
// colours alone.
void frmSetupParameters::PaintSwatch(int i) {
  QLabel* s = pctColor(i);
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, VbColor(SwatchColor(i)));
  s->setPalette(pal);
}

// The font itself is the only record of which caption is underlined; -1 means none.
int frmSetupParameters::UnderlinedLabel() const {
  for (int i = 0; i < kColorCount; ++i)
    if (Label1(i)->font().underline()) return i;
  return -1;
}

// Underlines one caption and clears the others in the same pass, so two are never underlined after
// it. An index that matches no row, such as -1, clears them all.
void frmSetupParameters::UnderLineLabelColor(int Index) {
  for (int i = 0; i < kColorCount; ++i) {
    QFont f = Label1(i)->font();
    f.setUnderline(i == Index);
    Label1(i)->setFont(f);
  }
}

void frmSetupParameters::SelectColor(int Index) {
  // Callers may pass an index that matches no colour; nothing happens then.
  if (Index < 0 || Index >= kColorCount) return;
  // c carries the present colour into the chooser and the chosen one back out. When the chooser is
  // cancelled, the copy and the swatch stay as they are.
  QColor c = VbColor(SwatchColor(Index));
  if (!ChooseColor(c)) return;
  // Qt and the stored settings hold colours in different forms, hence VbColor on the way in and
  // VbColorOf on the way back.
  swatch_[static_cast<std::size_t>(Index)] = VbColorOf(c.rgb());
  PaintSwatch(Index);
}

// Serves all swatches and captions through one filter, finding the row by comparing pointers.
// Leaving a row is not handled here, so the underline stays until the pointer moves over another
// one.
bool frmSetupParameters::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
    for (int i = 0; i < kColorCount; ++i) {
      const bool onSwatch = watched == pctColor(i);
      const bool onLabel = watched == Label1(i);
      if (!onSwatch && !onLabel) continue;
      if (t == QEvent::MouseMove) {
        UnderLineLabelColor(i);
      } else {
        // A swatch answers any button, a caption a click of the left one.
        const auto* me = static_cast<QMouseEvent*>(event);
        if (onSwatch || me->button() == Qt::LeftButton) SelectColor(i);
      }
      // The event is not swallowed, so the label still gets it. A watched object belongs to one
      // row at most, so the search can end here.
      return false;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Saved at every change of tab and not tied to Apply, so the tab is remembered even when the
// dialog is cancelled.
void frmSetupParameters::SSTab1_Click() {
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ParametersTab"), SSTab1->currentIndex());
}

void frmSetupParameters::cmdSelectColorType_Click() {
  // Over this dialog, which waits without an event loop of its own.
  frmSetupColorType* d = frmSetupColorType::Load(this);
  // Modality has to be set before show(), as a change has no effect on a visible window. It blocks
  // this dialog while the other is open, although show() returns at once.
  d->setWindowModality(Qt::WindowModal);
  d->show();
  d->raise();
  d->activateWindow();
}

// The two questions decide different things. Cancelling the first leaves everything as it was; the
// second comes after the reset, so cancelling it only keeps the program running and does not bring
// the settings back.
void frmSetupParameters::cmdReset_Click() {
  const QString title = MessageText(5);
  if (AskToDiscard(QStringLiteral("Удалить все настройки и восстановить все параметры по умолчанию?"), title,
                   vbOKCancel) != vbOK)
    return;
  ResetConfigReg();
  if (MsgBox(QStringLiteral("Настройки удалены и восстановлены все параметры по умолчанию,\r\n"
                            "необходимо перезапустить программу."),
             vbOKCancel + vbInformation, title) != vbOK)
    return;
  // The program ends: what the closing windows would save on their way out
  // stays out of the emptied store.
  HoldSettingWrites(true);
  Host().CloseMain();
  // The hold stays only when a main window exists and is no longer visible. With none, or with one
  // still shown, saving is allowed again, otherwise later changes in the running program would be
  // lost. From CloseMain on no member of this dialog is used, so it does not matter here whether
  // the dialog was closed as well.
  QWidget* main = Host().Window();
  if (!main || main->isVisible()) HoldSettingWrites(false);  // nothing closed: the program goes on
}

void frmSetupParameters::cmdApply_Click() { (void)ApplyParameters(); }

void frmSetupParameters::cmdOK_Click() {
  // When ApplyParameters refuses, the dialog stays open with everything that was entered.
  if (ApplyParameters()) Unload();
}

// Drops the edited fields and the colour copies held in swatch_; what an earlier Apply stored is
// not undone.
void frmSetupParameters::cmdCancel_Click() { Unload(); }

// Esc and the close box.
void frmSetupParameters::reject() { Unload(); }
