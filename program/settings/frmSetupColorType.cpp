/*
 * Edits the global ColorTypeKit in place, so a picked colour is in the kit before it is stored,
 * and held_ is the copy that Cancel writes back. A click on a row's swatch or name goes through
 * eventFilter to OpenPallete, which notes the row and widens the dialog until the palette shows. A
 * click on a chip writes its index to the kit and narrows the dialog again. Rows and chips count
 * from 1, types and the arrays from 0, so row k edits type k - 1. SelectedTypeIndex must be set
 * before ActivateElements, which does nothing without it.
 */
#include "settings/frmSetupColorType.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "core/modHost.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "settings/ColorChips.h"
#include "settings/modSettingsInput.h"

namespace {

// The parent owns the label, and `where` is relative to that parent: the dialog for a swatch,
// Frame1 for a palette chip.
QLabel* ChipLabel(QWidget* parent, const QString& name, QRect where) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(where);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QString ChipTip(int i) { return QString::number(i) + QStringLiteral(": ") + ColorPaletteNames(i); }

}  // namespace

frmSetupColorType::frmSetupColorType(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupColorType"));
  setWindowTitle(QStringLiteral("Цвета типа канала"));
  setAttribute(Qt::WA_DeleteOnClose);
  UseFormFont(this);
  // The dialogs' grey, which the chips stand on.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(kChipBackground));
  // The names of the other rows, off while the palette is open, stay legible.
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
  setPalette(pal);
  setAutoFillBackground(true);

  for (int k = 1; k <= kTypeRows; ++k) {
    // Rows stand 360 twips apart: row 1 at 120, row 17 at 120 + 360 * 16 = 5880, which ends at
    // 6180, inside the dialog's height of 6300.
    const int top = 120 + 360 * (k - 1);
    QLabel* s =
        ChipLabel(this, QStringLiteral("pctColorTypeChannel_%1").arg(k), TwipsRect(120, top, 300, 300));
    s->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the dialog watches its labels and turns mouse releases
    // into the handler calls.
    s->installEventFilter(this);
    auto* n = new QLabel(this);
    n->setObjectName(QStringLiteral("lblTypeChannel_%1").arg(k));
    n->setGeometry(TwipsRect(480, top + 30, 1815, 255));
    n->installEventFilter(this);
    swatch_[static_cast<std::size_t>(k - 1)] = s;
    name_[static_cast<std::size_t>(k - 1)] = n;
  }

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  // The frame starts at 3360 twips, beyond the narrow width of 3240. Widening or narrowing the
  // dialog is thus all it takes to show or hide the palette; the frame itself is never hidden.
  Frame1->setGeometry(TwipsRect(3360, 0, 3075, 3150));
  for (int i = 1; i <= kPaletteSize; ++i) {
    QLabel* c = ChipLabel(Frame1, QStringLiteral("pctSelect_%1").arg(i),
                          TwipsRect(120 + 360 * ((i - 1) % 8), 240 + 360 * ((i - 1) / 8), 300, 300));
    c->setPixmap(QPixmap::fromImage(ColorChipImage(i, font())));
    c->setToolTip(ColorPaletteNames(i));
    c->setCursor(Qt::PointingHandCursor);
    c->installEventFilter(this);
    chip_[static_cast<std::size_t>(i - 1)] = c;
  }

  auto button = [this](const char* name, const char* text, int top) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(TwipsRect(1920, top, 1095, 375));
    // Without this a focused button would take over as the default one, and Enter would no longer
    // mean OK.
    b->setAutoDefault(false);
    return b;
  };
  cmdReset = button("cmdReset", "Сброс", 4320);
  cmdApply = button("cmdApply", "Применить", 4800);
  cmdOK = button("cmdOK", "ОК", 5280);
  cmdCancel = button("cmdCancel", "Отмена", 5760);
  cmdOK->setDefault(true);
  connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // Loading: the palette closed, the swatches from the kit.
  setFixedSize(TwipsRect(0, 0, kNarrowTwips, 6300).size());
  SetColorPct();
  // Taken after SetColorPct, which may have replaced indexes out of range: Cancel then returns to
  // the repaired kit, not to the bad values.
  for (int t = 0; t < kTypeRows; ++t) held_[static_cast<std::size_t>(t)] = ColorTypeKit(t);
}

// The width is the only record of the state. Both sides go through TwipsRect, so rounding to
// pixels can't make them differ.
bool frmSetupColorType::PaletteOpen() const { return width() == TwipsRect(0, 0, kWideTwips, 0).width(); }

// Paints only and leaves the kit alone, so callers set ColorTypeKit themselves. An index outside
// 1..64 would give a null image and leave the swatch blank.
void frmSetupColorType::ShowChip(int row, int chip) {
  QLabel* s = pctColorTypeChannel(row);
  s->setPixmap(QPixmap::fromImage(ColorChipImage(chip, font())));
  s->setToolTip(ChipTip(chip));
}

void frmSetupColorType::SetColorPct() {
  // ChannelTypeNamesN is the last type's index, not a count, hence <=. Rows past it stay without
  // colour and name, and OpenPallete refuses them.
  for (int t = 0; t <= ChannelTypeNamesN && t < kTypeRows; ++t) {
    // The repair goes into the global kit, not just the picture: an index of 0 or 65 is gone from
    // the kit once the dialog has loaded.
    if (ColorTypeKit(t) < 1 || ColorTypeKit(t) > kPaletteSize) ColorTypeKit(t) = ColorTypeKitDefault(t);
    ShowChip(t + 1, ColorTypeKit(t));
    lblTypeChannel(t + 1)->setText(ChannelTypeNames(t));
  }
}

void frmSetupColorType::OpenPallete(int index) {
  if (index < 1 || index > ChannelTypeNamesN + 1 || index > kTypeRows) return;
  // Must come before ActivateElements, which returns at once while this is 0 and otherwise leaves
  // this row's name enabled. With the palette already open, a click on another swatch just moves
  // the choice to that row.
  SelectedTypeIndex = index;
  ActivateElements(false);
  setFixedSize(TwipsRect(0, 0, kWideTwips, 6300).size());
}

void frmSetupColorType::ActivateElements(bool flag) {
  if (SelectedTypeIndex < 1 || SelectedTypeIndex > kTypeRows) return;
  for (int k = 1; k <= kTypeRows; ++k) lblTypeChannel(k)->setEnabled(flag);
  // After the loop, since that has just switched this name off along with the others.
  lblTypeChannel(SelectedTypeIndex)->setEnabled(true);
  for (QPushButton* b : {cmdReset, cmdApply, cmdOK, cmdCancel}) b->setEnabled(flag);
}

void frmSetupColorType::lblTypeChannel_Click(int Index) {
  // The test for an enabled name makes the greyed names inert while the palette is open. Swatches
  // have no such test.
  if (Index >= 1 && Index <= kTypeRows && lblTypeChannel(Index)->isEnabled()) OpenPallete(Index);
}

void frmSetupColorType::pctColorTypeChannel_Click(int Index) { OpenPallete(Index); }

void frmSetupColorType::pctSelect_Click(int Index) {
  if (SelectedTypeIndex < 1 || Index < 1 || Index > kPaletteSize) return;
  ActivateElements(true);
  setFixedSize(TwipsRect(0, 0, kNarrowTwips, 6300).size());
  // In memory only until Apply: with row 5 selected, chip 12 sets ColorTypeKit(4) to 12. No
  // refresh of the toolbar or the results is asked for here.
  ColorTypeKit(SelectedTypeIndex - 1) = Index;
  ShowChip(SelectedTypeIndex, Index);
}

void frmSetupColorType::RefreshAll() {
  AccountAllAndRefreshWithoutNotice();
  Host().RefreshToolbarChannels();
}

void frmSetupColorType::cmdReset_Click() {
  // held_ keeps its values, so Cancel after a reset brings back the kit from before it.
  for (int t = 0; t < kTypeRows; ++t) ColorTypeKit(t) = ColorTypeKitDefault(t);
  SetColorPct();
  RefreshAll();
}

void frmSetupColorType::cmdApply_Click() {
  for (int t = 0; t < kTypeRows; ++t) {
    SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ColorTypeKit%1").arg(t), ColorTypeKit(t));
    // From here on Cancel goes back to the applied colours, no longer to those at opening.
    held_[static_cast<std::size_t>(t)] = ColorTypeKit(t);
  }
  RefreshAll();
}

void frmSetupColorType::cmdOK_Click() {
  cmdApply_Click();
  Unload();
}

void frmSetupColorType::RestoreKit() {
  bool changed = false;
  for (int t = 0; t < kTypeRows; ++t) {
    const std::int32_t v = held_[static_cast<std::size_t>(t)];
    // Compared before the assignment, so that the toolbar is redrawn only when some colour really
    // goes back.
    if (ColorTypeKit(t) != v) changed = true;
    ColorTypeKit(t) = v;
  }
  if (changed) Host().RefreshToolbarChannels();
}

void frmSetupColorType::cmdCancel_Click() {
  RestoreKit();
  Unload();
}

// Esc and the close box.
void frmSetupColorType::reject() { cmdCancel_Click(); }

void frmSetupColorType::keyPressEvent(QKeyEvent* event) {
  // While the palette is open the buttons are off: Esc does nothing, as
  // Enter does nothing (the close box still closes).
  if (event->key() == Qt::Key_Escape && !cmdCancel->isEnabled()) return;
  // QDialog turns Esc into reject(), which here means Cancel and restores the kit.
  QDialog::keyPressEvent(event);
}

// Acts on the release of the left button and consumes it; other events go on to QDialog. The
// watched object is looked up among the rows first, then among the chips, and its position there
// is the index the handler gets.
bool frmSetupColorType::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (int k = 1; k <= kTypeRows; ++k) {
      if (watched == pctColorTypeChannel(k)) {
        pctColorTypeChannel_Click(k);
        return true;
      }
      if (watched == lblTypeChannel(k)) {
        lblTypeChannel_Click(k);
        return true;
      }
    }
    for (int i = 1; i <= kPaletteSize; ++i) {
      if (watched == pctSelect(i)) {
        pctSelect_Click(i);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}
