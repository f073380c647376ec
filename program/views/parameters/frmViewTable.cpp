#include "views/parameters/frmViewTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "compute/ChannelResults.h"
#include "compute/ChannelResultsAhead.h"
#include "core/TextSizes.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "model/twips.h"
#include "views/parameters/ParameterTable.h"

namespace {

constexpr double kLeastFontPoints = 8;
constexpr double kLargestFontPoints = 28;
constexpr std::int32_t kResetWidthTwips = 1000;
// Twips a column takes besides its design width (its grid line and margins).
constexpr std::int32_t kColumnExtraTwips = 17;
constexpr int kMenuColumns = 11;  // mnuTableViewCol 0..10
// The role of a cell's own tip (why it has no value), which the width fit
// keeps beside the whole text of a shortened cell.
constexpr int kOwnTipRole = Qt::UserRole + 1;

// A cell's tool tip: the whole text where the column shortens it, and the
// cell's own tip (a reason), each on lines of their own.
QString CellToolTip(const QString& whole, const QString& own) {
  if (whole.isEmpty()) return own;
  if (own.isEmpty()) return whole;
  return whole + QLatin1Char('\n') + own;
}

// The grid's style: a cell's text one pixel from its grid lines (the
// style's own margin is two pixels more a side), so that more columns
// share a narrow window.
class TableGridStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// The table's font size on a window of its design width: the interface's
// (it follows the user's font), never below 8 points.
double TableFontPoints() { return std::max(kLeastFontPoints, QApplication::font().pointSizeF()); }

// How far the table's font steps back below the interface's, so that a
// window that cannot hold the whole texts at the interface's font holds
// them at one a little smaller (an 11-point desktop's table in a half-width
// window), never below 8 points.
constexpr double kFontStepBackPoints = 3;
double SmallestTableFontPoints() {
  return std::max(kLeastFontPoints, TableFontPoints() - kFontStepBackPoints);
}

}  // namespace

frmViewTable::frmViewTable(QWidget* /*owner*/)
    : QWidget(nullptr), rows_(std::make_unique<ChannelResultsAhead>()) {
  setObjectName(QStringLiteral("frmViewTable"));
  setProperty("Tag", QStringLiteral("ViewTable"));
  setWindowTitle(QStringLiteral("Таблица"));
  setAttribute(Qt::WA_DeleteOnClose);

  MSFlexGrid1 = new QTableWidget(this);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  // Owned by the window, so that it outlives the grid that uses it.
  auto* gridStyle = new TableGridStyle;
  gridStyle->setParent(this);
  MSFlexGrid1->setStyle(gridStyle);
  // The columns share the window's width (FitColumns); the grid scrolls
  // sideways only when not even the values and the shortest names fit.
  MSFlexGrid1->setProperty("fitsWidth", true);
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
  // The rows computed on a worker: the table rebuilds itself once they are
  // there.
  rowsWatch_ = new QTimer(this);
  rowsWatch_->setInterval(20);
  connect(rowsWatch_, &QTimer::timeout, this, [this] {
    if (!rows_->Pending()) {
      rowsWatch_->stop();
    } else if (rows_->Ready()) {
      rowsWatch_->stop();
      BuildData();
    }
  });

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

void frmViewTable::SetCell(int row, int col, const QString& text, const QString& tip) {
  QTableWidgetItem* item = MSFlexGrid1->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    MSFlexGrid1->setItem(row, col, item);
  }
  // A header shows in lines (table::HeaderText); the cell keeps its
  // one-line text for the copy.
  item->setText(row == 0 ? table::HeaderText(text) : text);
  item->setData(Qt::UserRole, row == 0 ? QVariant(text) : QVariant());
  item->setData(kOwnTipRole, tip.isEmpty() ? QVariant() : QVariant(tip));
  item->setToolTip(tip);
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
  if (!item) return QString();
  const QVariant whole = item->data(Qt::UserRole);
  return whole.isValid() ? whole.toString() : item->text();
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
  MSFlexGrid1->setRowHeight(0, MSFlexGrid1->verticalHeader()->defaultSectionSize());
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
  std::vector<int> preferred(static_cast<std::size_t>(GridCols));
  for (int k = 0; k < GridCols; ++k)
    preferred[static_cast<std::size_t>(k)] = MSFlexGrid1->isColumnHidden(k) ? 0 : MSFlexGrid1->columnWidth(k);
  // Each row's values come with the row; the active channel's are put into
  // the shared results (computed after the others, so that they are its
  // own whether it is listed or not), which no other row touches.
  std::vector<ChannelResults> results;
  bool pending = false;
  if (set->accountsParameters) {
    std::optional<std::vector<ChannelResults>> rows = RowResults(listed, active);
    pending = !rows;
    if (rows) results = std::move(*rows);
  } else {
    rows_->Drop();
  }
  for (std::size_t r = 0; r < listed.size(); ++r) {
    const std::int32_t channel = listed[r];
    const ChannelResults* own = results.empty() ? nullptr : &results[r];
    // A temperature row's maximum and mean over the frames of its begin
    // and end values.
    const table::RangeMaxima maxima =
        type == 7 && !pending
            ? table::AccountRangeMaxima(channel, range, own ? own->zeroCode : ChannelZeroCode(channel))
            : table::RangeMaxima{};
    const int row = static_cast<int>(r) + 1;
    for (std::int32_t k = 0; k < GridCols; ++k) {
      const table::Column& column = set->columns[static_cast<std::size_t>(k)];
      if (pending && table::ReadsResults(column.cell, type)) {
        SetCell(row, k, table::PendingText());
        continue;
      }
      SetCell(row, k, table::CellText(column, channel, row, range, type == 7 ? &maxima : nullptr, own),
              table::CellTip(column, channel, own));
    }
  }
  FitColumns(*set, preferred);
  MSFlexGrid1->viewport()->update();
}

std::optional<std::vector<ChannelResults>> frmViewTable::RowResults(const std::vector<std::int32_t>& listed,
                                                                    std::int32_t active) {
  // What the worker computed, when it is still the rows' own (else it is
  // let go and the rows are computed anew).
  if (rows_->Ready())
    if (std::optional<std::vector<ChannelResults>> taken = rows_->Take(listed, active)) return taken;
  if (rows_->Pending() && rows_->Holds(listed, active)) {
    rowsWatch_->start();
    return std::nullopt;
  }
  std::vector<std::int32_t> steps = listed;
  if (IsChannel(active) && std::ranges::find(listed, active) == listed.end()) steps.push_back(active);
  if (!ChannelResultsAhead::WorthAWorker(steps)) {
    rows_->Drop();
    return AccountChannelResults(listed, active);
  }
  rows_->Start(listed, active);
  rowsWatch_->start();
  return std::nullopt;
}

bool frmViewTable::RowsPending() const { return rows_->Pending(); }

int frmViewTable::GridInnerWidth() const {
  const int frame = 2 * MSFlexGrid1->frameWidth();
  int rows = 0;
  for (int r = 0; r < MSFlexGrid1->rowCount(); ++r) rows += MSFlexGrid1->rowHeight(r);
  int inner = MSFlexGrid1->width() - frame;
  // Rows taller than the grid bring the vertical scroll bar.
  if (rows > MSFlexGrid1->height() - frame) inner -= MSFlexGrid1->verticalScrollBar()->sizeHint().width();
  return inner;
}

void frmViewTable::FitColumns(const table::ColumnSet& set, const std::vector<int>& preferred) {
  const auto n = static_cast<std::size_t>(GridCols);
  std::vector<int> least(n), whole(n);
  // The headers in their lines (HeaderText), or a word a line where the
  // columns need the room.
  auto showHeaders = [this](bool wordALine) {
    for (int k = 0; k < GridCols; ++k)
      if (QTableWidgetItem* item = MSFlexGrid1->item(0, k)) {
        const QString header = item->data(Qt::UserRole).toString();
        item->setText(wordALine ? table::HeaderWords(header) : table::HeaderText(header));
      }
  };
  auto measure = [&] {
    // The header row as high as its lines.
    int lines = 1;
    for (int k = 0; k < GridCols; ++k)
      if (const QTableWidgetItem* item = MSFlexGrid1->item(0, k))
        lines = std::max(lines, static_cast<int>(item->text().count(QLatin1Char('\n'))) + 1);
    // A cell lays each line out on whole pixels.
    const QFontMetricsF fm(MSFlexGrid1->font());
    MSFlexGrid1->setRowHeight(0, lines * static_cast<int>(std::ceil(fm.lineSpacing())) + 4);
    // A name (and its header) shortens to four letters and "…" at most.
    const int shortest = ColumnWidthForTexts(MSFlexGrid1, {QString(4, QLatin1Char('x')) + QChar(0x2026)}, 0);
    int sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
      least[k] = whole[k] = 0;
      if (preferred[k] == 0) continue;
      QStringList texts;
      for (int r = 0; r < GridRows; ++r)
        if (const QTableWidgetItem* item = MSFlexGrid1->item(r, static_cast<int>(k))) texts << item->text();
      whole[k] = ColumnWidthForTexts(MSFlexGrid1, texts, 0);
      least[k] = whole[k];
      if (table::ShowsName(set.columns[k].cell)) least[k] = std::min(whole[k], shortest);
      sum += whole[k];
    }
    return sum;
  };
  // The whole texts, the headers in their lines: a font stretched for a
  // wide window (or the interface's) steps back while they are wider than
  // the window, down to a little below the interface's font. Where not even
  // that holds them, the headers take a word a line, from the interface's
  // font down again; where that does not hold them either, the interface's
  // font stays, the headers a word a line, and the names shorten.
  const double start = FontSize();
  for (const bool wordALine : {false, true}) {
    if (wordALine) SetFontSize(std::min(start, TableFontPoints()));
    showHeaders(wordALine);
    for (;;) {
      if (measure() <= GridInnerWidth()) break;
      if (FontSize() <= SmallestTableFontPoints()) break;
      SetFontSize(std::max(SmallestTableFontPoints(), FontSize() - 1));
    }
    if (measure() <= GridInnerWidth()) break;
    if (wordALine) {
      SetFontSize(TableFontPoints());
      measure();
    }
  }
  const std::vector<int> widths = table::FitColumnWidths(least, whole, preferred, GridInnerWidth());
  for (int k = 0; k < GridCols; ++k) {
    const int width = widths[static_cast<std::size_t>(k)];
    if (width == 0) continue;
    MSFlexGrid1->setColumnWidth(k, width);
    // A shortened name keeps its whole text in the tool tip, and every
    // cell its own tip (the reason a "?" has no value).
    for (int r = 0; r < GridRows; ++r)
      if (QTableWidgetItem* item = MSFlexGrid1->item(r, k)) {
        const bool shortened = ColumnWidthForTexts(MSFlexGrid1, {item->text()}, 0) > width;
        item->setToolTip(
            CellToolTip(shortened ? item->text() : QString(), item->data(kOwnTipRole).toString()));
      }
  }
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
