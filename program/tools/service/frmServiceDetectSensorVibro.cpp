/*
 * Guides an operator through a table of stand settings, taking one reading of the chosen input per
 * cell. The OK button and a double click both end in MeasureCell, which asks for the setting, gets
 * a text from DataRead and puts it in the grid. AccountVibro then parses the grid's texts again,
 * so the grid itself is the store of results and no separate array is kept in step with it. The
 * first successful reading locks the channel and the coefficient, and Reset frees them. The
 * constructor restores the fields and the destructor saves them.
 */
#include "tools/service/frmServiceDetectSensorVibro.h"

#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Kelvora.h"
#include "core/LineEditInput.h"
#include "core/RecordHold.h"
#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "core/modResponsive.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "tools/ToolWidgets.h"
#include "tools/service/CalibrationMath.h"

namespace {

// Row 0 and column 0 hold titles, so values are indexed from 1 and the amplitude and frequency
// tables are read at index - 1.
constexpr int kGridRows = vibro::kRows + 1;
constexpr int kVibroGridColumns = vibro::kColumns + 1;
constexpr int kVibroGridWidth = kVibroGridColumns * 64;
// Used when no coefficient is stored, or when the stored one is 0.
constexpr double kDefaultKu = 10;

}  // namespace

frmServiceDetectSensorVibro::frmServiceDetectSensorVibro(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmServiceDetectSensorVibro"));
  setWindowTitle(QStringLiteral("Тарировка датчиков вибрации"));

  MSFlexGrid = MakeTextGrid(this, "MSFlexGrid", kGridRows, kVibroGridColumns, 1, 1);
  MSFlexGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MSFlexGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With both scroll bars off the grid has to show every row at once, so its height is computed
  // from the row count.
  MSFlexGrid->setFixedSize(kVibroGridWidth + 4, kGridRows * MSFlexGrid->rowHeight(0) + 4);
  // Lets eventFilter see Backspace before the grid does.
  MSFlexGrid->installEventFilter(this);
  cmbChannel = new QComboBox(this);
  cmbChannel->setObjectName(QStringLiteral("cmbChannel"));
  for (int n = 1; n <= kChannelCount; ++n) cmbChannel->addItem(QString::number(n));
  txtKu = MakeField(this, "txtKu");
  InstallKeyAsciiNumeric(txtKu, false);
  txtKu->setMaximumWidth(60);
  txtSensor = MakeField(this, "txtSensor");
  txtRemark = MakeField(this, "txtRemark");
  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  txtInfo->setFixedHeight(txtInfo->fontMetrics().lineSpacing() * 2 + 12);
  cmdOK = MakeButton(this, QStringLiteral("ОК"), "cmdOK");
  cmdReset = MakeButton(this, QStringLiteral("Сброс"), "cmdReset");
  cmdCopy = MakeButton(this, QStringLiteral("Копировать"), "cmdCopy");
  cmdClose = MakeButton(this, QStringLiteral("Закрыть"), "cmdClose");

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Канал №"), this), 0, 0);
  fields->addWidget(cmbChannel, 0, 1, Qt::AlignLeft);
  fields->addWidget(new QLabel(QStringLiteral("Коэффициент преобразования, мВ/мкм"), this), 0, 2);
  fields->addWidget(txtKu, 0, 3, Qt::AlignLeft);
  fields->addWidget(new QLabel(QStringLiteral("Датчик"), this), 1, 0);
  fields->addWidget(txtSensor, 1, 1, 1, 3);
  fields->addWidget(new QLabel(QStringLiteral("Примечание"), this), 2, 0);
  fields->addWidget(txtRemark, 2, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdOK, cmdReset, cmdCopy, cmdClose}) buttons->addWidget(b);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(4);
  v->addLayout(fields);
  v->addWidget(MSFlexGrid);
  v->addWidget(txtInfo);
  v->addLayout(buttons);
  setFixedSize(sizeHint());

  // Form_Load
  txtSensor->setText(SensorVibroName);
  // The name and remark come from shared variables, which the destructor updates, so a window
  // opened again in the same run shows the last texts typed.
  txtRemark->setText(SensorVibroRem);
  SetEqualColumnWidths(MSFlexGrid, kVibroGridWidth);
  SetCellText(MSFlexGrid, 0, 0, QStringLiteral("Гц \\ мкм"));
  for (int c = 1; c <= vibro::kColumns; ++c)
    SetCellText(MSFlexGrid, 0, c, QString::number(vibro::kAmplitudes[static_cast<std::size_t>(c - 1)]));
  for (int r = 1; r <= vibro::kRows; ++r)
    SetCellText(MSFlexGrid, r, 0, QString::number(vibro::kFrequencies[static_cast<std::size_t>(r - 1)]));
  WidenColumnsToTexts(MSFlexGrid);
  // The size is taken again because the titles are now in place and the columns have been widened
  // to them.
  setFixedSize(sizeHint());
  // The stored value is the list index, not the number shown: 4 selects "5".
  cmbChannel->setCurrentIndex(
      GetSettingLongInRange(kSensorSection, QStringLiteral("SensorVibroN"), 0, 0, 31));
  double ku = GetSettingDouble(kSensorSection, QStringLiteral("SensorVibroKu"), kDefaultKu);
  // DataRead gives no text for a zero coefficient, so a stored 0 would make every reading come
  // back empty until the field was retyped.
  if (ku == 0) ku = kDefaultKu;
  txtKu->setText(DoubleToText(ku));
  Reset();

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  // The signal's row and column are dropped: the handler works on the current cell, which the
  // click has already moved.
  connect(MSFlexGrid, &QTableWidget::cellDoubleClicked, this, [this] { MSFlexGrid_DblClick(); });
}

// The child widgets can still be read here, because Qt deletes them in the base class destructor,
// after this body has run.
frmServiceDetectSensorVibro::~frmServiceDetectSensorVibro() {
  // Form_Unload
  SensorVibroName = txtSensor->text();
  SensorVibroRem = txtRemark->text();
  SaveSetting(kSensorSection, QStringLiteral("SensorVibroName"), SensorVibroName);
  SaveSetting(kSensorSection, QStringLiteral("SensorVibroRem"), SensorVibroRem);
  SaveSetting(kSensorSection, QStringLiteral("SensorVibroN"), QString::number(cmbChannel->currentIndex()));
  SaveSetting(kSensorSection, QStringLiteral("SensorVibroKu"), txtKu->text());
}

// Esc and the close box act as "Закрыть", wherever the focus is.
void frmServiceDetectSensorVibro::reject() { cmdClose_Click(); }

// Backspace in the grid is passed on as character code 8 and swallowed; other events go the usual
// way.
bool frmServiceDetectSensorVibro::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSFlexGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    MSFlexGrid_KeyPress(8);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Clears only the value cells, so the titles written by the constructor survive. Reset and Copy go
// off until MeasureCell stores a reading.
void frmServiceDetectSensorVibro::Reset() {
  cmbChannel->setEnabled(true);
  txtKu->setEnabled(true);
  for (int r = 1; r <= vibro::kRows; ++r)
    for (int c = 1; c <= vibro::kColumns; ++c) SetCellText(MSFlexGrid, r, c, QString());
  txtInfo->clear();
  cmdOK->setEnabled(true);
  cmdReset->setEnabled(false);
  cmdCopy->setEnabled(false);
  MSFlexGrid->setCurrentCell(1, 1);
}

// Copies the table as it stands, title row included and unmeasured cells as empty fields. Each
// cell is followed by a separator, the last one too, so a row of 7 cells carries 7 of them before
// the line end.
void frmServiceDetectSensorVibro::CopyData() {
  QString text = CalibrationReportHead(cmbChannel->currentIndex() + 1, txtSensor->text());
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kVibroGridColumns; ++c) text += CellText(MSFlexGrid, r, c) + kTab;
    text += kCrLf;
  }
  // The result and the remark run together, as the report always had them.
  text += PlainText(txtInfo) + txtRemark->text();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

// Returns an empty string for every failure: a missing export, a nonzero code from the library, or
// a coefficient that is unreadable or 0. MeasureCell relies on this to leave the cell alone.
QString frmServiceDetectSensorVibro::DataRead() {
  if (!WarningLoaded) frmWarning::Load(Host().Window());
  if (frmWarning* w = frmWarning::Instance())
    w->TextWarning(QStringLiteral("Подождите, идет чтение данных и анализ данных вибрации ..."), QString(),
                   QString());
  QString result;
  if (auto* read = KelvoraExport<decltype(ReadDataVibro)>("ReadDataVibro")) {
    double value = 0;
    const std::int32_t code = read(cmbChannel->currentIndex(), &value, vibro::kSamples);
    TurnEventLoop();
    double ku = 0;
    if (code == 0 && TextToDouble(txtKu->text(), &ku) && ku != 0) result = vibro::CellText(value, ku);
  } else {
    // With no library error recorded, the missing export itself is named as the reason.
    const QString reason = KelvoraLibraryError().isEmpty()
                               ? QStringLiteral("нет функции ReadDataVibro в библиотеке Kelvora")
                               : KelvoraLibraryError();
    MsgBox(QStringLiteral("Ошибка чтения данных: ") + reason, vbCritical, QStringLiteral("Ошибка"));
  }
  // Both branches meet here, so the notice window is closed after a failure too.
  if (WarningLoaded) frmWarning::Unload();
  return result;
}

// Works from the displayed texts and skips those that do not parse, so a partly filled grid is
// evaluated over the cells it has.
void frmServiceDetectSensorVibro::AccountVibro() {
  std::vector<vibro::Cell> cells;
  for (int c = 1; c <= vibro::kColumns; ++c)
    for (int r = 1; r <= vibro::kRows; ++r) {
      double value = 0;
      // Each value is paired with its column's amplitude: one in column 3 goes with
      // kAmplitudes[2]. The frequency is not passed on.
      if (TextToDouble(CellText(MSFlexGrid, r, c), &value))
        cells.push_back({value, static_cast<double>(vibro::kAmplitudes[static_cast<std::size_t>(c - 1)])});
    }
  SetPlainText(txtInfo, vibro::InfoText(vibro::Account(cells)));
}

void frmServiceDetectSensorVibro::MeasureCell(int r, int c) {
  // The module is read on a connection of its own: never beside a
  // measurement's stream (nor while a report holds the program).
  if (RefuseModuleConnection(windowTitle())) return;
  const QString prompt = QStringLiteral("Установите:") + kCrLf + QStringLiteral("Частота: ") +
                         CellText(MSFlexGrid, r, 0) + QStringLiteral(" Гц") + kCrLf +
                         QStringLiteral("Амплитуда (2А): ") + CellText(MSFlexGrid, 0, c) +
                         QStringLiteral(" мкм");
  // Cancelling here, or an empty reading below, leaves the cell's old value and the controls as
  // they were.
  if (MsgBox(prompt, vbOKCancel | vbInformation, QStringLiteral("Тарировка")) == vbCancel) return;
  const QString t = DataRead();
  if (t.isEmpty()) return;
  SetCellText(MSFlexGrid, r, c, t);
  AccountVibro();
  // All cells must come from one input and one coefficient, or the summary would mix unlike
  // values. Deleting cells with Backspace does not lift the lock; only Reset does.
  txtKu->setEnabled(false);
  cmbChannel->setEnabled(false);
  cmdReset->setEnabled(true);
  cmdCopy->setEnabled(true);
}

// Measures one cell per click: the first empty one, going down each column, so all frequencies are
// done at one amplitude before the next. With column 1 full, the next is row 1 of column 2. A
// cancelled or erased cell is offered again. When the grid is full, nothing is measured and the
// selection ends on the last cell.
void frmServiceDetectSensorVibro::cmdOK_Click() {
  for (int c = 1; c <= vibro::kColumns; ++c)
    for (int r = 1; r <= vibro::kRows; ++r) {
      MSFlexGrid->setCurrentCell(r, c);
      if (CellText(MSFlexGrid, r, c).isEmpty()) {
        MeasureCell(r, c);
        return;
      }
    }
}

// Measures the current cell even if it is filled, which is how a single value is replaced. Title
// cells, and -1 for no current cell, are ignored.
void frmServiceDetectSensorVibro::MSFlexGrid_DblClick() {
  const int r = MSFlexGrid->currentRow();
  const int c = MSFlexGrid->currentColumn();
  if (r >= 1 && c >= 1) MeasureCell(r, c);
}

void frmServiceDetectSensorVibro::MSFlexGrid_KeyPress(int KeyAscii) {
  if (KeyAscii != 8) return;
  const int r = MSFlexGrid->currentRow();
  const int c = MSFlexGrid->currentColumn();
  if (r < 1 || c < 1) return;
  SetCellText(MSFlexGrid, r, c, QString());
  // The erased value must also leave the summary.
  AccountVibro();
}

void frmServiceDetectSensorVibro::cmdReset_Click() { Reset(); }

void frmServiceDetectSensorVibro::cmdCopy_Click() { CopyData(); }

void frmServiceDetectSensorVibro::cmdClose_Click() { Unload(); }
