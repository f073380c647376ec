/*
 * Shows a ChannelGrid in a table widget and turns keys, buttons and the input type into calls on
 * it. The model owns the texts: an edit changes the model first, and the table items are then
 * updated to match. Applying passes the record check and then the derived window's ApplyGrid, for
 * which ReadCells and CommitCells are the reading and storing halves. Model rows and columns count
 * from 1 with captions and labels as row and column 0, while the widget counts from 0 and keeps
 * those in its headers.
 */
#include "settings/ChannelGridDialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <stdexcept>

#include "core/FormHost.h"
#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "settings/modSettingsForms.h"

using channelgrid::InputType;

namespace {

// Twips of a grid row and of the button row.
constexpr int kRowTwips = 225;
constexpr int kMarginTwips = 120;
constexpr int kButtonWidth = 1095, kButtonHeight = 375, kButtonGap = 120;

// The table returns null for a header position that was never given an item, or whose item clear()
// removed. The item is then created on demand and belongs to the table; later calls reuse it.
QTableWidgetItem* HeaderItem(QTableWidget* grid, bool vertical, int index) {
  QTableWidgetItem* item = vertical ? grid->verticalHeaderItem(index) : grid->horizontalHeaderItem(index);
  if (!item) {
    item = new QTableWidgetItem;
    if (vertical)
      grid->setVerticalHeaderItem(index, item);
    else
      grid->setHorizontalHeaderItem(index, item);
  }
  return item;
}

}  // namespace

// The cursor is reset in the destructor, so early returns and exceptions restore it too. The
// window must outlive this object.
WaitPointer::WaitPointer(QWidget* window) : window_(window) { window_->setCursor(Qt::WaitCursor); }
WaitPointer::~WaitPointer() { window_->unsetCursor(); }

ChannelGridDialog::ChannelGridDialog(QWidget* owner, channelgrid::GridKind kind, const Sizes& sizes,
                                     const QString& typeKey, bool* saveFlag)
    : QDialog(owner), grid_(std::move(kind)), sizes_(sizes), typeKey_(typeKey), saveFlag_(saveFlag) {
  setModal(false);
  // The dialog deletes itself on closing, so it has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  settingsforms::UseDialogFont(this);

  MSFlexGrid1 = new QTableWidget(this);
  MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
  // No cell editor ever opens; typing reaches the cells through eventFilter alone.
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  MSFlexGrid1->setTabKeyNavigation(false);
  for (QHeaderView* h : {MSFlexGrid1->horizontalHeader(), MSFlexGrid1->verticalHeader()}) {
    // Keeps the style's own minimum from enlarging the section sizes that LayOut computes.
    h->setMinimumSectionSize(1);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
  }
  MSFlexGrid1->installEventFilter(this);

  chkSave = new QCheckBox(QStringLiteral("Сохранение настроек как общих"), this);
  const char* const optionNames[] = {"Гармоника", "Частота"};
  for (int i = 0; i < 2; ++i) {
    optType[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromUtf8(optionNames[i]), this);
    optType[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("optType_%1").arg(i));
    // Switching toggles both buttons, one off and one on; only the one going on acts, so the
    // change is handled once.
    connect(optType[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) optType_Click(i);
    });
  }
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // An auto-default button would take over Enter from OK when it gets the focus.
    b->setAutoDefault(false);
    return b;
  };
  cmdClear = button("cmdClear", "Очистка");
  cmdApply = button("cmdApply", "Применить");
  cmdOK = button("cmdOK", "ОК");
  cmdCancel = button("cmdCancel", "Отмена");
  cmdOK->setDefault(true);
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Filling the window calls virtual functions of the derived class, which a base constructor cannot
// reach; hence this separate step at the end of the derived constructor.
void ChannelGridDialog::Form_Load() {
  BuildGrid();
  // The rows are the record's channels: another record in memory fills
  // them again.
  formhost::FollowRecord(this, [this] { Reload(); });
}

void ChannelGridDialog::Reload() {
  // What the engineer typed and has not applied stays: the edited cells of
  // the channels still listed, and the check box when it was changed.
  const std::vector<channelgrid::ChannelGrid::TypedCell> typed = grid_.TypedCells();
  // The box counts as changed when it differs from what the last fill put there, not from the
  // current flag, which may have moved since.
  const bool save = chkSave->isChecked(), saveChanged = save != loadedSave_;
  origin_.Retake();
  // This empties every cell, so the typed ones are collected before it and put back after it. They
  // are matched by channel, since row numbers can shift.
  BuildGrid();
  grid_.Retype(typed);
  ShowCells();
  // loadedSave_ keeps the newly loaded flag, so a box that differs from it still counts as changed
  // at the next reload.
  if (saveChanged) chkSave->setChecked(save);
}

void ChannelGridDialog::BuildGrid() {
  grid_.Build();
  MSFlexGrid1->clear();
  MSFlexGrid1->setColumnCount(grid_.Columns());
  // RowCount includes the caption row, which the widget keeps in its header: 32 listed channels
  // give a RowCount of 34 and 33 widget rows.
  MSFlexGrid1->setRowCount(grid_.RowCount() - 1);
  for (int row = 1; row < grid_.RowCount(); ++row) {
    const channelgrid::ChannelGrid::Row& r = grid_.RowAt(row);
    QTableWidgetItem* label = HeaderItem(MSFlexGrid1, true, row - 1);
    label->setText(r.label);
    label->setForeground(VbColor(r.color));
    label->setTextAlignment((row == 1 && grid_.Kind().allLabelRight ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignVCenter);
    for (int col = 1; col <= grid_.Columns(); ++col) {
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setForeground(VbColor(r.color));
      if (row == 1) item->setBackground(VbColor(channelgrid::kAllRowBack));
      MSFlexGrid1->setItem(row - 1, col - 1, item);
    }
  }
  for (int col = 1; col <= grid_.Columns(); ++col)
    HeaderItem(MSFlexGrid1, false, col - 1)->setTextAlignment(Qt::AlignCenter);
  LayOut();
  SetCurrentCell(1, 1);

  loadedSave_ = *saveFlag_;
  chkSave->setChecked(loadedSave_);
  const int type = GetSettingLongInRange(kConfig, typeKey_, 0, 0, 1);
  for (int i = 0; i < 2; ++i) {
    // Without the blocker, restoring the choice would run optType_Click, which fills the cells
    // early and writes the setting back. The other button's toggle to off is ignored by the
    // handler.
    QSignalBlocker block(optType[static_cast<std::size_t>(i)]);
    optType[static_cast<std::size_t>(i)]->setChecked(i == type);
  }
  // Captions and cell texts depend on the selected type, so they follow the radio buttons.
  OutCaptionCol();
  BeforeOutData();
  OutData();
  AfterOutData();
}

void ChannelGridDialog::LayOut() {
  // Row labels and column captions (of both input types) are shown whole:
  // the sizes in twips are the smallest, the texts widen them.
  QStringList labels, captions;
  for (int row = 1; row < grid_.RowCount(); ++row) labels << grid_.RowAt(row).label;
  // Measuring the captions of both types keeps the column width valid when the type is switched,
  // since switching does not lay out again.
  for (int col = 1; col <= grid_.Columns(); ++col)
    for (InputType type : {InputType::Harmonic, InputType::Hertz})
      captions << grid_.Kind().caption(col, type);
  QHeaderView* rows = MSFlexGrid1->verticalHeader();
  QHeaderView* columns = MSFlexGrid1->horizontalHeader();
  const int labelWidth = HeaderWidthForTexts(rows, labels, Px(sizes_.labelWidth));
  const int columnWidth = HeaderWidthForTexts(columns, captions, Px(sizes_.columnWidth));
  const int rowHeight = std::max(Px(kRowTwips), rows->fontMetrics().height() + 2);
  rows->setFixedWidth(labelWidth);
  rows->setDefaultSectionSize(rowHeight);
  columns->setFixedHeight(rowHeight);
  columns->setDefaultSectionSize(columnWidth);

  // The grid shows every row and, when they fit on a screen, every column;
  // otherwise a horizontal scroll bar lies below the last row.
  const int frame = 2 * MSFlexGrid1->frameWidth();
  const int allColumns = labelWidth + grid_.Columns() * columnWidth + frame;
  constexpr int kWidestGrid = 1100;
  // The grid grows by as much as the labels outgrew their nominal width: labels widened from 100
  // to 130 pixels turn a 600 pixel grid into 630.
  int width = Px(sizes_.gridWidth) + (labelWidth - Px(sizes_.labelWidth));
  if (allColumns <= kWidestGrid) width = std::max(width, allColumns);
  // No wider than the screen holds the window: the columns scroll.
  if (const QSize room = formhost::ClientRoomOnScreen(this); room.isValid())
    width = std::max(std::min(width, room.width() - 2 * Px(kMarginTwips)), labelWidth + columnWidth + frame);
  int height =
      Px(sizes_.heightExtra) + std::max(Px(grid_.RowCount() * kRowTwips), rowHeight * grid_.RowCount());
  const int needed = rowHeight * grid_.RowCount() + frame;
  if (height < needed) height = needed;
  // The scroll bar takes its space from inside the table, so its thickness is added to keep the
  // last row visible.
  if (allColumns > width)
    height += MSFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MSFlexGrid1);
  MSFlexGrid1->setGeometry(Px(kMarginTwips), Px(kMarginTwips), width, height);

  const int right = Px(kMarginTwips) + width;
  const int lineHeight = std::max(Px(255), chkSave->sizeHint().height());
  // The grid ends at the 120 twip top margin plus its height, so 135 leaves a gap of about 15
  // twips.
  const int optionsTop = height + Px(135);
  buttonTop_ = optionsTop + std::max(Px(360), lineHeight + Px(105));
  chkSave->setGeometry(Px(kMarginTwips), optionsTop, WidthForText(chkSave, Px(3255)), lineHeight);
  int left = right;
  // Widths are subtracted from the right edge, so going from 1 down to 0 leaves "Гармоника" on the
  // left.
  for (int i = 1; i >= 0; --i) {
    QRadioButton* o = optType[static_cast<std::size_t>(i)];
    const int w = WidthForText(o, Px(1320));
    left -= w;
    o->setGeometry(left, optionsTop, w, lineHeight);
  }
  const int buttonHeight = std::max(Px(kButtonHeight), cmdOK->sizeHint().height());
  // Listed from right to left: on screen the order is Очистка, Применить, ОК, Отмена.
  QPushButton* const buttons[] = {cmdCancel, cmdOK, cmdApply, cmdClear};
  left = right;
  for (QPushButton* b : buttons) {
    const int w = WidthForText(b, Px(kButtonWidth));
    left -= w;
    b->setGeometry(left, buttonTop_, w, buttonHeight);
    left -= Px(kButtonGap);
  }
  setFixedSize(Px(kMarginTwips) + right, buttonTop_ + buttonHeight + Px(105));
  // Comes last because derived windows may place their controls by ButtonTop, which is set above.
  PlaceExtraControls();
}

InputType ChannelGridDialog::SelectedType() const {
  return optType[1]->isChecked() ? InputType::Hertz : InputType::Harmonic;
}

int ChannelGridDialog::CurrentRow() const {
  // Either index missing gives 0 here, and CurrentCol uses the same test, so the two are 0
  // together.
  return MSFlexGrid1->currentRow() < 0 || MSFlexGrid1->currentColumn() < 0 ? 0
                                                                           : MSFlexGrid1->currentRow() + 1;
}
int ChannelGridDialog::CurrentCol() const {
  return MSFlexGrid1->currentRow() < 0 || MSFlexGrid1->currentColumn() < 0 ? 0
                                                                           : MSFlexGrid1->currentColumn() + 1;
}
void ChannelGridDialog::SetCurrentCell(int row, int col) { MSFlexGrid1->setCurrentCell(row - 1, col - 1); }

void ChannelGridDialog::ShowCells() {
  for (int row = 1; row < grid_.RowCount(); ++row)
    for (int col = 1; col <= grid_.Columns(); ++col)
      if (QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col - 1)) item->setText(grid_.Text(row, col));
}

void ChannelGridDialog::OutData() {
  grid_.OutData(SelectedType(), FreqRotorN);
  ShowCells();
}

void ChannelGridDialog::OutCaptionCol() {
  for (int col = 1; col <= grid_.Columns(); ++col)
    HeaderItem(MSFlexGrid1, false, col - 1)->setText(grid_.Kind().caption(col, SelectedType()));
}

// OutData shows the channel cells from the stored values in the new type, replacing edits not yet
// applied there. A number in the row "Все" keeps its text and is later read in the new type.
void ChannelGridDialog::optType_Click(int Index) {
  OutCaptionCol();
  OutData();
  SaveSetting(kConfig, typeKey_, QString::number(Index));
}

void ChannelGridDialog::MSFlexGrid1_KeyPress(std::int16_t& KeyAscii) {
  const int row = CurrentRow(), col = CurrentCol();
  if (row < 1 || col < 1) return;
  // The filtered code goes back through the reference, while the model decides whether the text
  // changes.
  KeyAscii = grid_.KeyPress(row, col, KeyAscii);
  MSFlexGrid1->item(row - 1, col - 1)->setText(grid_.Text(row, col));
}

void ChannelGridDialog::MSFlexGrid1_KeyUp(int KeyCode, int /*Shift*/) {
  const int row = CurrentRow(), col = CurrentCol();
  if (KeyCode != 46 || row < 1 || col < 1) return;
  grid_.Delete(row, col);
  MSFlexGrid1->item(row - 1, col - 1)->setText(QString());
}

void ChannelGridDialog::cmdClear_Click() {
  // Empties the cells only; the stored values change when the empty cells are applied.
  grid_.Clear();
  ShowCells();
}

// The values are the record's (its file carries them, and the filters
// change its samples): nothing is stored while a measurement or a report
// runs.
void ChannelGridDialog::cmdApply_Click() {
  if (origin_.CheckBeforeStore(windowTitle())) (void)ApplyGrid();
}

void ChannelGridDialog::cmdOK_Click() {
  // Evaluated left to right: a failed check skips ApplyGrid, and a failed apply keeps the window
  // open with its texts.
  if (origin_.CheckBeforeStore(windowTitle()) && ApplyGrid()) UnloadWindow();
}

void ChannelGridDialog::cmdCancel_Click() { UnloadWindow(); }

// Esc arrives here from QDialog; it takes the same way out as the Cancel button.
void ChannelGridDialog::reject() { UnloadWindow(); }

channelgrid::ChannelGrid::Reading ChannelGridDialog::ReadCells() {
  channelgrid::ChannelGrid::Reading r = grid_.Read(SelectedType(), FreqRotorN);
  // Thrown before anything is stored, so the cells and the stored values stay as they were. The
  // message is UTF-8 and has to be decoded as such where it is caught.
  if (!r.ok) throw std::runtime_error(r.error.toStdString());
  return r;
}

void ChannelGridDialog::CommitCells(const channelgrid::ChannelGrid::Reading& reading) {
  grid_.Commit(reading);
  // Commit may have emptied "Все" cells and rewritten whole columns, so the table is refreshed
  // from the model.
  ShowCells();
  // The grid shows what it stored: the other windows follow, this one stays.
  formhost::FollowAfterStore(this);
}

bool ChannelGridDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != MSFlexGrid1) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning false hands the event on to the table, so key combinations keep their usual
    // effect.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Enter ends the typing in the cell; it never reaches the dialog's
    // default button (OK would apply and close the window).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
    std::int16_t code = 0;
    if (key->key() == Qt::Key_Backspace) {
      code = 8;
    } else {
      const QString text = key->text();
      // Arrow and function keys carry no text and go on to the table, which moves the current
      // cell.
      if (text.size() != 1) return false;
      const char16_t c = text[0].unicode();
      // Esc and Tab stay with the grid and the dialog's buttons.
      if (c < 32 || c == 127) return false;
      // Characters beyond ASCII, such as Cyrillic letters, share the one code 255, which leaves
      // the cell unchanged.
      code = c < 128 ? static_cast<std::int16_t>(c) : std::int16_t{255};
    }
    MSFlexGrid1_KeyPress(code);
    return true;  // no typing search of the grid
  }
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key also sends releases marked as auto-repeat; only the final one empties the cell.
    if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
      // The shift brings Qt's modifier bits down to small numbers: Shift 0x02000000 becomes 1,
      // Ctrl 2 and Alt 4.
      MSFlexGrid1_KeyUp(46, static_cast<int>(key->modifiers() >> 25));
      return true;
    }
  }
  return false;
}
