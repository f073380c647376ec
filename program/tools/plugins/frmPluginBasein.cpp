/*
 * Runs the calibration dialog: it builds the controls in code, fills them from the stored
 * settings, and hands a copy of the applied settings to the basein calculation, whose result it
 * shows as text fields and a coloured grid. Edits in the fields count only after Apply has checked
 * them all and written them to both Current and the store; the meter check boxes are the exception
 * and are read at each calculation. The controls must exist before Init fills them, and Init runs
 * again on a reset, so it has to work on controls that are already filled.
 */
#include "tools/plugins/frmPluginBasein.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/rounding.h"
#include "core/FormHost.h"
#include "core/ScreenScrollArea.h"
#include "core/TextSizes.h"
#include "core/modDialogs.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "tools/plugins/PluginFields.h"

using basein::kMeters;

namespace {

// Stored values are found by this exact text, so changing it would make existing settings fall
// back to the defaults. A reset deletes the section as a whole.
const QString kBaseinSection = QStringLiteral("Plugin\\Bassein");
const QString kTitle = QStringLiteral("Внимание");
const QString kNoResult = QStringLiteral("-");
// Used both to build the channel entries and, by its length, to cut the number back out in
// ChannelOfEntry; the two uses must keep the same text.
const QString kEntryPrefix = QStringLiteral("Канал № ");

const QString kLevelOnText = QStringLiteral("Уровень включения, В");
const QString kLevelOffText = QStringLiteral("Уровень отключения, В");
const QString kOnNotNumber = QStringLiteral("Уровень \"срабатывания\" должен быть числовым значением!");
const QString kOffNotNumber = QStringLiteral("Уровень \"отпускания\" должен быть числовым значением!");
const QString kLevelRange =
    QStringLiteral("Уровень должен лежать в пределах входного диапазона АЦП (±40,96 В)!");

// These two colours serve the legend swatches and the grid cells alike, so the legend matches the
// grid as long as both take them from here.
const QColor kLinear(0, 255, 0);
const QColor kNonLinear(255, 0, 0);

// Builds a numbered settings key: Key("On", 3) gives "On3".
QString Key(const char* name, int i) { return QLatin1String(name) + QString::number(i); }

QLineEdit* ResultField(QWidget* parent, const QString& name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setText(kNoResult);
  return box;
}

QLabel* Swatch(QWidget* parent, const char* name, const QColor& color) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setFixedSize(16, 16);
  // A child label does not paint its own background by default; without this the palette colour
  // set below would not show.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, color);
  l->setPalette(p);
  l->setFrameShape(QFrame::Box);
  return l;
}

// Rebuilds the list from nothing, since Init may run more than once on the same combo box.
// Channels count from 1 and list indexes from 0, so channel 7 selects index 6.
void FillChannelList(QComboBox* list, std::int32_t channel) {
  list->clear();
  for (int n = 1; n <= kChannelCount; ++n) list->addItem(kEntryPrefix + QString::number(n));
  list->setCurrentIndex(channel - 1);
  list->setToolTip(QStringLiteral("Номер канала"));
  // Its longest entry shows whole however narrow the window's contents are
  // laid out: no narrower than its size hint.
  list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

}  // namespace

frmPluginBasein::frmPluginBasein(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmPluginBasein"));
  setWindowTitle(QStringLiteral("Тарировочный бассейн"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  BuildControls();
  Init();
}

frmPluginBasein::~frmPluginBasein() = default;

// Creates every control and its layout but loads no settings. The row arrays have kMeters + 1
// places so that meter i sits at index i; place 0 is used only by cmbChannel_, for the marker, and
// stays null in the other arrays. Loops over the meters therefore start at 1.
void frmPluginBasein::BuildControls() {
  // Meters.
  auto* meters = new QGroupBox(QStringLiteral("Гидрометрические вертушки"), this);
  auto* mg = new QGridLayout(meters);
  const char* const captions[] = {"Вкл/выкл", "Канал", "Тип", "Обороты", "Коэф. А"};
  for (int c = 0; c < 5; ++c) mg->addWidget(new QLabel(QString::fromUtf8(captions[c]), meters), 0, c);
  QFont bold = font();
  bold.setBold(true);
  for (int i = 1; i <= kMeters; ++i) {
    const auto k = static_cast<std::size_t>(i);
    chkOn_[k] = new QCheckBox(QStringLiteral("Вертушка №%1").arg(i), meters);
    chkOn_[k]->setObjectName(QStringLiteral("chkOn_%1").arg(i));
    chkOn_[k]->setToolTip(QStringLiteral("Вкл/выкл"));
    // The clicked signal comes from the user's action only, not from setChecked, so loading the
    // settings does not run this handler and Init has to call ConfigElements itself.
    connect(chkOn_[k], &QCheckBox::clicked, this, [this, i] { chkOn_Click(i); });
    cmbChannel_[k] = new QComboBox(meters);
    cmbChannel_[k]->setObjectName(QStringLiteral("cmbChannel_%1").arg(i));
    cmbType_[k] = new QComboBox(meters);
    cmbType_[k]->setObjectName(QStringLiteral("cmbType_%1").arg(i));
    cmbType_[k]->setEditable(true);  // a stored model outside the list still shows
    txtVertN_[k] = ResultField(meters, QStringLiteral("txtVertN_%1").arg(i));
    txtVertN_[k]->setToolTip(QStringLiteral("Количество оборотов вертушки на линейном участки"));
    txtKA_[k] = plugins::NumericField(meters, "txtKA");
    // NumericField was given the same name for each row; the row number makes the object names
    // distinct.
    txtKA_[k]->setObjectName(QStringLiteral("txtKA_%1").arg(i));
    txtKA_[k]->setReadOnly(true);
    txtKA_[k]->setFont(bold);
    txtKA_[k]->setToolTip(QStringLiteral("Расчетная величина коэффициента А"));
    mg->addWidget(chkOn_[k], i, 0);
    mg->addWidget(cmbChannel_[k], i, 1);
    mg->addWidget(cmbType_[k], i, 2);
    mg->addWidget(txtVertN_[k], i, 3);
    mg->addWidget(txtKA_[k], i, 4);
  }
  txtVertLevelOn = plugins::NumericField(meters, "txtVertLevelOn");
  txtVertLevelOff = plugins::NumericField(meters, "txtVertLevelOff");
  mg->addWidget(new QLabel(kLevelOnText, meters), kMeters + 1, 0, 1, 3);
  mg->addWidget(txtVertLevelOn, kMeters + 1, 3, 1, 2);
  mg->addWidget(new QLabel(kLevelOffText, meters), kMeters + 2, 0, 1, 3);
  mg->addWidget(txtVertLevelOff, kMeters + 2, 3, 1, 2);

  // Marker.
  auto* marker = new QGroupBox(QStringLiteral("Отметчик"), this);
  auto* kg = new QGridLayout(marker);
  cmbChannel_[0] = new QComboBox(marker);
  cmbChannel_[0]->setObjectName(QStringLiteral("cmbChannel_0"));
  txtLevelOn = plugins::NumericField(marker, "txtLevelOn");
  txtLevelOff = plugins::NumericField(marker, "txtLevelOff");
  kg->addWidget(new QLabel(QStringLiteral("Канал"), marker), 0, 0);
  kg->addWidget(cmbChannel_[0], 0, 1);
  kg->addWidget(new QLabel(kLevelOnText, marker), 1, 0);
  kg->addWidget(txtLevelOn, 1, 1);
  kg->addWidget(new QLabel(kLevelOffText, marker), 2, 0);
  kg->addWidget(txtLevelOff, 2, 1);

  // Carriage: distance, spread, the interval grid and its legend.
  auto* carriage = new QGroupBox(QStringLiteral("Тележка"), this);
  auto* cg = new QGridLayout(carriage);
  txtLenM = plugins::NumericField(carriage, "txtLenM");
  txtBaseR = plugins::NumericField(carriage, "txtBaseR");
  cg->addWidget(new QLabel(QStringLiteral("Расстояние между метками, мм"), carriage), 0, 0);
  cg->addWidget(txtLenM, 0, 1);
  cg->addWidget(new QLabel(QStringLiteral("Допустимый разброс скорости (±), %"), carriage), 1, 0);
  cg->addWidget(txtBaseR, 1, 1);
  MSFlexGrid1 = new QTableWidget(carriage);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->setTextElideMode(Qt::ElideNone);
  MSFlexGrid1->setWordWrap(false);
  MSFlexGrid1->horizontalHeader()->hide();

  MSFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  MSFlexGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MSFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  MSFlexGrid1->setRowCount(4);
  const QStringList rowLabels = {QStringLiteral("Номер метки"), QStringLiteral("Время, мс"),
                                 QStringLiteral("Скорость, м/с"), QStringLiteral("Разброс, %")};
  MSFlexGrid1->setVerticalHeaderLabels(rowLabels);
  // The row labels show whole.
  MSFlexGrid1->verticalHeader()->setFixedWidth(
      HeaderWidthForTexts(MSFlexGrid1->verticalHeader(), rowLabels, TwipsToPixelsLng(1400)));
  // The vertical scroll bar is off, so the minimum height must hold all four rows, the horizontal
  // scroll bar and a few pixels for the frame. With rows of 30 pixels and a bar of 16 that is 120
  // + 16 + 4 = 140.
  const int rowsHeight = 4 * MSFlexGrid1->verticalHeader()->defaultSectionSize();
  MSFlexGrid1->setMinimumHeight(rowsHeight + MSFlexGrid1->horizontalScrollBar()->sizeHint().height() + 4);
  MSFlexGrid1->setMinimumWidth(380);
  cg->addWidget(MSFlexGrid1, 2, 0, 1, 2);
  auto* legend = new QHBoxLayout;
  Picture1 = Swatch(carriage, "Picture1", kLinear);
  Picture2 = Swatch(carriage, "Picture2", kNonLinear);
  legend->addWidget(Picture1);
  legend->addWidget(new QLabel(QStringLiteral("Линейный участок"), carriage));
  legend->addSpacing(16);
  legend->addWidget(Picture2);
  legend->addWidget(new QLabel(QStringLiteral("Нелинейный участок"), carriage));
  legend->addStretch(1);
  cg->addLayout(legend, 3, 0, 1, 2);

  // Linear section.
  auto* section = new QGroupBox(QStringLiteral("Линейный участок"), this);
  auto* sg = new QGridLayout(section);
  txtMetkaBegin = ResultField(section, QStringLiteral("txtMetkaBegin"));
  txtMetkaEnd = ResultField(section, QStringLiteral("txtMetkaEnd"));
  txtBaseC = ResultField(section, QStringLiteral("txtBaseC"));
  txtTimeLineField = ResultField(section, QStringLiteral("txtTimeLineField"));
  sg->addWidget(new QLabel(QStringLiteral("Начальная метка"), section), 0, 0);
  sg->addWidget(txtMetkaBegin, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral("Конечная метка"), section), 1, 0);
  sg->addWidget(txtMetkaEnd, 1, 1);
  sg->addWidget(new QLabel(QStringLiteral("Установленная скорость, м/с"), section), 2, 0);
  sg->addWidget(txtBaseC, 2, 1);
  sg->addWidget(new QLabel(QStringLiteral("Длительность, сек"), section), 3, 0);
  sg->addWidget(txtTimeLineField, 3, 1);

  // Buttons.
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed in a text
    // field would click one of them.
    b->setAutoDefault(false);
    return b;
  };
  cmdAccount = button("cmdAccount", QStringLiteral("Расчет"));
  cmdReset = button("cmdReset", QStringLiteral("Сброс"));
  cmdApply = button("cmdApply", QStringLiteral("Применить"));
  cmdOK = button("cmdOK", QStringLiteral("OK"));
  cmdClose = button("cmdClose", QStringLiteral("Закрыть"));
  connect(cmdAccount, &QPushButton::clicked, this, [this] { cmdAccount_Click(); });
  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdAccount);
  buttons->addWidget(cmdReset);
  buttons->addStretch(1);
  buttons->addWidget(cmdApply);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdClose);

  auto* left = new QVBoxLayout;
  left->addWidget(meters);
  left->addWidget(marker);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(carriage);
  right->addWidget(section);
  right->addStretch(1);
  // The settings and results scroll where the screen cannot hold them (a
  // large font); the buttons below stay in sight.
  auto* body = new QWidget(this);
  auto* columns = new QHBoxLayout(body);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->addLayout(left);
  columns->addLayout(right, 1);
  auto* all = new QVBoxLayout(this);
  // Gives the scroll area the room left on the screen once the outer margins, the spacing and the
  // button row are taken off. For a room of 800 × 600, margins of 9, spacing of 6 and buttons 24
  // high, that is 782 × 552. The captured layouts belong to this dialog, so the pointers hold as
  // long as the area does.
  auto* area = new ScreenScrollArea(this, [this, all, buttons] {
    const QMargins m = all->contentsMargins();
    return formhost::ClientRoomOnScreen(this) -
           QSize(m.left() + m.right(), m.top() + m.bottom() + all->spacing() + buttons->sizeHint().height());
  });
  area->setObjectName(QStringLiteral("scrBody"));
  area->setWidget(body);
  all->addWidget(area, 1);
  all->addLayout(buttons);
}

// ---- Public procedures ----------------------------------------------------------

void frmPluginBasein::ConfigElements() {
  // The type list, the revolutions field and the level fields stay enabled whatever the check
  // boxes say; only the channel list and the coefficient follow them.
  for (int i = 1; i <= kMeters; ++i) {
    const bool on = chkOn(i)->isChecked();
    cmbChannel(i)->setEnabled(on);
    txtKA(i)->setEnabled(on);
  }
}

// Called by the constructor and after a reset. Each value goes both into its control and, where
// the calculation needs it, into Current, so the two agree until the user edits a field.
void frmPluginBasein::Init() {
  for (int i = 1; i <= kMeters; ++i) {
    chkOn(i)->setChecked(GetSettingLongInRange(kBaseinSection, Key("On", i), 1, 0, 1) == 1);
    Current.VertChannel[static_cast<std::size_t>(i)] =
        GetSettingLongInRange(kBaseinSection, Key("ChannelN", i), i, 0, kChannelCount - 1) + 1;
    FillChannelList(cmbChannel(i), Current.VertChannel[static_cast<std::size_t>(i)]);
    cmbType(i)->clear();
    cmbType(i)->addItems({QStringLiteral("ГР-21"), QStringLiteral("ГР-99")});
    // Must follow addItems: filling an empty combo box selects its first entry and would overwrite
    // the stored text.
    cmbType(i)->setCurrentText(GetSetting(kBaseinSection, Key("ChannelT", i), QStringLiteral("ГР-99")));
    cmbType(i)->setToolTip(QStringLiteral("Тип вертушки"));
  }
  const float vertOn = GetSettingSingle(kBaseinSection, QStringLiteral("VertLevelOn"), 1.0f);
  const float vertOff = GetSettingSingle(kBaseinSection, QStringLiteral("VertLevelOff"), 4.0f);
  txtVertLevelOn->setText(SingleToText(vertOn));
  txtVertLevelOff->setText(SingleToText(vertOff));
  for (QLineEdit* e : {txtVertLevelOn, txtLevelOn}) e->setToolTip(kLevelOnText);
  for (QLineEdit* e : {txtVertLevelOff, txtLevelOff}) e->setToolTip(kLevelOffText);
  // The meters' levels are kept in Current as codes, whereas the marker's levels below are kept in
  // volts.
  Current.VertLevelOnCode = basein::PulseLevelCode(vertOn);
  Current.VertLevelOffCode = basein::PulseLevelCode(vertOff);

  Current.MetkaChannel =
      GetSettingLongInRange(kBaseinSection, QStringLiteral("ChannelN0"), 0, 0, kChannelCount - 1) + 1;
  FillChannelList(cmbChannel(0), Current.MetkaChannel);

  Current.LevelOn = GetSettingSingle(kBaseinSection, QStringLiteral("LevelOn"), 4.3f);
  Current.LevelOff = GetSettingSingle(kBaseinSection, QStringLiteral("LevelOff"), 4.6f);
  txtLevelOn->setText(SingleToText(Current.LevelOn));
  txtLevelOff->setText(SingleToText(Current.LevelOff));
  Current.LenM = GetSettingLong(kBaseinSection, QStringLiteral("LenM"), 500);
  Current.BaseR = GetSettingLong(kBaseinSection, QStringLiteral("BaseR"), 5);
  txtLenM->setText(QString::number(Current.LenM));
  txtBaseR->setText(QString::number(Current.BaseR));

  ConfigElements();
  // An empty result goes with the emptied grid, so Last does not describe a calculation made with
  // the former settings.
  Last = basein::Result();
  ClearResults();
  ApplyOK = true;
}

// Computes one section between marks given by the caller instead of those found by
// cmdAccount_Click. Only the section and meter fields change: Last and the grid keep the previous
// full calculation.
void frmPluginBasein::AccountLineField(const std::int32_t& MarkFirst, const std::int32_t& MarkLast,
                                       const std::int32_t& SampleFirst, const std::int32_t& SampleLast) {
  // Works on a copy because the ticks belong to this one calculation; Current is not changed by
  // it.
  basein::Settings s = Current;
  for (int i = 1; i <= kMeters; ++i) s.MeterOn[static_cast<std::size_t>(i)] = chkOn(i)->isChecked();
  ShowSection(basein::AccountSection(s, MarkFirst, MarkLast, SampleFirst, SampleLast));
}

// Skips the prefix by length without comparing it, then converts the rest. A text too short, or
// with no whole number after the prefix, gives 0, which is not a channel number.
std::int32_t frmPluginBasein::ChannelOfEntry(const QString& text) {
  return text.mid(kEntryPrefix.size()).trimmed().toInt();
}

// ---- Results ------------------------------------------------------------------------

void frmPluginBasein::ShowSection(const basein::Section& s) {
  txtMetkaBegin->setText(QString::number(s.MarkFirst));
  txtMetkaEnd->setText(QString::number(s.MarkLast));
  txtTimeLineField->setText(FormatPattern(s.T, QStringLiteral("0.0")));
  txtBaseC->setText(FormatPattern(s.Vs, QStringLiteral("0.000")));
  for (int i = 1; i <= kMeters; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // A meter left out of the calculation keeps what its fields showed before.
    if (!s.counted[k]) continue;
    // Below two revolutions both fields show "-", so a count of 1 is not displayed as 1.
    const bool enough = s.N[k] >= 2;
    txtVertN(i)->setText(enough ? QString::number(s.N[k]) : kNoResult);
    txtKA(i)->setText(enough ? FormatPattern(s.A[k], QStringLiteral("0.000")) : kNoResult);
  }
}

void frmPluginBasein::ResetGrid(int intervals) {
  // Removes and deletes the cell items but leaves the headers, so the row captions set in
  // BuildControls survive; clear() would take them away too.
  MSFlexGrid1->clearContents();
  MSFlexGrid1->setColumnCount(intervals);
  for (int c = 0; c < intervals; ++c) MSFlexGrid1->setColumnWidth(c, TwipsToPixelsLng(450));
}

void frmPluginBasein::ClearResults() {
  // One empty column remains, so the grid keeps its shape beside the row captions.
  ResetGrid(1);
  for (int i = 1; i <= kMeters; ++i) {
    txtKA(i)->setText(kNoResult);
    txtVertN(i)->setText(kNoResult);
  }
  for (QLineEdit* e : {txtMetkaBegin, txtMetkaEnd, txtBaseC, txtTimeLineField}) e->setText(kNoResult);
}

// Fills the grid from Last, which must hold an accepted calculation. Intervals count from 1 to
// Last.K in the arrays, table columns from 0, so interval 1 lands in column 0.
void frmPluginBasein::ShowGrid() {
  ResetGrid(Last.K);
  for (std::int32_t j = 1; j <= Last.K; ++j) {
    const auto k = static_cast<std::size_t>(j);
    const QString texts[4] = {QString::number(j), QString::number(kelvora::FixLng(Last.MetkaTime[k])),
                              FormatStandard(Last.V[k]), FormatPattern(Last.R[k], QStringLiteral("0.0"))};
    // The comparison is strict and ignores the sign: with a spread of 5, deviations of 4.9 and
    // -4.9 are green, while exactly 5 is red. A spread of 0 turns every interval red.
    const QColor color = std::fabs(Last.R[k]) < Current.BaseR ? kLinear : kNonLinear;
    for (int row = 0; row < 4; ++row) {
      auto* item = new QTableWidgetItem(texts[row]);
      // The text is set to black along with the background, so it stays readable on both colours
      // when the desktop theme uses light text.
      item->setBackground(color);
      item->setForeground(Qt::black);
      // The table takes ownership of the item and deletes it at the next ResetGrid.
      MSFlexGrid1->setItem(row, j - 1, item);
    }
    // An interval's column holds its four texts whole.
    MSFlexGrid1->setColumnWidth(
        j - 1, ColumnWidthForTexts(MSFlexGrid1, QStringList(std::begin(texts), std::end(texts)),
                                   TwipsToPixelsLng(450)));
  }
}

// ---- Handlers -------------------------------------------------------------------------

void frmPluginBasein::chkOn_Click(int /*Index*/) { ConfigElements(); }

// Only reports and records the refusal; the caller must return at once, before anything is
// applied. The field is null for channel clashes, where no single field is to blame.
void frmPluginBasein::RefuseApply(const QString& text, QWidget* field) {
  MsgBox(text, vbExclamation, kTitle);
  if (field) field->setFocus();
  ApplyOK = false;
}

// Checks everything first and writes only afterwards, so a refused Apply leaves both Current and
// the stored settings as they were. The first failure ends the checks, so the user sees one
// message at a time.
void frmPluginBasein::cmdApply_Click() {
  ApplyOK = true;
  // Each pair is compared once (j starts above i), and only when both meters are ticked; an
  // unticked meter may share a channel number.
  for (int i = 1; i <= kMeters; ++i)
    for (int j = i + 1; j <= kMeters; ++j)
      if (chkOn(i)->isChecked() && chkOn(j)->isChecked() &&
          cmbChannel(i)->currentText() == cmbChannel(j)->currentText()) {
        RefuseApply(QStringLiteral("Не могут быть одинаковые номера каналов разных вертушек!"), nullptr);
        return;
      }
  // The marker has no check box, so its channel is compared with that of each ticked meter.
  for (int i = 1; i <= kMeters; ++i)
    if (chkOn(i)->isChecked() && cmbChannel(i)->currentText() == cmbChannel(0)->currentText()) {
      RefuseApply(QStringLiteral("Не могут быть одинаковые номера каналов вертушки и отметчика!"), nullptr);
      return;
    }

  // The levels: numbers whose codes stay within 16 bits.
  struct LevelField {
    QLineEdit* box;
    const QString& notNumber;
    double value = 0;
  };
  // The order matters: the values are taken by index further down, 0 and 1 for the marker, 2 and 3
  // for the meters. It also decides which wrong field is reported first.
  LevelField levels[] = {{txtLevelOn, kOnNotNumber},
                         {txtLevelOff, kOffNotNumber},
                         {txtVertLevelOn, kOnNotNumber},
                         {txtVertLevelOff, kOffNotNumber}};
  for (LevelField& f : levels) {
    if (!TextToDouble(f.box->text(), &f.value)) {
      RefuseApply(f.notNumber, f.box);
      return;
    }
    // Relies on the value parsed just above. One code step is 1.25 mV, so the 40.96 V named in the
    // message corresponds to 32768 steps.
    if (!basein::LevelFitsCodes(f.value)) {
      RefuseApply(kLevelRange, f.box);
      return;
    }
  }
  // Parsed into locals, not into Current, so that a wrong spread cannot leave a new distance
  // applied on its own.
  std::int32_t lenM = 0, baseR = 0;
  if (!TextToLong(txtLenM->text(), &lenM)) {
    RefuseApply(QStringLiteral("Расстояние между метками должно быть целым числом!"), txtLenM);
    return;
  }
  if (!TextToLong(txtBaseR->text(), &baseR)) {
    RefuseApply(QStringLiteral("Допустимый разброс скорости должен быть целым числом!"), txtBaseR);
    return;
  }

  // From here on nothing refuses: all fields have been parsed and the values go to Current and to
  // the store.
  Current.MetkaChannel = ChannelOfEntry(cmbChannel(0)->currentText());
  Current.LevelOn = static_cast<float>(levels[0].value);
  Current.LevelOff = static_cast<float>(levels[1].value);
  for (int i = 1; i <= kMeters; ++i) {
    SaveSetting(kBaseinSection, Key("On", i),
                chkOn(i)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const std::int32_t channel = ChannelOfEntry(cmbChannel(i)->currentText());
    Current.VertChannel[static_cast<std::size_t>(i)] = channel;
    // Stored counting from 0, as Init expects: "Канал № 7" is saved as 6 and read back as 7.
    // Unticked meters are saved too, so their choice is kept for later.
    SaveSettingLong(kBaseinSection, Key("ChannelN", i), channel - 1);
    SaveSetting(kBaseinSection, Key("ChannelT", i), cmbType(i)->currentText());
  }
  Current.VertLevelOnCode = basein::PulseLevelCode(levels[2].value);
  Current.VertLevelOffCode = basein::PulseLevelCode(levels[3].value);
  // The level is rebuilt from its code instead of saved as typed, so the store holds the level the
  // calculation uses: code 3200 gives 3200 * 1.25 / 1000 = 4 V. After the next load the field may
  // therefore differ slightly from what was entered.
  SaveSettingDouble(kBaseinSection, QStringLiteral("VertLevelOn"), Current.VertLevelOnCode * 1.25 / 1000.0);
  SaveSettingDouble(kBaseinSection, QStringLiteral("VertLevelOff"), Current.VertLevelOffCode * 1.25 / 1000.0);
  SaveSettingLong(kBaseinSection, QStringLiteral("ChannelN0"), Current.MetkaChannel - 1);
  SaveSettingSingle(kBaseinSection, QStringLiteral("LevelOn"), Current.LevelOn);
  SaveSettingSingle(kBaseinSection, QStringLiteral("LevelOff"), Current.LevelOff);
  // The grid is not recoloured here; a new spread shows with the next calculation.
  Current.BaseR = baseR;
  Current.LenM = lenM;
  SaveSettingLong(kBaseinSection, QStringLiteral("BaseR"), baseR);
  SaveSettingLong(kBaseinSection, QStringLiteral("LenM"), lenM);
}

// ApplyOK is the only sign of a refusal, as cmdApply_Click returns nothing. After one the window
// stays open with the entries as typed, ready to be corrected.
void frmPluginBasein::cmdOK_Click() {
  cmdApply_Click();
  if (ApplyOK) Unload();
}

// Leaves without Apply, so edits not yet applied reach neither Current nor the store.
void frmPluginBasein::cmdClose_Click() { Unload(); }

// Takes effect at once and needs no Apply: the stored section is deleted first, so that Init finds
// nothing there and falls back to the defaults. Closing the window afterwards does not bring the
// old settings back.
void frmPluginBasein::cmdReset_Click() {
  DeleteSetting(kBaseinSection);
  Init();
}

// Calculates with the applied settings, not with what the text fields hold, but with the check
// boxes as they are now. The result goes into Last even when it is refused.
void frmPluginBasein::cmdAccount_Click() {
  basein::Settings s = Current;
  for (int i = 1; i <= kMeters; ++i) s.MeterOn[static_cast<std::size_t>(i)] = chkOn(i)->isChecked();
  Last = basein::AccountBasein(s);
  if (Last.refusal != basein::Refusal::None) {
    // Clears before the message, so no results of an earlier calculation stand behind the warning.
    ClearResults();
    MsgBox(basein::RefusalText(Last.refusal), vbExclamation, kTitle);
    return;
  }
  ShowSection(Last.section);
  ShowGrid();
}
