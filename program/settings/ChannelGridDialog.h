// The window part shared by the probe-frequency and filter windows: the per-channel grid
// (MSFlexGrid1) over ChannelGrid, the common-settings box, the input type and the buttons.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"
#include "settings/ChannelGrid.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Cells are edited by keys only. Reload (the refresh step) rebuilds the grid in place from the
// stored values; cells edited and not applied keep what was typed.
class ChannelGridDialog : public QDialog {
  Q_OBJECT

 public:
  QTableWidget* MSFlexGrid1 = nullptr;
  QCheckBox* chkSave = nullptr;  // object name chkSaveProbe / chkSaveFilter
  std::array<QRadioButton*, 2> optType{};
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // Every channel cell from the stored values in the selected input type;
  // the row "Все" is not touched.
  void OutData();
  // The column captions for the selected input type.
  void OutCaptionCol();

  void optType_Click(int Index);
  // A key typed into the current cell; KeyAscii is filtered in place.
  void MSFlexGrid1_KeyPress(std::int16_t& KeyAscii);
  // Delete (46) empties the current cell; other keys do nothing.
  void MSFlexGrid1_KeyUp(int KeyCode, int Shift);
  void cmdClear_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  // Fills the window again as loading does: rows, stored values, the
  // current cell where loading puts it; then the cells edited and not
  // applied (the row "Все" among them) show what was typed again.
  void Reload();

  channelgrid::ChannelGrid& Grid() { return grid_; }
  channelgrid::InputType SelectedType() const;
  // The current cell as the grid numbers it (row 1 "Все", column 1 the
  // first value); 0, 0 when there is none.
  int CurrentRow() const;
  int CurrentCol() const;
  // Makes a value cell the current one.
  void SetCurrentCell(int row, int col);

 protected:
  // Sizes in twips.
  struct Sizes {
    int labelWidth;
    int columnWidth;
    int gridWidth;
    int heightExtra;  // the grid's height beyond rows x 225
  };
  ChannelGridDialog(QWidget* owner, channelgrid::GridKind kind, const Sizes& sizes, const QString& typeKey,
                    bool* saveFlag);

  // The load, for the derived window's constructor to run last.
  void Form_Load();
  // The apply function; the window closes itself after OK with Unload.
  virtual bool ApplyGrid() = 0;
  virtual void UnloadWindow() = 0;
  // Places the derived window's own controls after the layout.
  virtual void PlaceExtraControls() {}
  // Steps of loading around OutData.
  virtual void BeforeOutData() {}
  virtual void AfterOutData() {}

  // The cells into a reading; on a cell that does not read it throws the
  // reading's message (the apply functions show it in their error box).
  channelgrid::ChannelGrid::Reading ReadCells();
  // Stores a reading and shows the cells as Apply leaves them.
  void CommitCells(const channelgrid::ChannelGrid::Reading& reading);
  // Every cell text and colour of the model into the grid.
  void ShowCells();
  // The top of the button row, pixels.
  int ButtonTop() const { return buttonTop_; }

  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGrid();
  void LayOut();

  channelgrid::ChannelGrid grid_;
  Sizes sizes_;
  QString typeKey_;
  bool* saveFlag_;
  bool loadedSave_ = false;  // what the check box showed when the grid was filled
  int buttonTop_ = 0;
  RecordOrigin origin_;  // the record whose channel table the rows show
};

// The hourglass over a window while an apply runs.
class WaitPointer {
 public:
  explicit WaitPointer(QWidget* window);
  ~WaitPointer();
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;

 private:
  QWidget* window_;
};
