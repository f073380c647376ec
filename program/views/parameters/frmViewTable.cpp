#include "views/parameters/frmViewTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <algorithm>

#include "common/rounding.h"
#include "core/modAccount.h"
#include "core/modCommands.h"
#include "core/modGlobal.h"
#include "core/modViewHooks.h"
#include "core/modWindowHelpers.h"
#include "core/twips.h"
#include "views/parameters/ParameterTable.h"

namespace {

constexpr double kLeastFontPoints = 8;
constexpr double kLargestFontPoints = 28;
constexpr std::int32_t kResetWidthTwips = 1000;
// Twips a column takes besides its design width (its grid line and margins).
constexpr std::int32_t kColumnExtraTwips = 17;
constexpr int kMenuColumns = 11;  // mnuTableViewCol 0..10

// The table's font size on a window of its design width: the interface's
// (it follows the user's font), never below 8 points.
double TableFontPoints() { return std::max(kLeastFontPoints, QApplication::font().pointSizeF()); }

}  // namespace

frmViewTable::frmViewTable(QWidget* /*owner*/) : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmViewTable"));
  setProperty("Tag", QStringLiteral("ViewTable"));
  setWindowTitle(QStringLiteral("Таблица"));
  setAttribute(Qt::WA_DeleteOnClose);

  MSFlexGrid1 = new QTableWidget(this);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  MSFlexGrid1->horizontalHeader()->hide();
  MSFlexGrid1->verticalHeader()->hide();
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  MSFlexGrid1->setWordWrap(false);
  MSFlexGrid1->verticalHeader()->setMinimumSectionSize(1);
  MSFlexGrid1->horizontalHeader()->setMinimumSectionSize(0);
  MSFlexGrid1->viewport()->installEventFilter(this);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  MSFlexGrid1->setFont(font);

  RegisterViewHook(ViewHook::TableBuildData, this, [this](int) { BuildData(); });

  TableReset();
  // The first build comes with the first layout (the resize event).
  resize(sizeHint());
  if (!Host().AddView(this)) show();
}

frmViewTable::~frmViewTable() { UnregisterViewHooksOf(this); }

void frmViewTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QWidget* frame = parentWidget();
  if (isMinimized() || (frame && frame->isMinimized())) return;
  MSFlexGrid1->setGeometry(0, 0, width(), height());
  BuildData();
}

bool frmViewTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* e = static_cast<QMouseEvent*>(event);
    MSFlexGrid1_MouseDown(e->button(), e->position().toPoint());
  }
  return QWidget::eventFilter(watched, event);
}

void frmViewTable::MSFlexGrid1_MouseDown(Qt::MouseButton button, QPoint pos) {
  if (button != Qt::RightButton) return;
  if (QMenu* menu = Action(mnuTable)->menu()) menu->popup(MSFlexGrid1->viewport()->mapToGlobal(pos));
}

void frmViewTable::SetFontSize(double points) {
  QFont font = MSFlexGrid1->font();
  font.setPointSizeF(points);
  MSFlexGrid1->setFont(font);
  MSFlexGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

double frmViewTable::FontSize() const { return MSFlexGrid1->font().pointSizeF(); }

void frmViewTable::SetCell(int row, int col, const QString& text) {
  QTableWidgetItem* item = MSFlexGrid1->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    MSFlexGrid1->setItem(row, col, item);
  }
  item->setText(text);
  const bool fixed = row < GridFixedRows || col < GridFixedCols;
  item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (fixed)
    item->setBackground(MSFlexGrid1->palette().color(QPalette::Button));
  else
    item->setData(Qt::BackgroundRole, QVariant());
  if (row < GridFixedRows) item->setTextAlignment(Qt::AlignCenter);
}

QString frmViewTable::CellText(int row, int col) const {
  const QTableWidgetItem* item = MSFlexGrid1->item(row, col);
  return item ? item->text() : QString();
}

void frmViewTable::TableReset() {
  GridCols = 2;
  GridRows = 2;
  GridFixedCols = 1;
  GridFixedRows = 1;
  MSFlexGrid1->setColumnCount(2);
  MSFlexGrid1->setRowCount(2);
  MSFlexGrid1->clearContents();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) SetCell(r, c, QString());
  SetFontSize(TableFontPoints());
  for (int c = 0; c < 2; ++c) {
    MSFlexGrid1->setColumnHidden(c, false);
    MSFlexGrid1->setColumnWidth(c, TwipsToPixelsLng(kResetWidthTwips));
  }
  SetEnabled(mnuTableView, false);
}

void frmViewTable::TableConfig(const std::int32_t& type) {
  const std::int32_t count = static_cast<std::int32_t>(table::ListedChannels(type).size());
  if (count == 0) {
    TableReset();
    return;
  }
  GridFixedCols = 1;
  GridFixedRows = 1;
  GridCols = ColumnLast + 1;
  GridRows = count + 1;
  if (static_cast<std::int32_t>(ColumnWidths.size()) < GridCols) {
    TableReset();
    return;
  }
  double total = 0;
  for (std::int32_t k = 0; k < GridCols; ++k)
    total += ColumnWidths[static_cast<std::size_t>(k)] + kColumnExtraTwips;
  if (total <= 0) return;
  // The columns widen to fill a wide window; they never narrow.
  const double s = std::max(PixelsToTwips(width()) / total, 1.0);
  SetFontSize(std::min(TableFontPoints() * s, std::max(kLargestFontPoints, TableFontPoints())));

  MSFlexGrid1->clearContents();
  MSFlexGrid1->setColumnCount(GridCols);
  MSFlexGrid1->setRowCount(GridRows);
  SetEnabled(mnuTableView, true);
  for (std::int32_t k = 0; k < GridCols && k < kMenuColumns; ++k) {
    const QString caption = k < ColumnCaptions.size() ? ColumnCaptions[k] : QString();
    SetCell(0, k, caption);
    QAction* item = Action(mnuTableViewCol, k);
    item->setText(caption);
    item->setVisible(true);
    const std::int32_t twips =
        Checked(mnuTableViewCol, k) ? kelvora::CLng(ColumnWidths[static_cast<std::size_t>(k)] * s) : 0;
    MSFlexGrid1->setColumnHidden(k, twips == 0);
    if (twips != 0) MSFlexGrid1->setColumnWidth(k, TwipsToPixelsLng(twips));
  }
  for (int k = 0; k < kMenuColumns; ++k) Action(mnuTableViewCol, k)->setVisible(k < GridCols);
}

void frmViewTable::BuildData() {
  const std::int32_t active = ActiveChannel;
  if (active < 1 || active > kChannelCount) {
    TableReset();
    return;
  }
  const table::FrameRange range = table::AnalysisRange();
  const table::ColumnSet* set = table::ColumnSetOf(ChannelType(active));
  if (!set) {
    TableReset();
    MSFlexGrid1->viewport()->update();
    return;
  }
  ColumnCaptions.clear();
  ColumnWidths.clear();
  for (const table::Column& c : set->columns) {
    ColumnCaptions << c.header;
    ColumnWidths.push_back(c.width);
  }
  ColumnLast = static_cast<std::int32_t>(set->columns.size()) - 1;
  const std::int32_t type = set->type;
  TableConfig(type);

  const std::vector<std::int32_t> listed = table::ListedChannels(type);
  if (GridCols != ColumnLast + 1 || GridRows != static_cast<std::int32_t>(listed.size()) + 1)
    return;  // reset
  // The rows are written in channel order; the active channel's parameters
  // are computed last, so that the shared results are its own afterwards.
  std::vector<std::size_t> order;
  std::size_t activeRow = listed.size();
  for (std::size_t r = 0; r < listed.size(); ++r)
    if (listed[r] == active)
      activeRow = r;
    else
      order.push_back(r);
  if (activeRow < listed.size()) order.push_back(activeRow);
  for (const std::size_t r : order) {
    const std::int32_t channel = listed[r];
    if (set->accountsParameters) AccountChannelParameters(channel);
    const int row = static_cast<int>(r) + 1;
    for (std::int32_t k = 0; k < GridCols; ++k)
      SetCell(row, k, table::CellText(set->columns[static_cast<std::size_t>(k)], channel, row, range));
  }
  if (set->accountsParameters && activeRow == listed.size()) AccountChannelParameters(active);
  // A column shown narrower than its caption or one of its texts widens
  // to them (in the grid's font), so that no text is cut.
  for (int k = 0; k < GridCols; ++k) {
    if (MSFlexGrid1->isColumnHidden(k)) continue;
    QStringList texts;
    for (int r = 0; r < GridRows; ++r) texts << CellText(r, k);
    MSFlexGrid1->setColumnWidth(k, ColumnWidthForTexts(MSFlexGrid1, texts, MSFlexGrid1->columnWidth(k)));
  }
  MSFlexGrid1->viewport()->update();
}

void frmViewTable::CopyToClipboard() {
  QString text;
  for (int r = 0; r < GridRows; ++r) {
    for (int c = 0; c < GridCols; ++c) text += CellText(r, c) + QLatin1Char('\t');
    text += QStringLiteral("\r\n");
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}
