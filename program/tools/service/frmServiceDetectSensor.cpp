/*
 * Calibrates a runout sensor step by step: the operator sets a gap and presses OK, and the level
 * of the chosen channel is read and entered in the grid. StepNumber is the gap to read next;
 * cmdOK_Click advances it after a good reading and Reset returns it to 0. From the second reading
 * on, each pair of neighbouring levels gives a sensitivity, and from the third on RecommendRange
 * searches these for a range within the RazbrosIOP tolerance. The last step also copies the
 * finished table to the clipboard.
 */
#include "tools/service/frmServiceDetectSensor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Kelvora.h"
#include "acquisition/modError.h"
#include "common/rounding.h"
#include "core/LineEditInput.h"
#include "core/RecordHold.h"
#include "core/KeyedStatusBar.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "tools/ToolWidgets.h"
#include "tools/modSound.h"
#include "tools/service/CalibrationMath.h"

namespace {

constexpr std::int32_t kReadFrames = 1024;
constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 100;
constexpr int kGridColumns = 4;
constexpr int kGridWidth = 4 * 96;

// Uses the same product as the grid's gap column, so the prompt for step s names the gap shown in
// row s + 1.
QString GapPrompt(std::int32_t step) {
  return QStringLiteral("Установите зазор: ") + QString::number(step * runout::kGapStep) +
         QStringLiteral(" мкм");
}

}  // namespace

frmServiceDetectSensor::frmServiceDetectSensor(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmServiceDetectSensor"));
  setWindowTitle(QStringLiteral("Тарировка датчиков биения"));

  cmbChannel = new QComboBox(this);
  cmbChannel->setObjectName(QStringLiteral("cmbChannel"));
  for (int n = 1; n <= kChannelCount; ++n) cmbChannel->addItem(QString::number(n));
  txtSensor = MakeField(this, "txtSensor");
  txtRemark = MakeField(this, "txtRemark");
  txtRazbros = MakeField(this, "txtRazbros");
  InstallKeyAsciiNumeric(txtRazbros, false);
  txtRazbros->setMaximumWidth(60);

  // One row more than there are steps: row 0 holds the titles, and step s, counted from 0, goes
  // into row s + 1.
  MSFlexGrid = MakeTextGrid(this, "MSFlexGrid", runout::kSteps + 1, kGridColumns, 1, 1);
  // The scroll bar gets room of its own, so that it takes nothing from the width shared by the
  // columns.
  MSFlexGrid->setFixedSize(kGridWidth + MSFlexGrid->verticalScrollBar()->sizeHint().width() + 4, 300);
  SetEqualColumnWidths(MSFlexGrid, kGridWidth);

  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  txtInfo->setFixedHeight(txtInfo->fontMetrics().lineSpacing() * 3 + 12);

  cmdOK = MakeButton(this, QStringLiteral("ОК"), "cmdOK");
  cmdReset = MakeButton(this, QStringLiteral("Сброс"), "cmdReset");
  cmdCopy = MakeButton(this, QStringLiteral("Копировать"), "cmdCopy");
  cmdClose = MakeButton(this, QStringLiteral("Закрыть"), "cmdClose");

  StatusBar = new KeyedStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->AddPanel(QStringLiteral("Info"), QString(), KeyedStatusBar::Size::Spring);
  StatusBar->SetFreeText(QStringLiteral("Info"));  // a message

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Канал №"), this), 0, 0);
  fields->addWidget(cmbChannel, 0, 1, Qt::AlignLeft);
  fields->addWidget(new QLabel(QStringLiteral("Датчик"), this), 1, 0);
  fields->addWidget(txtSensor, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("Примечание"), this), 2, 0);
  fields->addWidget(txtRemark, 2, 1);
  auto* razbros = new QHBoxLayout;
  razbros->addWidget(new QLabel(QStringLiteral("Допустимое значение отклонения (%)"), this));
  razbros->addWidget(txtRazbros);
  razbros->addStretch();
  fields->addLayout(razbros, 3, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdOK, cmdReset, cmdCopy, cmdClose}) buttons->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 0);
  v->setSpacing(4);
  v->addLayout(fields);
  v->addWidget(MSFlexGrid);
  v->addWidget(txtInfo);
  v->addLayout(buttons);
  v->addWidget(StatusBar);
  setFixedSize(sizeHint());

  // Form_Load
  txtSensor->setText(SensorName);
  txtRemark->setText(SensorRem);
  txtRazbros->setText(QString::number(RazbrosIOP));
  const QStringList titles{QStringLiteral("Зазор, мкм"), QStringLiteral("Уровень, мВ"),
                           QStringLiteral("Кпр, мВ/мкм"), QStringLiteral("Разброс, %")};
  for (int c = 0; c < kGridColumns; ++c) SetCellText(MSFlexGrid, 0, c, titles[c]);
  for (int r = 1; r <= runout::kSteps; ++r)
    SetCellText(MSFlexGrid, r, 0, QString::number((r - 1) * runout::kGapStep));
  WidenColumnsToTexts(MSFlexGrid);
  // The size is taken a second time because the titles and gaps, which the columns are fitted to,
  // were not in the grid at the first.
  setFixedSize(sizeHint());
  MSFlexGrid->setCurrentCell(1, 1);
  cmbChannel->setCurrentIndex(0);
  Reset();

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  // Connected after the stored tolerance has been put into the field, so opening the window does
  // not save it again.
  connect(txtRazbros, &QLineEdit::textChanged, this, [this] { txtRazbros_Change(); });
}

// The child widgets are deleted only after this body has run, so their texts can still be read
// here. The tolerance is not among them: txtRazbros_Change saves it at each edit.
frmServiceDetectSensor::~frmServiceDetectSensor() {
  // Form_Unload
  SensorName = txtSensor->text();
  SensorRem = txtRemark->text();
  SaveSetting(kSensorSection, QStringLiteral("SensorName"), SensorName);
  SaveSetting(kSensorSection, QStringLiteral("SensorRem"), SensorRem);
}

// Esc and the close box act as "Закрыть", wherever the focus is.
void frmServiceDetectSensor::reject() { cmdClose_Click(); }

QString frmServiceDetectSensor::StatusText() const { return StatusBar->Text(QStringLiteral("Info")); }

void frmServiceDetectSensor::SetStatus(const QString& text) {
  StatusBar->SetText(QStringLiteral("Info"), text);
}

// Starts a new calibration: clears the measured columns but keeps the gaps in column 0, and frees
// the channel choice. StepKpr need not be cleared, since step s passes on only its first s values,
// and steps 1 to s have written those anew.
void frmServiceDetectSensor::Reset() {
  StepNumber = 0;
  StepLevel.fill(0);
  for (int r = 1; r <= runout::kSteps; ++r)
    for (int c = 1; c < kGridColumns; ++c) SetCellText(MSFlexGrid, r, c, QString());
  txtInfo->clear();
  cmdOK->setEnabled(true);
  cmbChannel->setEnabled(true);
  cmdReset->setEnabled(false);
  cmdCopy->setEnabled(false);
  SetStatus(GapPrompt(0));
}

// Reads synchronously into DataChannelsADC and returns the library's code, 0 for success, or -1 if
// the function could not be obtained. It enables OK again whatever the result, so a caller that
// wants OK disabled must do that after this call.
std::int32_t frmServiceDetectSensor::ReadLevels() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  cmdOK->setEnabled(false);
  cmdClose->setEnabled(false);
  auto* read = KelvoraExport<decltype(ReadDataChannels)>("ReadDataChannels");
  const std::int32_t code = read ? read(&DataChannelsADC(1, 1), kReadFrames) : -1;
  // The operator hears that the reading is over, whatever came of it.
  Tones().Tone(kBeepHz, kBeepMs);
  cmdOK->setEnabled(true);
  cmdClose->setEnabled(true);
  QApplication::restoreOverrideCursor();
  return code;
}

void frmServiceDetectSensor::cmdOK_Click() {
  const std::int32_t s = StepNumber;
  const int n = cmbChannel->currentIndex() + 1;
  if (s < 0 || s >= runout::kSteps || n < 1) return;
  // The module is read on a connection of its own: never beside a
  // measurement's stream (nor while a report holds the program).
  if (RefuseModuleConnection(windowTitle())) return;
  const std::int32_t code = ReadLevels();
  // The combo index starts at 0 and channels at 1, hence n. The value is stored before the code is
  // checked; after a failure StepNumber stays, so the next OK overwrites it.
  StepLevel[static_cast<std::size_t>(s)] = kelvora::CInt(DataChannelsADC(n, 1));
  if (code != 0) {
    // A missing library (-1) has been reported by its loader. The next OK
    // reads the same gap again.
    if (code != -1) OutErrorE140(code);
    return;
  }
  // The grid shows millivolts, while StepLevel keeps the code itself, which IntervalKpr works
  // from.
  SetCellText(MSFlexGrid, s + 1, 1, QString::number(runout::LevelMv(StepLevel[static_cast<std::size_t>(s)])));
  cmdReset->setEnabled(true);
  cmdCopy->setEnabled(true);
  // Locked from the first good reading until Reset, so that all levels of one table come from the
  // same channel.
  cmbChannel->setEnabled(false);
  if (s >= 1) {
    // Two levels bound one interval: at s = 1, StepLevel[0] and StepLevel[1] give StepKpr[0],
    // shown in row 2. Step 0 has no interval, so row 1 stays without a sensitivity.
    const float kpr = runout::IntervalKpr(StepLevel[static_cast<std::size_t>(s - 1)],
                                          StepLevel[static_cast<std::size_t>(s)]);
    StepKpr[static_cast<std::size_t>(s - 1)] = kpr;
    // A dead sensor ends the run: StepNumber is not advanced and OK stays disabled until Reset.
    // The level just read remains in the grid and can still be copied.
    if (runout::IsDead(kpr)) {
      const QString text = runout::DeadSensorText(kpr);
      cmdOK->setEnabled(false);
      SetStatus(text);
      MsgBox(text, vbCritical, QStringLiteral("Ошибка"));
      return;
    }
    SetCellText(MSFlexGrid, s + 1, 2, FormatStandard(kpr));
  }
  // A range is searched for once there are at least two intervals to compare, which takes three
  // levels.
  if (s >= 2) RecommendRange(s);
  // Comes after RecommendRange, so the copied text includes the final recommendation. StepNumber
  // stays at the last step, and OK remains off until Reset.
  if (s == runout::kSteps - 1) {
    CopyData();
    cmdOK->setEnabled(false);
    SetStatus(QStringLiteral("Тарировка закончена, копия в буфере обмена."));
  } else {
    StepNumber = s + 1;
    SetStatus(GapPrompt(StepNumber));
  }
}

// Searches all s intervals again after each reading, since a new one can change the recommended
// range, and so rewrites the whole spread column. Interval j lies between steps j and j + 1 and is
// shown in row j + 2: s = 2 fills rows 2 and 3. When nothing is found, the stored results become 0
// and the cells are emptied.
void frmServiceDetectSensor::RecommendRange(std::int32_t s) {
  const runout::Recommendation r = runout::SearchRange(StepKpr.data(), s, RazbrosIOP);
  KprRecommended = r.found ? r.kpr : 0;
  RangeRecommended = r.found ? r.range : 0;
  for (int j = 0; j < s; ++j) {
    const auto i = static_cast<std::size_t>(j);
    StepSpread[i] = r.found ? r.spread[i] : 0;
    SetCellText(MSFlexGrid, j + 2, 3, r.found ? QString::number(r.spread[i]) : QString());
  }
  SetPlainText(txtInfo, runout::RecommendationText(r, RazbrosIOP));
}

// Builds the report from the texts in the grid, with tabs between cells and a line break after
// each row, so it can be pasted as a table. Rows not measured yet are included with their gaps.
// The title row skips ReportKprCell, which is meant for values.
void frmServiceDetectSensor::CopyData() {
  QString text = CalibrationReportHead(cmbChannel->currentIndex() + 1, txtSensor->text());
  for (int r = 0; r <= runout::kSteps; ++r) {
    const QString kpr = CellText(MSFlexGrid, r, 2);
    text += CellText(MSFlexGrid, r, 0) + kTab + CellText(MSFlexGrid, r, 1) + kTab +
            (r == 0 ? kpr : runout::ReportKprCell(kpr)) + kTab + CellText(MSFlexGrid, r, 3) + kCrLf;
  }
  text += PlainText(txtInfo) + kCrLf + txtRemark->text();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

void frmServiceDetectSensor::cmdReset_Click() {
  Reset();
  txtSensor->setFocus(Qt::OtherFocusReason);
}

void frmServiceDetectSensor::cmdCopy_Click() { CopyData(); }

void frmServiceDetectSensor::cmdClose_Click() { Unload(); }

// Text that is not a whole number leaves the last valid tolerance in force and saves nothing. A
// new value does not recalculate the table; it takes effect when the next OK calls RecommendRange.
void frmServiceDetectSensor::txtRazbros_Change() {
  std::int32_t value = 0;
  if (!TextToLong(txtRazbros->text(), &value)) return;
  RazbrosIOP = value;
  SaveSetting(kSensorSection, QStringLiteral("RazbrosIOP"), QString::number(value));
}
