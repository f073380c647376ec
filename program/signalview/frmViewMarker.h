// "Маркеры": the grid of the record's time markers (row i is marker i, a last empty row); add,
// remove, clear and edit, each stored in section Marker at once and marking the record changed.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QPushButton;
class QTableWidget;

// Modeless; keeps its rectangle in Config|ViewMarkerX/Y/W/H (twips). During a measurement a marker
// added waits (italics) until it ends; removing and editing are refused, adding too during a report.
class frmViewMarker : public QDialog, public SingleForm<frmViewMarker, &ViewMarkerLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewMarker, &ViewMarkerLoaded>;

 public:
  enum Column { ColNumber = 0, ColTime = 1, ColText = 2, ColShown = 3, ColShift = 4 };

  QTableWidget* MSFlexGrid1 = nullptr;
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdClose = nullptr;

  // Grid rows with the header: MarkerN + 2, at least 2.
  std::int32_t GridRows = 2;
  // Set at load, cleared by the first activation (which places the window).
  bool FirstActivate = true;

  // Fills the grid again from the marker table.
  void SetDataFlexGrid();
  // Writes the marker table to section Marker.
  static void SaveMarker();
  // After every change of the marker table, by any route: it is stored in
  // section Marker, and the record it belongs to counts as changed
  // (MarkRecordUnsaved), since a save writes the markers with the samples.
  static void TableChanged();
  // 1 <= i <= MarkerN.
  static bool CheckMarkerIndex(std::int32_t i);

  // The grid's current row (0 the header) and column; the text of a cell.
  std::int32_t Row() const;
  std::int32_t Col() const;
  void SetCurrentCell(std::int32_t row, std::int32_t col);
  QString CellText(std::int32_t row, std::int32_t col) const;

  void Form_Activate();
  void Form_Resize();
  void cmdAdd_Click();
  void cmdDelete_Click();
  void cmdClear_Click();
  void cmdClose_Click();
  void MSFlexGrid1_DblClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  explicit frmViewMarker(QWidget* owner);
  ~frmViewMarker() override;  // unload: the rectangle is stored

  void SetCell(std::int32_t row, std::int32_t col, const QString& text);
  void SetColorCell(std::int32_t row, std::int32_t color);
  // Fills the cells of row r with marker r, or with the waiting marker
  // `pending` (of the list of HandOverPendingMarkers) in italics.
  void FillRow(std::int32_t r, std::int32_t pending = -1);
  // Rows of the table's markers and of those that wait for the stop.
  static std::int32_t ListedMarkers();
  void EnableButtons();
  void FitDescriptionColumn();
  bool EditColor(std::int32_t r);
  bool EditTime(std::int32_t r);
  bool EditText(std::int32_t r);
  void EditShown(std::int32_t r);
  bool EditShift(std::int32_t r);
  // Clears slot i of the marker table.
  static void ClearSlot(std::int32_t i);
  // After an edit of the window: TableChanged, and the signal view redrawn.
  static void Changed();
};

// The markers added while a measurement runs and not yet in the table.
std::int32_t PendingMarkerCount();
// At the end of a measurement (its stop, or a start given up): the markers
// added while it ran join the end of the marker table with the moments of
// their clicks, the table is stored in section Marker, and a refresh is
// asked for. Gives how many joined.
std::int32_t HandOverPendingMarkers();

// View > "Маркеры": loads and shows the window, or brings it to the front.
void mnuViewMarker_Click();
