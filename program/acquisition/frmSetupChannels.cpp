// The channel setup dialog: layout, load, activation, tabs and closing.
#include "acquisition/frmSetupChannels.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/SetupChannelsRules.h"
#include "compute/modAccount.h"
#include "core/FormHost.h"
#include "core/LineEditInput.h"
#include "core/ScreenScrollArea.h"
#include "core/TextSizes.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/ShownComputations.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "model/twips.h"

using namespace setupchannels;

namespace {

// Heights of the tab control: on a channel tab the controls below it are
// shown; the synchronisation tab takes their place.
constexpr int kTabHeightChannels = 6735;  // twips
// The 600 twips between the two heights are 40 pixels, the room that BuildBottom gives to the
// block under the channel tabs together with the layout's spacing.
constexpr int kTabHeightSynchro = 7335;
// The coefficient and zero cells hold the field and its "..." button.
constexpr int kKuCell = 795;  // twips
constexpr int kZeroCell = 900;
constexpr int kRowHeight = 21;  // pixels
// Widths of the ten columns in pixels: switch, colour, type, place,
// direction, range, description, coefficient, zero, formula.
constexpr int kColumnWidth[10] = {44, 36, 150, 84, 112, 88, 124, kKuCell / 15, kZeroCell / 15, 72};

// The colour box of a row: a framed box that reports a released mouse
// button (any button) to the dialog.
class ColorBox : public QFrame {
 public:
  ColorBox(QWidget* parent, std::function<void()> released) : QFrame(parent), released_(std::move(released)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Qt then fills the box with the palette's Window colour, which is the role PaintChannelRow
    // sets. Without it the chosen colour would not be painted.
    setAutoFillBackground(true);
  }

 protected:
  // The base class is not called and the event is accepted, so the release does not travel on to
  // the page behind the box.
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (released_) released_();
  }

 private:
  std::function<void()> released_;
};

// The picture of colour set `position` (1..8) in the selector: a framed
// swatch of the plain sets' colour, a small mix of colours for the others.
QIcon ColorSetIcon(int position) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // Colours are stored with red in the lowest byte, then green, then blue: 0x0000FF is red and
  // 0xFF0000 is blue. QColor wants them in the order red, green, blue, so the bytes are taken
  // apart here.
  const auto rgb = [](std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  if (const std::int32_t plain = PlainSetColor(position); plain >= 0) {
    p.fillRect(2, 2, 12, 12, rgb(plain));
  } else {
    // Red, green, blue and yellow in the stored byte order.
    const std::int32_t mix[4] = {0x0000FF, 0x00C000, 0xFF0000, 0x00FFFF};
    for (int i = 0; i < 4; ++i) {
      // Position 6 shows the fixed mix, position 7 samples its set at channels 5, 12, 19 and 26,
      // and the remaining position samples the palette at 1, 10, 19 and 28. The steps spread the
      // four samples over the 32 channels.
      const std::int32_t c = position == 6   ? mix[i]
                             : position == 7 ? ColorSetColor(5 + 7 * i)
                                             : ColorPalette(1 + 9 * i);
      // Four squares of 6 pixels fill the same 12 by 12 area as a plain swatch: i = 1 goes to (8,
      // 2), i = 2 to (2, 8).
      p.fillRect(2 + 6 * (i % 2), 2 + 6 * (i / 2), 6, 6, rgb(c));
    }
  }
  p.setPen(QColor(64, 64, 64));
  // A one-pixel pen draws this frame on pixels 1 to 14, just around the swatch on 2 to 13, so no
  // colour is covered.
  p.drawRect(1, 1, 13, 13);
  return QIcon(pm);
}

QLabel* ColumnHeader(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // The column's width comes from its fields, and its caption shows whole.
  l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  l->setFrameStyle(QFrame::Panel | QFrame::Raised);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Gives a widget its object name and hands the pointer back, so that creating, naming and storing
// fit in one expression. A row's control gets its channel number as a suffix, such as "txtKu_5"; a
// negative index leaves the suffix out.
template <class W>
W* Named(W* w, const char* name, int index = -1) {
  w->setObjectName(index < 0 ? QString::fromLatin1(name)
                             : QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index));
  return w;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent, int index = -1) {
  auto* b = Named(new QPushButton(caption, parent), name, index);
  // Enter in a field never presses a button.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

// The key filter of the coefficient and zero fields: Backspace, ",", "-",
// "." and the digits pass; the dialog's check decides on Apply.
std::int16_t txtKu_KeyPress(std::int16_t KeyAscii, const QLineEdit*) {
  // The filter judges single characters and not their place, so "5-3" can be typed and is left to
  // the check of the whole text. Returning 0 drops the key.
  if (KeyAscii == 8 || KeyAscii == 44 || KeyAscii == 45 || KeyAscii == 46) return KeyAscii;
  if (KeyAscii >= 48 && KeyAscii <= 57) return KeyAscii;
  return 0;
}

// The threshold field takes only digits (and control codes).
std::int16_t txtSynchroAdPorog_KeyPress(std::int16_t KeyAscii, const QLineEdit*) {
  return KeyAsciiNumeric(KeyAscii, nullptr);
}

}  // namespace

// The order matters: the pages and the bottom block are built first, because Form_Load fills
// controls from all of them, and the tab signal is connected last.
frmSetupChannels::frmSetupChannels(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupChannels"));
  setWindowTitle(QStringLiteral("Настройка каналов"));
  setModal(false);
  // closeEvent ignores the event and calls Unload itself, so Qt must not delete the window on
  // close as well.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(this);
  // The window keeps to its layout's size hint, so it follows by itself when a field widens or the
  // tab control changes height.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  SSTab1 = Named(new QTabWidget(this), "SSTab1");
  SSTab1->setFixedHeight(TwipsToPixelsLng(kTabHeightChannels));
  layout->addWidget(SSTab1);
  // The order of these three calls fixes the tab indexes: 0 and 1 for the channels, 2 for
  // synchronisation. SSTab1_Click, SetDifferentialTabs and the stored "SetupChannelTab" setting
  // all depend on it.
  BuildChannelTab(1);
  BuildChannelTab(17);
  BuildSynchroTab();
  BuildBottom(layout);

  Form_Load();
  formhost::TakeLoaded(this);
  // Connected only after Form_Load. Adding the first page already changes the current tab, and
  // SSTab1_Click would then overwrite the stored tab number before it is read and reach for rows
  // that are not built yet.
  connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) { SSTab1_Click(-1); });
  // The rows are the record's channel table: a change of the record's fields
  // (another record, a measurement's end, a conversion, a parameter channel)
  // loads the window anew, keeping what was typed.
  formhost::FollowRecord(this, [] { Reload(); });
}

frmSetupChannels::~frmSetupChannels() = default;

// ---- Layout --------------------------------------------------------------------------

void frmSetupChannels::BuildChannelTab(int first) {
  // Called with first = 1 or 17. Grid row 0 holds the captions and rows 1 to 16 the channels first
  // to first + 15, so on the second page grid row 3 is channel 19.
  auto* page = new QWidget(SSTab1);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(3);
  grid->setVerticalSpacing(2);
  const QString headers[] = {QStringLiteral("Канал"),       QStringLiteral("Цвет"),
                             QStringLiteral("Тип"),         QStringLiteral("Место"),
                             QStringLiteral("Направление"), QStringLiteral("Диапазон"),
                             QStringLiteral("Описание"),    QStringLiteral("Кпр"),
                             QStringLiteral("\"0\""),       QStringLiteral("Формула")};
  for (int c = 0; c < 10; ++c) {
    grid->addWidget(ColumnHeader(headers[c], page), 0, c);
    grid->setColumnMinimumWidth(c, kColumnWidth[c]);
  }
  // Column 10 and row 17 hold no control. They take the spare room, so the fields are not pulled
  // apart on a wide or high page.
  grid->setColumnStretch(10, 1);
  for (int r = 0; r < 16; ++r) BuildRow(grid, r + 1, first + r);
  grid->setRowStretch(17, 1);
  // The rows scroll sideways where the screen cannot hold them (long places
  // and directions, a large font); the buttons below stay in sight.
  auto* rows = Named(new ScreenScrollArea(SSTab1,
                                          [this] {
                                            // The window's margins and the tab control's frame.
                                            constexpr int kAround = 2 * 6 + 2 * 6;
                                            // Only the width is limited, to the screen's room less
                                            // 24 pixels; QWIDGETSIZE_MAX puts no limit on the
                                            // height.
                                            return QSize(formhost::ClientRoomOnScreen(this).width() - kAround,
                                                         QWIDGETSIZE_MAX);
                                          }),
                     first == 1 ? "scrChannels1" : "scrChannels17");
  // Its lists hold their longest names: the rows are never squeezed.
  page->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  rows->setWidget(page);
  SSTab1->addTab(rows, first == 1 ? QStringLiteral("Каналы 1-16") : QStringLiteral("Каналы 17-32"));
}

// The parameter row is the place in the grid and n the channel number, 1 to 32. The accessors such
// as chkChannel(n) return references to the stored pointers, so each must be assigned here before
// a later line or a handler uses it.
void frmSetupChannels::BuildRow(QGridLayout* grid, int row, int n) {
  QWidget* page = grid->parentWidget();
  chkChannel(n) = Named(new QCheckBox(QString::number(n), page), "chkChannel", n);
  chkChannel(n)->setFixedWidth(kColumnWidth[0]);
  // The toggled signal also comes from setChecked, so Form_Load raises it too, as it does the type
  // list's currentIndexChanged. FormLoading is true during that time.
  connect(chkChannel(n), &QCheckBox::toggled, this, [this, n](bool) { chkChannel_Click(n); });

  pctColor(n) = Named(new ColorBox(page, [this, n] { pctColor_MouseUp(n); }), "pctColor", n);
  pctColor(n)->setFixedSize(kRowHeight, kRowHeight - 4);

  // The type and range lists are as wide as their longest item.
  cmbChannel(n) = Named(new QComboBox(page), "cmbChannel", n);
  cmbChannel(n)->setMinimumWidth(kColumnWidth[2]);
  cmbChannel(n)->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // So are the place and direction lists (a name typed there may be longer).
  cmbPlace(n) = Named(new QComboBox(page), "cmbPlace", n);
  cmbPlace(n)->setMinimumWidth(kColumnWidth[3]);
  cmbDirect(n) = Named(new QComboBox(page), "cmbDirect", n);
  cmbDirect(n)->setMinimumWidth(kColumnWidth[4]);
  for (QComboBox* c : {cmbPlace(n), cmbDirect(n)}) {
    c->setEditable(true);
    // A typed name stays in the edit field and is not added to this row's list when Enter is
    // pressed.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  }
  // The place's tip is the whole place, which the field may show only in
  // part, as it is typed or chosen.
  connect(cmbPlace(n), &QComboBox::editTextChanged, this, [this, n] { ShowPlaceTip(n); });
  cmbVolume(n) = Named(new QComboBox(page), "cmbVolume", n);
  cmbVolume(n)->setMinimumWidth(kColumnWidth[5]);
  cmbVolume(n)->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  txtSensorName(n) = Named(new QLineEdit(page), "txtSensorName", n);
  txtSensorName(n)->setFixedWidth(kColumnWidth[6]);
  txtSensorName(n)->setToolTip(QStringLiteral("Описание датчика"));

  // Makes a holder for a field and its "..." button, so that both share one grid column. It
  // returns the holder for the grid and its layout for the two controls. The stretch added after
  // them keeps the field and the button together at the left.
  auto cell = [&](int twips) {
    auto* w = new QWidget(page);
    w->setMinimumWidth(TwipsToPixelsLng(twips));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    return std::pair{w, h};
  };
  auto [kuCell, kuBox] = cell(kKuCell);
  txtKu(n) = Named(new QLineEdit(kuCell), "txtKu", n);
  cmdSetKu(n) = Button(QStringLiteral("..."), "cmdSetKu", kuCell, n);
  kuBox->addWidget(txtKu(n));
  kuBox->addWidget(cmdSetKu(n));
  kuBox->addStretch(1);
  auto [zeroCell, zeroBox] = cell(kZeroCell);
  txtZero(n) = Named(new QLineEdit(zeroCell), "txtZero", n);
  cmdSetK0(n) = Button(QStringLiteral("..."), "cmdSetK0", zeroCell, n);
  zeroBox->addWidget(txtZero(n));
  zeroBox->addWidget(cmdSetK0(n));
  zeroBox->addStretch(1);
  // What the rows show before a type sets them (a type 13 row keeps it); a
  // longer number widens its field.
  FitLineEditToText(txtKu(n), TwipsToPixelsLng(795));
  FitLineEditToText(txtZero(n), TwipsToPixelsLng(615));
  // The button widths are what the cells leave: 795 - 495 = 300 twips (20 pixels) for the
  // coefficient and 900 - 615 = 285 (19 pixels) for the zero. The coefficient field itself starts
  // at the full 795, because its button starts hidden.
  cmdSetKu(n)->setFixedWidth(ButtonWidthForText(cmdSetKu(n), TwipsToPixelsLng(kKuCell - 495)));
  cmdSetK0(n)->setFixedWidth(ButtonWidthForText(cmdSetK0(n), TwipsToPixelsLng(kZeroCell - 615)));
  cmdSetKu(n)->hide();
  txtF(n) = Named(new QLineEdit(page), "txtF", n);
  txtF(n)->setFixedWidth(kColumnWidth[9]);
  txtF(n)->hide();

  for (QWidget* w : std::initializer_list<QWidget*>{chkChannel(n), cmbChannel(n), cmbPlace(n), cmbDirect(n),
                                                    cmbVolume(n), txtSensorName(n), txtKu(n), cmdSetKu(n),
                                                    txtZero(n), cmdSetK0(n), txtF(n)})
    w->setFixedHeight(kRowHeight);

  InstallKeyAsciiFilter(txtKu(n), txtKu_KeyPress);
  InstallKeyAsciiFilter(txtZero(n), txtKu_KeyPress);
  // This sends the fields' focus events through eventFilter, which selects the whole text. The
  // edit fields inside the place and direction lists are not registered here.
  for (QLineEdit* e : {txtKu(n), txtZero(n), txtF(n), txtSensorName(n)}) e->installEventFilter(this);

  connect(cmbChannel(n), &QComboBox::currentIndexChanged, this, [this, n](int) { cmbChannel_Click(n); });
  connect(cmdSetKu(n), &QPushButton::clicked, this, [this, n] { cmdSetKu_Click(n); });
  connect(cmdSetK0(n), &QPushButton::clicked, this, [this, n] { cmdSetK0_Click(n); });

  // The order must match the captions and kColumnWidth. For the coefficient and the zero the
  // holders go into the grid, not the fields inside them.
  QWidget* const cells[] = {chkChannel(n), pctColor(n),      cmbChannel(n), cmbPlace(n), cmbDirect(n),
                            cmbVolume(n),  txtSensorName(n), kuCell,        zeroCell,    txtF(n)};
  // Only the colour box is centred at its own size; an empty alignment lets the other controls
  // fill their cells.
  for (int c = 0; c < 10; ++c) grid->addWidget(cells[c], row, c, c == 1 ? Qt::AlignCenter : Qt::Alignment());
}

void frmSetupChannels::BuildSynchroTab() {
  auto* page = new QWidget(SSTab1);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(1, 1);

  cmbInputMode = Named(new QComboBox(page), "cmbInputMode");
  // The items are added before the signal is connected below, so filling the list does not run
  // cmbInputMode_Click on a half-built page.
  cmbInputMode->addItems(InputModeNames());
  cmbInputMode->setToolTip(
      QStringLiteral("Позволяет задать режим программной синхронизации ввода данных с АЦП"));
  txtInfo = Named(new QLabel(page), "txtInfo");
  txtInfo->setWordWrap(true);
  txtInfo->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  txtInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtInfo->setMargin(4);
  txtInfo->setMinimumHeight(96);
  cmbSynchroAdType = Named(new QComboBox(page), "cmbSynchroAdType");
  cmbSynchroAdType->addItems(SynchroAdTypeNames());
  cmbSynchroAdType->setToolTip(QStringLiteral("Позволяет задать тип аналоговой синхронизации начала сбора"));
  // No items are added here, since the names of the sub-modes depend on the type of
  // synchronisation.
  cmbSynchroAdMode = Named(new QComboBox(page), "cmbSynchroAdMode");
  cmbSynchroAdMode->setToolTip(
      QStringLiteral("Позволяет задать подрежим аналоговой синхронизации начала сбора"));
  // Left empty as well: Form_Load adds the channel numbers.
  cmbSynchroAdChannel = Named(new QComboBox(page), "cmbSynchroAdChannel");
  cmbSynchroAdChannel->setToolTip(QStringLiteral(
      "Позволяет задать номер канала, по которому будет осуществлятся аналоговая синхронизация "
      "начала сбора"));
  cmbSynchroAdChannel->setFixedWidth(70);
  txtSynchroAdPorog = Named(new QLineEdit(page), "txtSynchroAdPorog");
  txtSynchroAdPorog->setToolTip(
      QStringLiteral("Позволяет задать пороговое значение сигнала для режима аналоговой синхранизации начала "
                     "сбора. Значение задается в кодах (-8192..+8191)."));
  txtSynchroAdPorog->setFixedWidth(70);
  InstallKeyAsciiFilter(txtSynchroAdPorog, txtSynchroAdPorog_KeyPress);

  grid->addWidget(new QLabel(QStringLiteral("Синхронизация"), page), 0, 0);
  grid->addWidget(cmbInputMode, 0, 1);
  // The help text spans both columns and, with word wrap, grows downwards instead of widening the
  // page.
  grid->addWidget(txtInfo, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Тип"), page), 2, 0);
  grid->addWidget(cmbSynchroAdType, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Подрежим"), page), 3, 0);
  grid->addWidget(cmbSynchroAdMode, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("Номер канала"), page), 4, 0);
  grid->addWidget(cmbSynchroAdChannel, 4, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(QStringLiteral("Порог"), page), 5, 0);
  grid->addWidget(txtSynchroAdPorog, 5, 1, Qt::AlignLeft);
  grid->setRowStretch(6, 1);

  connect(cmbInputMode, &QComboBox::currentIndexChanged, this, [this](int) { cmbInputMode_Click(); });
  connect(cmbSynchroAdType, &QComboBox::currentIndexChanged, this, [this](int) { cmbSynchroAdType_Click(); });
  SSTab1->addTab(page, QStringLiteral("Синхронизация"));
}

void frmSetupChannels::BuildBottom(QVBoxLayout* layout) {
  // The part that the synchronisation tab covers.
  auto* below = Named(new QWidget(this), "fraBelowTabs");
  // 600 twips are 40 pixels; less the layout's spacing of 4 that makes 36. The channel tabs (449),
  // the spacing (4) and this block (36) then add up to 489 pixels, the height of the
  // synchronisation tab, so the window keeps its size when the tab changes.
  below->setFixedHeight(TwipsToPixelsLng(kTabHeightSynchro - kTabHeightChannels) - layout->spacing());
  auto* v = new QVBoxLayout(below);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  Line1 = Named(new QFrame(below), "Line1");
  Line1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  v->addWidget(Line1);
  auto* tools = new QHBoxLayout;
  chkChannelDifferential =
      Named(new QCheckBox(QStringLiteral("Дифференциальный режим"), below), "chkChannelDifferential");
  ImageCombo1 = Named(new QComboBox(below), "ImageCombo1");
  ImageCombo1->setToolTip(QStringLiteral("Цветовые наборы"));
  ImageCombo1->setMinimumWidth(130);
  ImageCombo1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cmdSetup = Button(QStringLiteral("Настройка"), "cmdSetup", below);
  cmdSetup->setToolTip(QStringLiteral("Одновременная настройка всех каналов биения"));
  tools->addWidget(chkChannelDifferential);
  tools->addSpacing(16);
  tools->addWidget(ImageCombo1);
  tools->addSpacing(16);
  tools->addWidget(cmdSetup);
  tools->addStretch(1);
  v->addLayout(tools);
  layout->addWidget(below);

  auto* buttons = new QHBoxLayout;
  lblMeasuring =
      Named(new QLabel(QStringLiteral("Идет измерение: изменения недоступны"), this), "lblMeasuring");
  // Hidden until Form_Load finds an acquisition running.
  lblMeasuring->hide();
  buttons->addWidget(lblMeasuring);
  cmdOK = Button(QStringLiteral("ОК"), "cmdOK", this);  // Cyrillic О and К
  cmdCancel = Button(QStringLiteral("Отмена"), "cmdCancel", this);
  cmdApply = Button(QStringLiteral("Применить"), "cmdApply", this);
  cmdReset = Button(QStringLiteral("Сброс"), "cmdReset", this);
  cmdPrint = Button(QStringLiteral("Печать"), "cmdPrint", this);
  buttons->addStretch(1);
  for (QPushButton* b : {cmdOK, cmdCancel, cmdApply, cmdReset, cmdPrint}) {
    b->setMinimumWidth(84);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  connect(chkChannelDifferential, &QCheckBox::toggled, this,
          [this](bool) { chkChannelDifferential_Click(); });
  // The activated signal comes only from a choice by the user. Form_Load can therefore show the
  // stored colour set with setCurrentIndex without recolouring the channels.
  connect(ImageCombo1, &QComboBox::activated, this, [this](int) { ImageCombo1_Click(); });
  connect(cmdSetup, &QPushButton::clicked, this, &frmSetupChannels::cmdSetup_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmSetupChannels::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSetupChannels::cmdCancel_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmSetupChannels::cmdApply_Click);
  connect(cmdReset, &QPushButton::clicked, this, &frmSetupChannels::cmdReset_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &frmSetupChannels::cmdPrint_Click);
}

// ---- Load ----------------------------------------------------------------------------

void frmSetupChannels::Form_Load() {
  // Stays true until the end of the load, so that handlers can tell values being filled in from
  // changes made by the user.
  FormLoading = true;
  for (int n = 1; n <= kChannelCount; ++n) {
    // Saved keeps the value to go back to, Mine the value this window last wrote. They start
    // equal, which means that there is nothing to restore; RestoreChannelValues and TakeOverFrom
    // both work from the difference between them.
    SavedColor(n) = MineColor(n) = ChannelColor(n);
    SavedKu(n) = MineKu(n) = ChannelKu(n);
    SavedKS(n) = MineKS(n) = ChannelKS(n);
  }

  // While an acquisition runs, the controls listed below are locked along with cmdReset at the end
  // of the load. The type, place, direction, description and number fields are not part of these
  // lists.
  const bool editable = !AcquisitionRunning();
  lblMeasuring->setVisible(!editable);
  for (int n = 1; n <= kChannelCount; ++n) {
    chkChannel(n)->setEnabled(editable);
    cmbVolume(n)->setEnabled(editable);
    cmdSetKu(n)->setEnabled(editable);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{cmbInputMode, cmbSynchroAdType, cmbSynchroAdMode, cmbSynchroAdChannel,
                                       txtSynchroAdPorog, chkChannelDifferential, cmdSetup})
    w->setEnabled(editable);

  for (int n = 1; n <= kChannelCount; ++n) {
    const std::int32_t type = ChannelType(n);
    chkChannel(n)->setChecked(ChannelOn(n) == 1);
    chkChannel(n)->setToolTip(QStringLiteral("Порядковый номер канала"));
    // ChannelTypeNamesN is the last valid index and not a count, hence <= here. The same holds for
    // the place, direction and range lists below.
    for (int t = 0; t <= ChannelTypeNamesN; ++t) cmbChannel(n)->addItem(ChannelTypeNames(t));
    // A stored type outside the list selects nothing (-1) instead of showing a wrong name.
    cmbChannel(n)->setCurrentIndex(type >= 0 && type <= ChannelTypeNamesN ? type : -1);
    cmbChannel(n)->setToolTip(QStringLiteral("Тип канала"));
    for (int i = 0; i <= PlaceNamesN; ++i) cmbPlace(n)->addItem(PlaceNames(i));
    // The selection is cleared before the text is set, because choosing an index in an editable
    // list also replaces its text. The record's place need not be one of the listed names.
    cmbPlace(n)->setCurrentIndex(-1);
    cmbPlace(n)->setEditText(ChannelPlace(n));
    // Called directly as well, since a text that does not change raises no signal and would leave
    // the field without its tip.
    ShowPlaceTip(n);
    for (int i = 0; i <= DirectNamesN; ++i) cmbDirect(n)->addItem(DirectNames(i));
    cmbDirect(n)->setCurrentIndex(-1);
    cmbDirect(n)->setEditText(ChannelDirect(n));
    cmbDirect(n)->setToolTip(QStringLiteral("Направление расположения канала"));
    txtKu(n)->setText(SingleText(ChannelKu(n)));
    // For type 12 the two number fields are the coefficients A and B. The other types show a
    // factor in mV per unit, with the unit taken from DimensionByType.
    txtKu(n)->setToolTip(type == 12 ? QStringLiteral("Коэффициент A")
                                    : QStringLiteral("Коэффициент преобразования, мВ/") +
                                          DimensionByType(static_cast<std::int16_t>(type)));
    cmdSetKu(n)->setToolTip(QStringLiteral("Настройка чувствительности канала"));
    // For type 0 the field shows the begin point in µm, worked out from the coefficient and
    // ChannelKS, and not ChannelZero. A coefficient of 0 gives "0".
    if (type == 0) {
      txtZero(n)->setText(BeginPointText(ChannelKu(n), ChannelKS(n)));
      txtZero(n)->setToolTip(QStringLiteral("Установка смещения, мкм"));
    } else {
      txtZero(n)->setText(SingleText(ChannelZero(n)));
      txtZero(n)->setToolTip(type == 12 ? QStringLiteral("Коэффициент В")
                                        : QStringLiteral("Установка нуля, мВ"));
    }
    cmdSetK0(n)->setToolTip(QStringLiteral("Настройка нуля"));
    txtF(n)->setText(ChannelF(n));
    txtF(n)->setToolTip(QStringLiteral("Формула"));
    for (int i = 0; i <= VolumeNamesN; ++i) cmbVolume(n)->addItem(VolumeNames(i));
    const std::int32_t range = ChannelVolume(n);
    cmbVolume(n)->setCurrentIndex(range >= 0 && range <= VolumeNamesN ? range : -1);
    cmbVolume(n)->setToolTip(QStringLiteral("Диапазон входного напряжения"));
    txtSensorName(n)->setText(ChannelSensorName(n));
    pctColor(n)->setToolTip(QStringLiteral("Цвет представления на графиках"));
    EnableElements(n);
  }

  chkChannelDifferential->setChecked(ChannelDifferential == 1);
  // Called directly because setChecked raises no signal when the state stays the same. It must
  // come before the stored tab is opened below, since that step asks whether the tab is enabled.
  SetDifferentialTabs(ChannelDifferential == 1);

  for (const ColorSetItem& item : ColorSets()) ImageCombo1->addItem(item.text, QString::fromLatin1(item.key));
  // Sets are numbered from 1 and list items from 0, so item 0 gets the picture of set 1.
  for (int i = 0; i < ImageCombo1->count(); ++i) ImageCombo1->setItemIcon(i, ColorSetIcon(i + 1));

  cmbInputMode->setCurrentIndex(InputMode >= 0 && InputMode < cmbInputMode->count() ? InputMode : -1);
  cmbSynchroAdType->setCurrentIndex(
      SynchroAdType >= 0 && SynchroAdType < cmbSynchroAdType->count() ? SynchroAdType : -1);
  // Also needed when the stored type is 0: the list already stands at 0, so setCurrentIndex raises
  // no signal. It has to come before the sub-mode is chosen, because that index is checked against
  // the length of a list that BuildSynchroTab left empty.
  ConfigSynchro();
  cmbSynchroAdMode->setCurrentIndex(
      SynchroAdMode >= 0 && SynchroAdMode < cmbSynchroAdMode->count() ? SynchroAdMode : -1);
  for (int i = 1; i <= kChannelCount; ++i) cmbSynchroAdChannel->addItem(QString::number(i));
  // Channels are stored from 1 and the list counts from 0: channel 5 selects index 4, and a number
  // outside 1..32 selects nothing.
  cmbSynchroAdChannel->setCurrentIndex(
      SynchroAdChannel >= 1 && SynchroAdChannel <= kChannelCount ? SynchroAdChannel - 1 : -1);
  txtSynchroAdPorog->setText(QString::number(SynchroAdPorog));

  // A stored tab that does not exist, or that the differential inputs have
  // taken away, opens the first tab.
  std::int16_t tab = GetSettingInteger(kConfig, QStringLiteral("SetupChannelTab"), 0);
  if (tab < 0 || tab >= SSTab1->count() || !SSTab1->isTabEnabled(tab)) tab = 0;
  SSTab1->setCurrentIndex(tab);
  // Called by hand, because the constructor connects the tab signal only after the load. It sets
  // the height for the opened tab and stores the tab number, corrected where necessary.
  SSTab1_Click(-1);

  // The setting holds a position from 1 to 8, with 1 when nothing is stored. It only selects the
  // item in the list; the channels keep the colours of the record.
  const std::int32_t k = GetSettingLong(kConfig, QStringLiteral("ColorCombo"), 1);
  ImageCombo1->setCurrentIndex(k >= 1 && k <= ImageCombo1->count() ? k - 1 : -1);

  cmdReset->setEnabled(editable);
  // A text longer than its field opens at its start ("Крестовина верхняя",
  // not "овина верхняя"): a loaded text leaves the caret at its end.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
  FormLoading = false;
}

// Moves the focus to the row of ActiveChannel and, if a field was asked for, on to that field.
// With ActiveChannel 3 and ChannelFieldToEdit 2 it goes first to the switch of channel 3 and then
// to its place list.
void frmSetupChannels::Form_Activate() {
  const int a = ActiveChannel;
  if (a < 1 || a > kChannelCount) {
    // The request is dropped here too, so that it cannot take effect later for some other channel.
    ChannelFieldToEdit = 0;
    return;
  }
  // A field that cannot take the focus (hidden, disabled) simply does not.
  chkChannel(a)->setFocus(Qt::OtherFocusReason);
  QWidget* field = nullptr;
  switch (ChannelFieldToEdit) {
    case 1:
      field = cmbChannel(a);
      break;
    case 2:
      field = cmbPlace(a);
      break;
    case 3:
      field = cmbDirect(a);
      break;
    case 4:
      field = cmbVolume(a);
      break;
    case 5:
      field = txtSensorName(a);
      break;
    default:
      break;
  }
  if (field) field->setFocus(Qt::OtherFocusReason);
  // A request counts once: the next activation goes to the row's switch alone.
  ChannelFieldToEdit = 0;
}

void frmSetupChannels::ShowPlaceTip(int n) {
  // A place made of blanks counts as empty and gets the general tip.
  const QString place = cmbPlace(n)->currentText().trimmed();
  cmbPlace(n)->setToolTip(place.isEmpty() ? QStringLiteral("Место расположения канала") : place);
}

// ---- Tabs --------------------------------------------------------------------------------

void frmSetupChannels::SSTab1_Click(int /*PreviousTab*/) {
  // Both callers pass -1, and the tab is read from the control itself. Any index other than 0 and
  // 1 is treated as the synchronisation tab.
  const bool onChannels = SSTab1->currentIndex() == 0 || SSTab1->currentIndex() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{chkChannelDifferential, cmdSetup, ImageCombo1, Line1})
    w->setVisible(onChannels);
  // The block has no member of its own and is found by the object name that BuildBottom gave it,
  // so the two names must stay equal. Hiding it frees the 40 pixels that the taller tab then
  // takes.
  if (QWidget* below = findChild<QWidget*>(QStringLiteral("fraBelowTabs"))) below->setVisible(onChannels);
  SSTab1->setFixedHeight(TwipsToPixelsLng(onChannels ? kTabHeightChannels : kTabHeightSynchro));
  for (int n = 1; n <= kChannelCount; ++n) {
    // lineEdit() returns a field only because BuildRow made these lists editable; for a plain list
    // it would be null.
    cmbPlace(n)->lineEdit()->deselect();
    cmbDirect(n)->lineEdit()->deselect();
    txtKu(n)->deselect();
  }
  // Runs at every tab change and once during the load, so the next opening starts at the tab last
  // shown.
  SaveSetting(kConfig, QStringLiteral("SetupChannelTab"), QString::number(SSTab1->currentIndex()));
}

// Tab 1 holds channels 17 to 32, which cannot be reached in differential mode.
void frmSetupChannels::SetDifferentialTabs(bool differential) { SSTab1->setTabEnabled(1, !differential); }

// ---- Rows --------------------------------------------------------------------------------

void frmSetupChannels::PaintChannelRow(int Index) {
  const bool on = chkChannel(Index)->isChecked();
  QPalette box = pctColor(Index)->palette();
  // The colour comes from the channel table, so a new colour must be stored there before the row
  // is painted. A channel that is switched off shows the button face instead, and its texts turn
  // grey.
  const QColor back = on ? QColor(ChannelColor(Index) & 0xFF, (ChannelColor(Index) >> 8) & 0xFF,
                                  (ChannelColor(Index) >> 16) & 0xFF)
                         : palette().color(QPalette::Button);
  box.setColor(QPalette::Window, back);
  pctColor(Index)->setPalette(box);
  // Keeps the shown colour as a number for ColorBoxValue. An off channel gets -1, which no colour
  // has, so that it cannot be mistaken for black (0).
  pctColor(Index)->setProperty("BackColor", on ? ChannelColor(Index) : -1);
  const QColor text = on ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80);
  for (QWidget* w : std::initializer_list<QWidget*>{chkChannel(Index), cmbChannel(Index), cmbPlace(Index),
                                                    cmbDirect(Index), cmbVolume(Index), txtKu(Index),
                                                    txtZero(Index), txtSensorName(Index), txtF(Index)}) {
    QPalette p = w->palette();
    // The kinds of control draw their text with different roles: edit fields use Text, check boxes
    // WindowText, lists ButtonText. Setting all three covers the whole row.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
      p.setColor(role, text);
    w->setPalette(p);
  }
}

std::int32_t frmSetupChannels::ColorBoxValue(int Index) const {
  // Before the row is first painted the property does not exist and the result is 0.
  return pctColor(Index)->property("BackColor").toInt();
}

// ---- Focus: a field's whole text is selected when it gets the focus -----------------

bool frmSetupChannels::eventFilter(QObject* watched, QEvent* event) {
  // Nothing is held back: the event goes on to the base class and then to the field, which still
  // handles its focus as usual.
  if (event->type() == QEvent::FocusIn) {
    if (auto* e = qobject_cast<QLineEdit*>(watched)) {
      // The whole text, the caret at its start, so that a long one still
      // shows its beginning.
      const auto selectFromStart = [](QLineEdit* field) {
        // A negative length selects backwards: for "250" it starts at position 3 and goes back 3,
        // which leaves the caret at 0.
        field->setSelection(static_cast<int>(field->text().size()), -static_cast<int>(field->text().size()));
      };
      selectFromStart(e);
      // A click that brought the focus would place the caret: select again
      // once it has.
      QTimer::singleShot(0, e, [e, selectFromStart] {
        // Runs once the pending events are done. The focus may have moved on by then, and a field
        // that lost it is left alone. Since the timer is tied to the field, nothing runs if the
        // field has been deleted.
        if (e->hasFocus()) selectFromStart(e);
      });
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Closing -------------------------------------------------------------------------------

void frmSetupChannels::RestoreChannelValues() {
  // The copies are those of the record the window was loaded from; nothing
  // is written while a measurement or a report holds the record's fields.
  if (!origin_.Current() || RecordFieldsHeld()) return;
  // Only what the window's tools wrote, and only where nothing else has
  // written since.
  bool any = false;
  // With 8 saved and 7.5 written by this window, a field that still reads 7.5 goes back to 8. If
  // it reads 7.9, something else wrote it later and it stays. Equal saved and mine values mean
  // that the window changed nothing.
  auto back = [&any](auto& field, const auto& saved, const auto& mine) {
    if (mine != saved && field == mine) {
      field = saved;
      any = true;
    }
  };
  for (int n = 1; n <= kChannelCount; ++n) {
    back(ChannelColor(n), SavedColor(n), MineColor(n));
    back(ChannelKu(n), SavedKu(n), MineKu(n));
    back(ChannelKS(n), SavedKS(n), MineKS(n));
  }
  // The toolbar, the status bar and the computations are renewed only if a value really went back,
  // so closing an unchanged window costs no recalculation.
  if (!any) return;
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
}

void frmSetupChannels::NoteOwnWrites() {
  // Takes the current values of all channels as this window's own, so it belongs directly after
  // the window's writes. A value written by something else in between would otherwise count as the
  // window's and be undone on closing. The Saved copies stay as they are.
  for (int n = 1; n <= kChannelCount; ++n) {
    MineColor(n) = ChannelColor(n);
    MineKu(n) = ChannelKu(n);
    MineKS(n) = ChannelKS(n);
  }
  formhost::FollowAfterStore(this);
}

void frmSetupChannels::TakeOverFrom(const frmSetupChannels& before) {
  if (!before.origin_.Current()) return;  // another record: its values are not this one's
  // Form_Load has set both copies to the current value, which would lose the way back. With 8
  // saved before, 7.5 written by the earlier window and 7.5 still in the record, saved becomes 8
  // again, so that closing this window can still restore it. A value changed since then keeps the
  // fresh copies.
  auto keep = [](const auto& now, auto& saved, auto& mine, const auto& savedBefore, const auto& mineBefore) {
    if (mineBefore != savedBefore && now == mineBefore) {
      saved = savedBefore;
      mine = mineBefore;
    }
  };
  for (int n = 1; n <= kChannelCount; ++n) {
    keep(ChannelColor(n), SavedColor(n), MineColor(n), before.SavedColor(n), before.MineColor(n));
    keep(ChannelKu(n), SavedKu(n), MineKu(n), before.SavedKu(n), before.MineKu(n));
    keep(ChannelKS(n), SavedKS(n), MineKS(n), before.SavedKS(n), before.MineKS(n));
  }
}

void frmSetupChannels::closeEvent(QCloseEvent* event) {
  // The close box: what the tools changed goes back; closing is never refused.
  event->ignore();
  // Must come before Unload, because the copies to restore from are members of this window.
  RestoreChannelValues();
  Unload();
}

void frmSetupChannels::reject() {
  // Escape closes the dialog as the close box does.
  close();
}

void frmSetupChannels::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Qt sends this event when the window loses activation as well as when it gains it. CameBack
  // decides when Form_Activate runs, so that the focus is not moved at every such event.
  if (event->type() != QEvent::ActivationChange) return;
  if (activation_.CameBack(this)) Form_Activate();
}

bool frmSetupChannels::TextToDouble(const QString& Text, double& Value) {
  // "0,05" and "0.05" both give 0.05. An empty text or one that is no number returns false and
  // leaves Value as it was, so a caller must look at the result before using Value.
  return setupchannels::TypedNumber(Text, &Value);
}
