/*
 * Shows the record's markers in a modeless grid window where they are added, deleted, recoloured,
 * renamed and shifted. Grid rows are numbered from 1: first the markers in the global table, then
 * those waiting in Pending(), then one empty row for the next. Markers added while the record is
 * held wait in that list, which outlives the window, until HandOverPendingMarkers moves them into
 * the table. Edits write the global slot and the cell together and then go through Changed, which
 * stores the table, marks the record unsaved and rebuilds an open signal view.
 */
#include "signalview/frmViewMarker.h"

#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "core/modDialogs.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "core/modWindows.h"
#include "mainwindow/modLaunchers.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

const QString kMarker = QStringLiteral("Marker");
const QString kMarkerTitle = QStringLiteral("Маркеры");
const QString kInputTitle = QStringLiteral("Маркер");
const QString kYes = QStringLiteral("да");
const QString kNo = QStringLiteral("нет");
constexpr std::int32_t kMaxMarkers = 100;
constexpr int kButtonWidth = 1095, kButtonHeight = 375;

// The stored count is clamped before use, so a wrong MarkerN cannot lead a loop here past slot
// 100.
std::int32_t Markers() { return std::clamp(MarkerN, 0, kMaxMarkers); }

// A marker added while a measurement runs, as it will join the table.
struct PendingMarker {
  // There are no fields for visibility and shift: a new marker starts shown and with shift 0, and
  // FillRow and HandOverPendingMarkers supply those values themselves.
  double date = 0;
  FixedString<kMarkerRemarkLength> remark;
  std::int32_t color = 0;
};

// Kept outside the window: closing it during the measurement loses none.
std::vector<PendingMarker>& Pending() {
  // Created at the first call and kept until the program ends; cmdAdd_Click appends to it and
  // HandOverPendingMarkers empties it.
  static std::vector<PendingMarker> pending;
  return pending;
}

std::int32_t PendingCount() { return static_cast<std::int32_t>(Pending().size()); }

// A whole number of 32 bits written in the text, or nothing.
bool WholeNumber(const QString& text, std::int32_t* value) {
  double v = 0.0;
  // A value of 2.5 fails the floor test and 3000000000 the upper limit. The range is tested before
  // the cast because converting a double outside it to a 32-bit integer is undefined. On failure
  // the caller's value stays untouched.
  if (!TextToDouble(text, &v) || v != std::floor(v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// ---- Load and unload -------------------------------------------------------------------

frmViewMarker::frmViewMarker(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint) {
  setObjectName(QStringLiteral("frmViewMarker"));
  setWindowTitle(kMarkerTitle);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  MSFlexGrid1 = new QTableWidget(1, 5, this);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  MSFlexGrid1->verticalHeader()->hide();
  MSFlexGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  MSFlexGrid1->horizontalHeader()->setHighlightSections(false);
  // The description takes the width the other columns leave, so the grid
  // never scrolls sideways in a window wide enough for the rest.
  MSFlexGrid1->setProperty("fitsWidth", true);
  // These are twips. The description's 4650 is just a starting width, since FitDescriptionColumn
  // recomputes that column.
  const int widths[] = {300, 1650, 4650, 600, 600};
  for (int c = 0; c < 5; ++c) MSFlexGrid1->setColumnWidth(c, TwipsToPixelsLng(widths[c]));
  connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    // The handler takes its cell from Row() and Col(), which read the grid's current cell, so the
    // clicked one is made current first.
    MSFlexGrid1->setCurrentCell(row, col);
    MSFlexGrid1_DblClick();
  });

  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->resize(TwipsToPixelsLng(kButtonWidth), TwipsToPixelsLng(kButtonHeight));
    return b;
  };
  cmdAdd = button("cmdAdd", QStringLiteral("Добавить"));
  cmdDelete = button("cmdDelete", QStringLiteral("Удалить"));
  cmdClear = button("cmdClear", QStringLiteral("Очистить"));
  cmdClose = button("cmdClose", QStringLiteral("Закрыть"));
  cmdAdd->setDefault(true);
  connect(cmdAdd, &QPushButton::clicked, this, &frmViewMarker::cmdAdd_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &frmViewMarker::cmdDelete_Click);
  connect(cmdClear, &QPushButton::clicked, this, &frmViewMarker::cmdClear_Click);
  connect(cmdClose, &QPushButton::clicked, this, &frmViewMarker::cmdClose_Click);

  resize(TwipsToPixelsLng(8400), TwipsToPixelsLng(4500));
  // Needs the grid and the four buttons to exist already, because it ends in EnableButtons; it
  // also sets GridRows, which cmdAdd_Click relies on.
  SetDataFlexGrid();
  FirstActivate = true;
  RegisterViewHook(ViewHook::MarkerSetDataFlexGrid, this, [this](int) { SetDataFlexGrid(); });
}

frmViewMarker::~frmViewMarker() {
  // The hook's lambda holds this window, so it is removed before anything else is torn down.
  UnregisterViewHooksOf(this);
  StoreWindowPlace(this, kConfig, QStringLiteral("ViewMarkerX"), QStringLiteral("ViewMarkerY"));
  // width() and height() leave out the window frame, the same measure that resize() takes in
  // Form_Activate, so the size does not grow from one opening to the next.
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerW"), PixelsToTwipsLng(width()));
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerH"), PixelsToTwipsLng(height()));
}

void frmViewMarker::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FirstActivate) Form_Activate();
}

void frmViewMarker::Form_Activate() {
  if (!FirstActivate) return;
  // The default of -1 marks a size that was not stored; it fails the test below and the
  // constructor's size stays.
  const std::int32_t W = GetSettingLong(kConfig, QStringLiteral("ViewMarkerW"), -1);
  const std::int32_t H = GetSettingLong(kConfig, QStringLiteral("ViewMarkerH"), -1);
  const QSize screen = ScreenPixels();
  RestoreWindowPlace(this, kConfig, QStringLiteral("ViewMarkerX"), QStringLiteral("ViewMarkerY"));
  // Both dimensions must be smaller than the screen, or neither is used.
  if (W >= 0 && H >= 0 && W < screen.width() * kTwipsPerPixel && H < screen.height() * kTwipsPerPixel)
    resize(TwipsToPixelsLng(W), TwipsToPixelsLng(H));
  FirstActivate = false;
}

// ---- Layout ---------------------------------------------------------------------------------

void frmViewMarker::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Form_Resize();
}

void frmViewMarker::Form_Resize() {
  // A minimized window has no useful size to lay out.
  if (isMinimized()) return;
  const int w = width(), h = height();
  // The grid stops 615 twips above the bottom and the buttons start at 495. With a button height
  // of 375 that leaves 120 twips above them and 120 below.
  MSFlexGrid1->setGeometry(0, 0, w, std::max(0, h - TwipsToPixelsLng(615)));
  const int top = h - TwipsToPixelsLng(495);
  // From the right edge, each button as wide as its text needs.
  int x = w - TwipsToPixelsLng(105);
  // Walking from right to left gives the screen order add, delete, clear, close. Each button gets
  // its width before x moves by it, so a longer caption pushes its left neighbours along instead
  // of overlapping them.
  for (QPushButton* b : {cmdClose, cmdClear, cmdDelete, cmdAdd}) {
    b->resize(ButtonWidthForText(b, TwipsToPixelsLng(kButtonWidth)), b->height());
    x -= b->width();
    b->move(x, top);
    x -= TwipsToPixelsLng(105);
  }
  FitDescriptionColumn();
}

// ---- Grid ----------------------------------------------------------------------------------

std::int32_t frmViewMarker::Row() const { return MSFlexGrid1->currentRow() + 1; }

std::int32_t frmViewMarker::Col() const { return MSFlexGrid1->currentColumn(); }

void frmViewMarker::SetCurrentCell(std::int32_t row, std::int32_t col) {
  MSFlexGrid1->setCurrentCell(row - 1, col);
}

QString frmViewMarker::CellText(std::int32_t row, std::int32_t col) const {
  // A cell that has not been written has no item; it reads as empty text.
  const QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col);
  return item ? item->text() : QString();
}

void frmViewMarker::SetCell(std::int32_t row, std::int32_t col, const QString& text) {
  QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col);
  // clearContents deletes the items, so they are made again on demand; setItem hands the new one
  // over to the grid.
  if (!item) {
    item = new QTableWidgetItem;
    MSFlexGrid1->setItem(row - 1, col, item);
  }
  item->setText(text);
  item->setTextAlignment(col == ColText ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
  // A column other than the description's widens to a text it cannot hold.
  if (col != ColText) {
    MSFlexGrid1->setColumnWidth(col, ColumnWidthForTexts(MSFlexGrid1, {text}, MSFlexGrid1->columnWidth(col)));
    FitDescriptionColumn();
  }
}

// The description column fills what the grid's width leaves beside the
// other columns (a vertical scroll bar counted as if shown), never narrower
// than its caption.
void frmViewMarker::FitDescriptionColumn() {
  int others = 0;
  for (int c = 0; c < MSFlexGrid1->columnCount(); ++c)
    if (c != ColText) others += MSFlexGrid1->columnWidth(c);
  const int frame = 2 * MSFlexGrid1->frameWidth();
  const int bar = MSFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MSFlexGrid1);
  const QTableWidgetItem* caption = MSFlexGrid1->horizontalHeaderItem(ColText);
  const int least =
      HeaderWidthForTexts(MSFlexGrid1->horizontalHeader(), {caption ? caption->text() : QString()}, 0);
  // A grid 560 pixels wide with a frame of 2, a scroll bar of 17 and other columns of 190 leaves
  // 560 - 2 - 17 - 190 = 351 for the description.
  MSFlexGrid1->setColumnWidth(ColText, std::max(least, MSFlexGrid1->width() - frame - bar - others));
}

void frmViewMarker::SetColorCell(std::int32_t row, std::int32_t color) {
  // Without an item there is nothing to colour, so FillRow writes the number cell before it calls
  // this.
  if (QTableWidgetItem* item = MSFlexGrid1->item(row - 1, ColNumber)) item->setBackground(VbColor(color));
}

std::int32_t frmViewMarker::ListedMarkers() { return Markers() + PendingCount(); }

void frmViewMarker::FillRow(std::int32_t r, std::int32_t pending) {
  // An index into the waiting list selects that marker as the row's source; any other value, such
  // as -1, makes the row read global slot r.
  const bool waits = pending >= 0 && pending < PendingCount();
  const PendingMarker m = waits ? Pending()[static_cast<std::size_t>(pending)] : PendingMarker{};
  SetCell(r, ColNumber, QString::number(r));
  SetColorCell(r, waits ? m.color : MarkerColor(r));
  SetCell(r, ColTime, GeneralDateText(waits ? m.date : MarkerDate(r)));
  SetCell(r, ColText, (waits ? m.remark : MarkerRemark(r)).Trimmed());
  SetCell(r, ColShown, waits || MarkerOn(r) != 0 ? kYes : kNo);
  SetCell(r, ColShift, QString::number(waits ? 0 : MarkerShift(r)));
  for (int c = 0; c < MSFlexGrid1->columnCount(); ++c) {
    QTableWidgetItem* item = MSFlexGrid1->item(r - 1, c);
    if (!item) continue;
    QFont font = item->font();
    // Waiting rows stand in italics with a tip. Both are set on ordinary rows as well, which
    // clears them when an item is used again for a marker that has joined the table.
    font.setItalic(waits);
    item->setFont(font);
    item->setToolTip(waits ? QStringLiteral("Маркер войдет в запись при остановке измерения") : QString());
  }
}

void frmViewMarker::EnableButtons() {
  // A greyed button says why in its tip and status tip, as the main
  // window's greyed commands do.
  auto enable = [](QPushButton* b, bool enabled, const QString& why) {
    b->setEnabled(enabled);
    b->setToolTip(enabled ? QString() : why);
    b->setStatusTip(enabled ? QString() : why);
  };
  const QString none = QStringLiteral("В таблице нет маркеров: ");
  enable(cmdDelete, ListedMarkers() > 0, none + QStringLiteral("удалять нечего"));
  enable(cmdClear, ListedMarkers() > 0, none + QStringLiteral("очищать нечего"));
  enable(cmdAdd, ListedMarkers() < kMaxMarkers,
         QStringLiteral("В таблице уже %1 маркеров, больше она не вмещает").arg(kMaxMarkers));
}

void frmViewMarker::SetDataFlexGrid() {
  MSFlexGrid1->clearContents();
  MSFlexGrid1->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Время"),
                                          QStringLiteral("Описание"), QStringLiteral("Вид"),
                                          QStringLiteral("Сдвиг")});
  // GridRows counts the header and the empty row too. Three markers in the table and two waiting
  // give 3 + 2 + 2 = 7, so the widget gets 6 rows: five markers and the empty one.
  GridRows = std::max(ListedMarkers() + 2, 2);
  MSFlexGrid1->setRowCount(GridRows - 1);
  for (std::int32_t i = 1; i <= Markers(); ++i) {
    MarkerRemark(i) = MarkerRemark(i).Trimmed();
    FillRow(i);
  }
  // Waiting markers continue the numbering: after 3 in the table, the first waiting one is row 4,
  // the number it takes when it joins.
  for (std::int32_t k = 0; k < PendingCount(); ++k) FillRow(Markers() + 1 + k, k);
  // Every column but the description's starts as wide as its caption (and,
  // the time column, any date and time) on one line, never below its width
  // in twips; its texts widen it further as they are written.
  const int widths[] = {300, 1650, 4650, 600, 600};
  for (int c = 0; c < MSFlexGrid1->columnCount(); ++c) {
    if (c == ColText) continue;
    const QString caption =
        MSFlexGrid1->horizontalHeaderItem(c) ? MSFlexGrid1->horizontalHeaderItem(c)->text() : QString();
    const int least =
        HeaderWidthForTexts(MSFlexGrid1->horizontalHeader(), {caption}, TwipsToPixelsLng(widths[c]));
    QStringList texts;
    if (c == ColTime) texts << QStringLiteral("00.00.0000 00:00:00");
    for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
      if (const QTableWidgetItem* item = MSFlexGrid1->item(r, c)) texts << item->text();
    // Measured from the least width rather than the present one, so a column can narrow again
    // after a long text is gone, whereas SetCell just widens.
    MSFlexGrid1->setColumnWidth(c, ColumnWidthForTexts(MSFlexGrid1, texts, least));
  }
  FitDescriptionColumn();
  EnableButtons();
}

// Waiting markers do not count here: with 3 in the table and 2 waiting, index 4 gives false
// although the grid shows that row.
bool frmViewMarker::CheckMarkerIndex(std::int32_t i) { return i >= 1 && i <= Markers(); }

void frmViewMarker::SaveMarker() {
  // Covers the table alone. Waiting markers are stored after they join, and numbered keys above
  // the present count are left as they were.
  SaveSettingLong(kMarker, QStringLiteral("MarkerN"), Markers());
  for (std::int32_t i = 1; i <= Markers(); ++i) {
    SaveSettingDate(kMarker, NumberedKey("MarkerDate", i), MarkerDate(i));
    SaveSetting(kMarker, NumberedKey("MarkerRemark", i), MarkerRemark(i).str());
    SaveSettingLong(kMarker, NumberedKey("MarkerColor", i), MarkerColor(i));
    SaveSettingLong(kMarker, NumberedKey("MarkerOn", i), MarkerOn(i));
    SaveSettingLong(kMarker, NumberedKey("MarkerShift", i), MarkerShift(i));
  }
}

void frmViewMarker::ClearSlot(std::int32_t i) {
  // The zero matters to cmdAdd_Click, which reuses a slot's nonzero colour for a new marker and
  // takes 255 otherwise.
  MarkerColor(i) = 0;
  MarkerDate(i) = 0;
  MarkerRemark(i) = QString();
  MarkerOn(i) = 0;
  MarkerShift(i) = 0;
}

// The one step every change of the marker table ends in: the table is
// stored, and the record it belongs to now differs from its file (its
// markers are part of what a save writes), so replacing it asks first.
void frmViewMarker::TableChanged() {
  SaveMarker();
  MarkRecordUnsaved();
}

void frmViewMarker::Changed() {
  // HandOverPendingMarkers calls TableChanged directly instead, since it works without a window
  // and asks for its own refresh.
  TableChanged();
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalBuildSignal);
}

// ---- Buttons -----------------------------------------------------------------------------

// The markers are the record's (its file carries them): while a
// measurement or a report runs, none is removed or edited; a marker added
// during a measurement waits for its end, during a report none is added.

void frmViewMarker::cmdAdd_Click() {
  const std::int32_t i = ListedMarkers() + 1;  // the number the new marker takes
  // A full table returns before the hold is tested. Only a report refuses an add; a measurement
  // lets it through to the waiting list below.
  if (i > kMaxMarkers || RefuseWhileHeld(kMarkerTitle, HeldBy::Report)) return;
  // This equals i: with 3 markers in the table and 1 waiting, GridRows is 6 and both are 5.
  const std::int32_t row = GridRows - 1;  // the empty last row
  PendingMarker m;
  m.date = CurrentDateTime();
  m.color = MarkerColor(i) != 0 ? MarkerColor(i) : 255;
  // Read before FillRow, which overwrites the cell.
  const QString typed = CellText(row, ColText);
  m.remark = typed.isEmpty() ? QStringLiteral("Маркер №") + QString::number(i) : typed;
  const bool waits = RecordFieldsHeld();
  if (waits) {
    Pending().push_back(m);
  } else {
    MarkerN = i;
    MarkerColor(i) = m.color;
    MarkerDate(i) = m.date;
    MarkerRemark(i) = m.remark;
    MarkerOn(i) = 1;
    MarkerShift(i) = 0;
  }
  // The marker is already in its slot or at the end of the list, so the last waiting index is the
  // one just pushed.
  FillRow(row, waits ? PendingCount() - 1 : -1);
  // A text typed into the empty row stays as typed (the table keeps 50
  // characters of it).
  if (!typed.isEmpty()) SetCell(row, ColText, typed);
  // The row that was empty now holds the marker; one more is added to take its place.
  ++GridRows;
  MSFlexGrid1->setRowCount(GridRows - 1);
  EnableButtons();
  // The table itself has not changed yet, so there is nothing to store or to mark as unsaved.
  if (waits) return;
  Changed();
}

void frmViewMarker::cmdDelete_Click() {
  const std::int32_t r = Row();
  // The range is tested first, so pressing the button on the empty row, or with no current cell,
  // ends before the hold is checked.
  if (r < 1 || r > ListedMarkers() || RefuseWhileHeld(kMarkerTitle)) return;
  if (AskToDiscard(QStringLiteral("Вы действительно хотите удалить маркер?"), kMarkerTitle, vbOKCancel) !=
      vbOK)
    return;
  const std::int32_t n = Markers();
  // Closes the gap by moving later markers down one slot. Deleting 2 of 5 copies 3, 4 and 5 into
  // 2, 3 and 4, then slot 5 is cleared and the count becomes 4. Deleting the last one skips the
  // loop.
  for (std::int32_t i = r; i < n; ++i) {
    MarkerColor(i) = MarkerColor(i + 1);
    MarkerDate(i) = MarkerDate(i + 1);
    MarkerRemark(i) = MarkerRemark(i + 1);
    MarkerOn(i) = MarkerOn(i + 1);
    MarkerShift(i) = MarkerShift(i + 1);
  }
  ClearSlot(n);
  MarkerN = n - 1;
  // A row's number is its slot, so the later markers are renumbered and the grid is filled anew;
  // their descriptions move unchanged.
  SetDataFlexGrid();
  Changed();
}

void frmViewMarker::cmdClear_Click() {
  if (RefuseWhileHeld(kMarkerTitle) || Markers() == 0) return;
  if (AskToDiscard(QStringLiteral("Вы действительно хотите очистить все маркеры?"), kMarkerTitle,
                   vbOKCancel) != vbOK)
    return;
  GridRows = 2;
  MSFlexGrid1->clearContents();
  MSFlexGrid1->setRowCount(GridRows - 1);
  // The loop bound is the live count, so MarkerN may drop to 0 only after the slots are cleared.
  for (std::int32_t i = 1; i <= Markers(); ++i) ClearSlot(i);
  MarkerN = 0;
  // Follows the reset of MarkerN because the buttons are enabled by the number of listed markers.
  EnableButtons();
  Changed();
}

void frmViewMarker::cmdClose_Click() { Unload(); }

// Escape in a QDialog calls reject(), so it leaves by the same path as the close button.
void frmViewMarker::reject() { cmdClose_Click(); }

// ---- Cell edits ----------------------------------------------------------------------------

void frmViewMarker::MSFlexGrid1_DblClick() {
  const std::int32_t r = Row();
  if (r < 1 || r > ListedMarkers() || RefuseWhileHeld(kMarkerTitle)) return;
  bool done = true;
  // The editors return false when cancelled or refused, and then nothing is stored or rebuilt.
  // EditShown has no dialog to cancel, so done keeps its initial true.
  switch (Col()) {
    case ColNumber:
      done = EditColor(r);
      break;
    case ColTime:
      done = EditTime(r);
      break;
    case ColText:
      done = EditText(r);
      break;
    case ColShown:
      EditShown(r);
      break;
    case ColShift:
      done = EditShift(r);
      break;
    default:
      done = false;
      break;
  }
  if (done) Changed();
}

bool frmViewMarker::EditColor(std::int32_t r) {
  // A cancelled dialog keeps the colour.
  QColor color = VbColor(MarkerColor(r));
  // The dialog works on a local copy of the colour; the slot is written after a choice has been
  // made.
  const bool chosen = ChooseColor(color, QStringLiteral("Цвет маркера"));
  if (chosen) MarkerColor(r) = VbColorOf(color.rgb());
  SetColorCell(r, MarkerColor(r));
  return chosen;
}

bool frmViewMarker::EditTime(std::int32_t r) {
  // EditMomentModal may be unset, in which case the time cannot be edited and the marker stays as
  // it is.
  if (!EditMomentModal) return false;
  const std::optional<double> moment = EditMomentModal(this, MarkerDate(r));
  if (!moment) return false;
  MarkerDate(r) = *moment;
  SetCell(r, ColTime, GeneralDateText(MarkerDate(r)));
  return true;
}

bool frmViewMarker::EditText(std::int32_t r) {
  const QString answer = InputBox(QStringLiteral("Введите описание маркера\r\n(не более 50 символов)"),
                                  kInputTitle, CellText(r, ColText).trimmed())
                             .trimmed();
  // A cancelled box and a blank answer are treated alike: the old description stays, so it cannot
  // be emptied here.
  if (answer.isEmpty()) return false;
  MarkerRemark(r) = answer;  // the fixed length cuts it to 50 characters
  SetCell(r, ColText, answer);
  return true;
}

void frmViewMarker::EditShown(std::int32_t r) {
  // The present state is read from the cell, not from MarkerOn, so FillRow and this method must
  // write the same two texts.
  const bool shown = CellText(r, ColShown) != kYes;
  MarkerOn(r) = shown ? 1 : 0;
  SetCell(r, ColShown, shown ? kYes : kNo);
}

bool frmViewMarker::EditShift(std::int32_t r) {
  const QString answer = InputBox(QStringLiteral("Введите величину вертикального сдвига текста маркера"),
                                  kInputTitle, CellText(r, ColShift));
  if (answer.isEmpty()) return false;
  std::int32_t shift = 0;
  // Negative numbers pass as well. An answer that is not a whole 32-bit number leaves both the
  // slot and the cell as they were.
  if (!WholeNumber(answer.trimmed(), &shift)) {
    MsgBox(QStringLiteral("Сдвиг задается целым числом строк."), vbExclamation, kInputTitle);
    return false;
  }
  MarkerShift(r) = shift;
  SetCell(r, ColShift, answer);
  return true;
}

std::int32_t PendingMarkerCount() { return PendingCount(); }

std::int32_t HandOverPendingMarkers() {
  std::int32_t joined = 0;
  // Markers join in the order they were added and so keep the numbers the grid showed: with 3 in
  // the table, two waiting ones become 4 and 5.
  for (const PendingMarker& m : Pending()) {
    if (Markers() >= kMaxMarkers) break;  // an add counts the waiting ones: never
    MarkerN = Markers() + 1;
    const std::int32_t i = MarkerN;
    MarkerDate(i) = m.date;
    MarkerRemark(i) = m.remark;
    MarkerColor(i) = m.color;
    MarkerOn(i) = 1;
    MarkerShift(i) = 0;
    ++joined;
  }
  // Emptied after the loop, which iterates over this same list; a second call then finds nothing
  // and returns 0.
  Pending().clear();
  // With nothing joined, the record is not marked unsaved and no refresh is requested.
  if (joined == 0) return 0;
  frmViewMarker::TableChanged();
  RequestRefresh(0);
  return joined;
}

void mnuViewMarker_Click() { LaunchOwned<frmViewMarker>(); }
