/*
 * Runs the window that sets up a conduit's meter frame and draws its speeds. The constructor loads
 * Geometry from the settings, then fills the fields and both grids from it. Each accepted edit
 * goes the same way: into Geometry, into the settings, then through BuildPicture, which paints
 * from Geometry and Pic. The view hook calls BuildPicture as well, so the picture can change
 * without an edit. FormLoading keeps the field handlers quiet while the constructor fills the
 * boxes. Key presses for the radius grid and the channel list reach their handlers through
 * eventFilter.
 */
#include "tools/plugins/frmPluginVodovod.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <limits>
#include <vector>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "core/modViewHooks.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "tools/plugins/PluginFields.h"

namespace {

// Codes that the key handlers take; eventFilter translates Qt keys into them. 46 is a key code and
// goes only to msfgRadius_KeyUp, while 8 and 27 go to the KeyPress handlers.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 46;

// Picture sizes below these are not drawn by a resize (the centre stays).
constexpr int kMinPictureW = 315;
constexpr int kMinPictureH = 215;

// The label is sized to its text at once because BuildControls reads its width to place the
// fields. The parent owns it.
QLabel* Caption(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// A table returns null for a cell that has no item yet, so one is made on demand. setItem hands
// its ownership to the table.
QTableWidgetItem* CellAt(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  return item;
}

}  // namespace

// The owner argument is unused: the window is created without a parent. Geometry has to be loaded
// before the fields and grids are filled, since they only show what it holds.
frmPluginVodovod::frmPluginVodovod(QWidget* /*owner*/) : QWidget(nullptr) {
  PluginVodovodLoaded = true;
  setObjectName(QStringLiteral("frmPluginVodovod"));
  setWindowTitle(QStringLiteral("Водовод"));
  // Closing deletes the object, which also runs the destructor and so removes the view hook.
  setAttribute(Qt::WA_DeleteOnClose);
  vodovod::SetBuiltInSpeedBound(Pic.SpeedBound);
  // setText below raises textChanged. With this flag set FieldValue refuses the text, so loading
  // neither stores the values again nor draws.
  FormLoading = true;
  BuildControls();
  resize(800, 600);

  vodovod::LoadGeometry(Geometry);
  txtDiameterVodovod->setText(QString::number(Geometry.VD));
  txtRayN->setText(QString::number(Geometry.RayN));
  txtRayU->setText(QString::number(Geometry.RayU));
  txtRadiusN->setText(QString::number(Geometry.RadiusN));
  for (int n = 1; n <= kChannelCount; ++n) cmbCell->addItem(QString::number(n));
  FormLoading = false;
  // The field handlers were silent during loading, so the grids that they would have rebuilt are
  // built here.
  BuildTableRadius();
  BuildTablePlace();

  // The callback holds a bare this pointer, so it must not outlive the window; the destructor
  // unregisters it.
  RegisterViewHook(ViewHook::VodovodBuildPicture, this, [this](int) { BuildPicture(); });
}

frmPluginVodovod::~frmPluginVodovod() { UnregisterViewHooksOf(this); }

void frmPluginVodovod::BuildControls() {
  // The settings page: labels at 8 pixels, fields at 232, a row every 24.
  struct FieldDef {
    // Address of the member pointer, so that the loop below can put the created field into the
    // right member.
    QLineEdit** box;
    const char* name;
    const char* caption;
    bool tip;
  };
  const FieldDef fields[] = {
      {&txtDiameterVodovod, "txtDiameterVodovod", "Диаметр водовода, мм", true},
      {&txtRayN, "txtRayN", "Количество лучей рамы", true},
      {&txtRayU, "txtRayU", "Градус установки первого луча", false},
      {&txtRadiusN, "txtRadiusN", "Количество радиусов установки вертушек", true},
  };
  // The fields stand at 232 or, when a caption needs more, after the
  // longest caption: every caption shows whole.
  std::vector<QLabel*> captions;
  // Two passes: the field column is known only after the last caption is measured. A caption 260
  // wide at x 8 moves the column from 232 to 8 + 260 + 4 = 272.
  int y = 8, fieldX = 232;
  for (const FieldDef& f : fields) {
    QLabel* label = Caption(this, QString::fromUtf8(f.caption), 8, y);
    captions.push_back(label);
    fieldX = std::max(fieldX, label->x() + label->width() + 4);
    y += 24;
  }
  y = 8;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const FieldDef& f = fields[i];
    *f.box = plugins::NumericField(this, f.name);
    (*f.box)->setGeometry(fieldX, y, 57, std::max(19, (*f.box)->sizeHint().height()));
    if (f.tip) (*f.box)->setToolTip(captions[i]->text());
    y += 24;
  }
  connect(txtDiameterVodovod, &QLineEdit::textChanged, this, [this] { txtDiameterVodovod_Change(); });
  connect(txtRayN, &QLineEdit::textChanged, this, [this] { txtRayN_Change(); });
  connect(txtRayU, &QLineEdit::textChanged, this, [this] { txtRayU_Change(); });
  connect(txtRadiusN, &QLineEdit::textChanged, this, [this] { txtRadiusN_Change(); });

  cmbCell = new QComboBox(this);
  cmbCell->setObjectName(QStringLiteral("cmbCell"));
  cmbCell->resize(41, 21);
  // The list is a child of the window, not of the grid. It stays hidden until msfgPlace_Click
  // moves it over a cell.
  cmbCell->hide();
  cmbCell->installEventFilter(this);
  // activated comes only from a user's choice, so filling the list raises nothing. It also comes
  // when the current entry is chosen again, so one channel can be set in several cells in a row.
  connect(cmbCell, &QComboBox::activated, this, [this] { cmbCell_Click(); });

  Caption(this, QStringLiteral("Радиусы установки вертушек"), 8, 104);
  msfgRadius = new QTableWidget(this);
  msfgRadius->setObjectName(QStringLiteral("msfgRadius"));
  msfgRadius->setGeometry(8, 120, 784, 48);
  msfgRadius->verticalHeader()->hide();
  msfgRadius->installEventFilter(this);

  Caption(this, QStringLiteral("Расположение каналов вертушек"), 8, 192);
  msfgPlace = new QTableWidget(this);
  msfgPlace->setObjectName(QStringLiteral("msfgPlace"));
  msfgPlace->setGeometry(8, 208, 784, 384);
  msfgPlace->verticalHeader()->setFixedWidth(TwipsToPixelsLng(700));
  connect(msfgPlace, &QTableWidget::cellClicked, this, [this] { msfgPlace_Click(); });

  // The grids in a small type, so that "Луч №" and four-digit radii fit
  // their columns.
  QFont gridFont = font();
  gridFont.setPointSize(8);
  for (QTableWidget* grid : {msfgRadius, msfgPlace}) {
    grid->setFont(gridFont);
    // The table's own editor stays shut: texts change only through the handlers here, which keep
    // Geometry and the settings in step with the cells.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTextElideMode(Qt::ElideNone);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are as high as the channel list, so that it covers a placement cell exactly;
    // BuildTablePlace does the same for the width.
    grid->verticalHeader()->setDefaultSectionSize(cmbCell->height());
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  }

  // The picture over the page, the switch over both.
  pctVodovod = new PictureBox(this);
  pctVodovod->setObjectName(QStringLiteral("pctVodovod"));
  pctVodovod->SetBackColor(Qt::black);
  connect(pctVodovod, &PictureBox::MouseMove, this,
          [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) { pctVodovod_MouseMove(pos); });
  cmdView = new QPushButton(QStringLiteral("Настройка"), this);
  cmdView->setObjectName(QStringLiteral("cmdView"));
  // Wide enough for both of its captions.
  cmdView->setText(QStringLiteral("Диаграмма"));
  const int viewWidth = ButtonWidthForText(cmdView, 73);
  cmdView->setText(QStringLiteral("Настройка"));
  cmdView->resize(ButtonWidthForText(cmdView, viewWidth), std::max(25, cmdView->sizeHint().height()));
  connect(cmdView, &QPushButton::clicked, this, [this] { cmdView_Click(); });
}

// ---- Layout and drawing ---------------------------------------------------------------

void frmPluginVodovod::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

// Runs on every resize. The grids keep their size when the window leaves them no room, and a
// picture below the minimum is neither centred anew nor drawn.
void frmPluginVodovod::Form_Resize() {
  const int SW = width(), SH = height();
  cmdView->move(SW - 8 - cmdView->width(), SH - 8 - cmdView->height());
  pctVodovod->setGeometry(0, 0, SW, SH);
  if (SW - 16 > 0) {
    msfgRadius->resize(SW - 16, msfgRadius->height());
    msfgPlace->resize(SW - 16, msfgPlace->height());
  }
  // 216 is the grid's top at 208 plus a margin of 8, so a height of 600 gives the 384 set in
  // BuildControls.
  if (SH - 216 > 0) msfgPlace->resize(msfgPlace->width(), SH - 216);
  Pic.PictureW = pctVodovod->width();
  Pic.PictureH = pctVodovod->height();
  if (Pic.PictureW >= kMinPictureW && Pic.PictureH >= kMinPictureH) {
    Pic.CenterX = kelvora::CLng(Pic.PictureW / 2.0);
    Pic.CenterY = kelvora::CLng(Pic.PictureH / 2.0);
    BuildPicture();
  }
}

void frmPluginVodovod::BuildPicture() {
  QImage& image = pctVodovod->Buffer();
  // Without a buffer there is nothing to paint on, so the call does nothing.
  if (image.isNull()) return;
  vodovod::PaintVodovod(image, Geometry, Pic, pctVodovod->font());
  pctVodovod->Refresh();
}

// The picture itself serves as the hit map: the channel number is read out of the colour of the
// pixel under the mouse. Pixels that give no valid channel leave the last tooltip as it was.
void frmPluginVodovod::pctVodovod_MouseMove(QPoint pos) {
  const std::int32_t color = pctVodovod->Point(pos.x(), pos.y());
  if (color < 0) return;
  const std::int32_t ch = GetInColorNumberChannel(color);
  // The range is checked before ch is used as an index into VertuschkaSpeed.
  if (ch < 1 || ch > kChannelCount) return;
  pctVodovod->setToolTip(FormatPattern(VertuschkaSpeed(ch), QStringLiteral("0.000")) +
                         QStringLiteral(" м/с"));
}

// The caption names the view that the next click brings: "Настройка" while the picture is shown,
// "Диаграмма" while the settings page is. Hiding the picture is enough to uncover the page beneath
// it.
void frmPluginVodovod::cmdView_Click() {
  const bool showPicture = pctVodovod->isHidden();
  pctVodovod->setHidden(!showPicture);
  cmdView->setText(showPicture ? QStringLiteral("Настройка") : QStringLiteral("Диаграмма"));
  cmdView->raise();
}

// ---- The four fields ------------------------------------------------------------------

bool frmPluginVodovod::FieldValue(const QLineEdit* box, std::int32_t* value) const {
  // An empty box is a state in the middle of typing, not a zero: the last accepted value stays in
  // force.
  if (FormLoading || box->text().isEmpty()) return false;
  return TextToLong(box->text(), value);
}

// Runs at each keystroke, and a refused text changes nothing. Typing 361 into the angle field
// takes 3, then 36, and refuses 361, so 36 remains in Geometry and in the settings.
bool frmPluginVodovod::TakeField(const QLineEdit* box, const char* key, std::int32_t lo, std::int32_t hi,
                                 std::int32_t& target) {
  std::int32_t v = 0;
  if (!FieldValue(box, &v) || v < lo || v > hi) return false;
  // The target must be set before BuildPicture, which draws from Geometry.
  target = v;
  SaveSettingLong(vodovod::kSection, QLatin1String(key), v);
  BuildPicture();
  return true;
}

void frmPluginVodovod::txtDiameterVodovod_Change() {
  // A diameter of 0 or below (a signed number can only be pasted) draws nothing sensible.
  TakeField(txtDiameterVodovod, "VD", 1, std::numeric_limits<std::int32_t>::max(), Geometry.VD);
}

void frmPluginVodovod::txtRayN_Change() {
  // Rays are the rows of the placement grid only, so the radius grid needs no rebuild.
  if (TakeField(txtRayN, "RayN", 1, vodovod::kMaxCount, Geometry.RayN)) BuildTablePlace();
}

// Both 0 and 360 are accepted. Neither grid depends on the angle, so the redraw in TakeField is
// enough.
void frmPluginVodovod::txtRayU_Change() { TakeField(txtRayU, "RayU", 0, 360, Geometry.RayU); }

void frmPluginVodovod::txtRadiusN_Change() {
  // The radius count is the column count of both grids, so both are rebuilt, but only for an
  // accepted value.
  if (!TakeField(txtRadiusN, "RadiusN", 1, vodovod::kMaxCount, Geometry.RadiusN)) return;
  BuildTableRadius();
  BuildTablePlace();
}

// ---- Radius grid ----------------------------------------------------------------------------

void frmPluginVodovod::BuildTableRadius() {
  // clear drops the items and headers but keeps the table's size, so the counts are set anew.
  // Radii count from 1 and columns from 0.
  msfgRadius->clear();
  msfgRadius->setRowCount(1);
  msfgRadius->setColumnCount(Geometry.RadiusN);
  for (int i = 1; i <= Geometry.RadiusN; ++i) {
    msfgRadius->setColumnWidth(i - 1, TwipsToPixelsLng(700));
    msfgRadius->setHorizontalHeaderItem(i - 1, new QTableWidgetItem(QStringLiteral("R%1").arg(i)));
    msfgRadius->setItem(0, i - 1, new QTableWidgetItem(DoubleToText(Geometry.Radius(i))));
  }
}

// Stands in for a cell editor: digits go to the end and Backspace takes the last one, so "12" and
// the key 5 give "125". Other codes leave the cell alone.
void frmPluginVodovod::msfgRadius_KeyPress(int KeyAscii) {
  const int column = msfgRadius->currentColumn();
  // The current column is -1 when no cell is current.
  if (column < 0 || column >= Geometry.RadiusN || column >= vodovod::kMaxCount) return;
  QTableWidgetItem* cell = CellAt(msfgRadius, 0, column);
  QString text = cell->text();
  if (KeyAscii >= '0' && KeyAscii <= '9') {
    text += QChar(KeyAscii);
  } else if (KeyAscii == kKeyBackspace) {
    if (!text.trimmed().isEmpty()) text.chop(1);
  } else {
    return;
  }
  cell->setText(text);
  // An emptied cell stores nothing: the radius keeps its last value.
  double v = 0;
  if (text.isEmpty() || !TextToDouble(text, &v)) return;
  Geometry.Radius(column + 1) = v;
  // The text is stored as it stands in the cell, under a key that counts from 1.
  SaveSetting(vodovod::kSection, vodovod::RadiusKey(column + 1), text);
  BuildPicture();
}

// Unlike Backspace, which can empty a cell and leave the radius as it was, Delete sets the radius
// to 0 in Geometry and in the settings, while the cell shows blank.
void frmPluginVodovod::msfgRadius_KeyUp(int KeyCode) {
  if (KeyCode != kKeyDelete) return;
  const int column = msfgRadius->currentColumn();
  if (column < 0 || column >= Geometry.RadiusN || column >= vodovod::kMaxCount) return;
  CellAt(msfgRadius, 0, column)->setText(QString());
  Geometry.Radius(column + 1) = 0;
  SaveSetting(vodovod::kSection, vodovod::RadiusKey(column + 1), QStringLiteral("0"));
  BuildPicture();
}

// ---- Placement grid ---------------------------------------------------------------------------

void frmPluginVodovod::BuildTablePlace() {
  msfgPlace->clear();
  msfgPlace->setRowCount(Geometry.RayN);
  msfgPlace->setColumnCount(Geometry.RadiusN);
  for (int i = 1; i <= Geometry.RadiusN; ++i) {
    // As wide as the channel list, which is laid over the clicked cell.
    msfgPlace->setColumnWidth(i - 1, TwipsToPixelsLng(PixelsToTwips(cmbCell->width())));
    msfgPlace->setHorizontalHeaderItem(i - 1, new QTableWidgetItem(QStringLiteral("R%1").arg(i)));
  }
  for (int j = 1; j <= Geometry.RayN; ++j) {
    msfgPlace->setVerticalHeaderItem(j - 1, new QTableWidgetItem(QStringLiteral("Луч №%1").arg(j)));
    for (int i = 1; i <= Geometry.RadiusN; ++i) {
      // Place takes the radius first and the ray second, the reverse of the table's row and
      // column. Channel 0 means no meter and shows as a blank cell.
      const std::int32_t ch = Geometry.Place(i, j);
      msfgPlace->setItem(j - 1, i - 1, new QTableWidgetItem(ch != 0 ? QString::number(ch) : QString()));
    }
  }
}

void frmPluginVodovod::msfgPlace_Click() {
  const int row = msfgPlace->currentRow(), column = msfgPlace->currentColumn();
  if (row < 0 || column < 0) return;
  const QRect cell = msfgPlace->visualRect(msfgPlace->model()->index(row, column));
  // The cell's rectangle is in viewport coordinates, while the list is placed in those of the
  // window.
  cmbCell->move(msfgPlace->viewport()->mapTo(this, cell.topLeft()));
  cmbCell->show();
  cmbCell->raise();
  // With the focus on the list, Esc and Backspace reach cmbCell_KeyPress through the event filter.
  cmbCell->setFocus();
}

// Shared end of choosing and clearing a channel; text and channel must agree, as "5" with 5 or
// empty with 0. Row 0, column 2 becomes Place(3, 1). Other cells are not compared, so a channel
// may stand in more than one.
void frmPluginVodovod::StorePlace(int row, int column, const QString& text, std::int32_t channel) {
  if (row < 0 || column < 0 || row >= Geometry.RayN || column >= Geometry.RadiusN) return;
  CellAt(msfgPlace, row, column)->setText(text);
  SaveSetting(vodovod::kSection, vodovod::PlaceKey(column + 1, row + 1),
              text.isEmpty() ? QStringLiteral("0") : text);
  Geometry.Place(column + 1, row + 1) = channel;
  BuildPicture();
}

void frmPluginVodovod::cmbCell_Click() {
  const QString text = cmbCell->currentText();
  cmbCell->hide();
  // The target is the grid's current cell, which the click that opened the list had made current.
  StorePlace(msfgPlace->currentRow(), msfgPlace->currentColumn(), text, text.toInt());
}

void frmPluginVodovod::cmbCell_KeyPress(int KeyAscii) {
  if (KeyAscii == kKeyEscape) {
    cmbCell->hide();
  } else if (KeyAscii == kKeyBackspace) {
    cmbCell->hide();
    StorePlace(msfgPlace->currentRow(), msfgPlace->currentColumn(), QString(), 0);
  }
}

// ---- Keys of the grids and the list ----------------------------------------------------------

bool frmPluginVodovod::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return QWidget::eventFilter(watched, event);
  // The cast holds because the test above lets only key events through.
  auto* key = static_cast<QKeyEvent*>(event);
  const bool press = event->type() == QEvent::KeyPress;
  if (watched == msfgRadius) {
    if (!press) {
      // Delete acts on release, and the event still goes on to the grid.
      if (key->key() == Qt::Key_Delete) msfgRadius_KeyUp(kKeyDelete);
      return false;
    }
    if (key->key() == Qt::Key_Backspace) {
      msfgRadius_KeyPress(kKeyBackspace);
      return true;
    }
    const QString text = key->text();
    // Printable keys are consumed even when they are not digits; otherwise the table would use
    // them to search and move the current cell. Arrows and the like pass through.
    if (text.size() == 1 && text[0].isPrint()) {
      // Characters outside ASCII become 0, which msfgRadius_KeyPress ignores.
      msfgRadius_KeyPress(text[0].unicode() < 128 ? text[0].unicode() : 0);
      return true;
    }
    return false;
  }
  // Only Esc and Backspace are taken from the list; its other keys keep their usual effect.
  if (watched == cmbCell && press) {
    if (key->key() == Qt::Key_Escape) {
      cmbCell_KeyPress(kKeyEscape);
      return true;
    }
    if (key->key() == Qt::Key_Backspace) {
      cmbCell_KeyPress(kKeyBackspace);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
