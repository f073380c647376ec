/*
 * Builds and fills the small controls of the tool windows. The arrows of UpDownControl go through
 * StepUp and StepDown into SetValue, the one place that emits Change. Grids get an item in every
 * cell when they are made, which the later text and width functions build on.
 */
#include "tools/ToolWidgets.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "core/LineEditInput.h"
#include "core/TextSizes.h"

namespace {

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setArrowType(type);
  // While the arrow is held down, clicked repeats, so the value keeps stepping.
  b->setAutoRepeat(true);
  // A click leaves the keyboard focus in the field being edited.
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(17, 11);
  return b;
}

}  // namespace

QLineEdit* MakeField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  SelectAllOnFocus(e);
  return e;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  return b;
}

void SetPlainText(QPlainTextEdit* box, QString text) {
  box->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The box gives its lines back with LF alone, so each LF stands for one line end and none is
// doubled.
QString PlainText(const QPlainTextEdit* box) {
  return box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
  up_ = Arrow(this, Qt::UpArrow, "Up");
  down_ = Arrow(this, Qt::DownArrow, "Down");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(up_);
  v->addWidget(down_);
  connect(up_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { StepDown(); });
}

// The comparison follows the clamp, so a step beyond a limit is silent: at 100 of 0..100, StepUp
// asks for 101, gets 100 and emits nothing. value_ is stored before Change, so a receiver that
// calls Value() reads the new number.
void UpDownControl::SetValue(int value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  Q_EMIT Change(value_);
}

void UpDownControl::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  value_ = std::clamp(value_, min_, max_);
}

QTableWidget* MakeTextGrid(QWidget* parent, const char* name, int rows, int columns, int fixedRows,
                           int fixedColumns) {
  auto* g = new QTableWidget(rows, columns, parent);
  g->setObjectName(QLatin1String(name));
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Row height follows the grid's font, with 4 pixels to spare.
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
  g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  const QBrush fixedBack = g->palette().brush(QPalette::Button);
  const QBrush fixedText = g->palette().brush(QPalette::ButtonText);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      if (r < fixedRows || c < fixedColumns) {
        // Titles: never the current cell, drawn like buttons.
        item->setFlags(Qt::NoItemFlags);
        item->setBackground(fixedBack);
        item->setForeground(fixedText);
      } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      // The table takes ownership of the item.
      g->setItem(r, c, item);
    }
  return g;
}

void SetEqualColumnWidths(QTableWidget* grid, int gridWidth) {
  const int columns = grid->columnCount();
  if (columns <= 0) return;
  // Rounding can leave the columns slightly off the grid's width: 200 over 3 columns gives 67
  // each, 201 in all.
  const int w = kelvora::CLng(static_cast<double>(gridWidth) / columns);
  for (int c = 0; c < columns; ++c) grid->setColumnWidth(c, w);
}

void WidenColumnsToTexts(QTableWidget* grid) {
  int gained = 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r) texts << CellText(grid, r, c);
    const int before = grid->columnWidth(c);
    const int after = ColumnWidthForTexts(grid, texts, before);
    grid->setColumnWidth(c, after);
    gained += after - before;
  }
  // Equal minimum and maximum widths are the mark of a fixed width. Only such a grid grows, by the
  // sum of the gains; columns gaining 10 and 5 add 15.
  if (gained > 0 && grid->minimumWidth() == grid->maximumWidth()) grid->setFixedWidth(grid->width() + gained);
}

// A cell without an item, or outside the grid, reads as empty text.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// Text for a cell without an item is dropped; no item is created here.
void SetCellText(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column)) item->setText(text);
}
