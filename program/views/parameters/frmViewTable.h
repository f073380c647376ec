// The parameter table: one row per listed channel of the active channel's
// measurement type, the columns of that type's set (ParameterTable.h). Row
// 0 (headers) and column 0 are the grid's fixed cells. Rebuilt by its load
// and resize, by the refresh step and by the column switches of the main
// window's pop-up menu "Таблица" (mnuTableViewCol), which the window shows
// on a right click. A child of the main window's MDI area; at most one. It
// takes no dropped files.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QTableWidget;
class QTimer;
class ChannelResultsAhead;
struct ChannelResults;
namespace table {
struct ColumnSet;
}

class frmViewTable : public QWidget, public SingleForm<frmViewTable, &ViewTableLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewTable, &ViewTableLoaded>;

 public:
  QTableWidget* MSFlexGrid1 = nullptr;

  // The current set: header and design width (twips) of each column,
  // element 0 the fixed first column; the grid's counts.
  QStringList ColumnCaptions;
  std::vector<std::int32_t> ColumnWidths;
  std::int32_t ColumnLast = 0;
  std::int32_t GridCols = 2;
  std::int32_t GridRows = 2;
  std::int32_t GridFixedCols = 1;
  std::int32_t GridFixedRows = 1;

  // ---- Public procedures ----
  // Rebuilds the whole table for the type of the active channel, each row
  // from its channel's results (AccountChannelResults); the shared results
  // are the active channel's afterwards, and no other row touches them.
  // Over a large record the results are computed on a kept worker: their
  // cells show "…" until they come, and the table then rebuilds itself
  // (results over an older record or other inputs are never shown).
  void BuildData();
  // Whether the rows' results are still being computed (tests).
  bool RowsPending() const;
  // Every cell, row by row, each followed by a tab, each row by CR LF, as
  // plain text on the clipboard.
  void CopyToClipboard();
  // Lays the grid out for the current set and the type, or resets it when
  // no channel of the type is listed or the widths do not cover the columns.
  void TableConfig(const std::int32_t& type);
  // An empty 2 × 2 grid in the interface's font (8 points at least); the
  // column submenu "Вид" disabled.
  void TableReset();

  // The text of a cell (tests).
  QString CellText(int row, int col) const;
  // The grid's font size, points.
  double FontSize() const;

  // ---- Event handlers ----
  // Right button: the pop-up menu "Таблица" at the pointer.
  void MSFlexGrid1_MouseDown(Qt::MouseButton button, QPoint pos);

 protected:
  QSize sizeHint() const override { return QSize(760, 260); }
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmViewTable(QWidget* owner);
  ~frmViewTable() override;

  void SetFontSize(double points);
  // The grid's width inside its frame and its vertical scroll bar.
  int GridInnerWidth() const;
  // Sizes the shown columns of `set` to their texts and shares the rest of
  // the grid's width by their widths of the layout (`preferred`, 0 for a
  // hidden column); where the whole texts do not fit, the headers take a
  // word a line, then the font steps back, and only then names shorten
  // with "…". Sets the header row's height.
  void FitColumns(const table::ColumnSet& set, const std::vector<int>& preferred);
  void SetCell(int row, int col, const QString& text, const QString& tip = QString());
  // The rows' results when they are there (taken from the worker, or
  // computed here over a small record); nothing while they are computed.
  std::optional<std::vector<ChannelResults>> RowResults(const std::vector<std::int32_t>& listed,
                                                        std::int32_t active);

  std::unique_ptr<ChannelResultsAhead> rows_;
  QTimer* rowsWatch_ = nullptr;  // turns while rows_ is pending
};
