/*
 * Holds a channel's line settings in the controls while they are edited and copies them to the
 * shared channel tables on confirmation. The constructor fills the controls from the channel in
 * SetupLineChannel, so ShowSetupLine sets that variable before loading the dialog. Swatch clicks
 * come in through the event filter and end in SelectColor; the scroll bars redraw through their
 * change slots. OK and a double click both go through ApplyLineSettings, which reads the mark and
 * the bars back.
 */
#include "signalview/frmSetupLine.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "core/PictureBox.h"
#include "core/modDialogs.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/twips.h"

namespace {

// A component step of the palette: 0, 64, 128, 192, and 255 for the last.
int Component(int step) { return std::min(step * 64, 255); }

}  // namespace

std::int32_t frmSetupLine::SwatchColor(int i) {
  // The index is read as three base-5 digits: red, green, blue. Swatch 37 gives 1, 2, 2, so the
  // components are 64, 128, 128 and the colour is 64 + 256 * 128 + 65536 * 128 = 8421440.
  const int r = i / 25, g = (i % 25) / 5, b = i % 5;
  return Component(r) + 256 * Component(g) + 65536 * Component(b);
}

// Each red step is a block of five columns with blue running across it, and green runs down the
// rows: swatch 37 stands in column 5 * 1 + 2 = 7, row 12 / 5 = 2.
int frmSetupLine::SwatchColumn(int i) { return 5 * (i / 25) + i % 5; }

int frmSetupLine::SwatchRow(int i) { return (i % 25) / 5; }

// 8421440 becomes "8421440 - H808040". The unsigned cast keeps a minus sign out of the hexadecimal
// part.
QString frmSetupLine::CodeText(std::int32_t color) {
  return QString::number(color) + QStringLiteral(" - H") +
         QStringLiteral("%1").arg(static_cast<std::uint32_t>(color), 6, 16, QLatin1Char('0')).toUpper();
}

frmSetupLine::frmSetupLine(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmSetupLine"));
  setWindowTitle(QStringLiteral("Свойства линий"));

  auto* Frame1 = new QGroupBox(QStringLiteral("Цвет"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(Px(120), Px(120), Px(9360), Px(2280));
  for (int i = 0; i < kSwatches; ++i) {
    auto* swatch = new QLabel(Frame1);
    swatch->setObjectName(QStringLiteral("lblColor_%1").arg(i));
    // eventFilter recognises a swatch by this property and takes the palette index from it.
    swatch->setProperty("Index", i);
    swatch->setGeometry(Px(240 + 360 * SwatchColumn(i)), Px(360 + 360 * SwatchRow(i)), Px(255), Px(255));
    // A plain label does not fill its background, so the Window colour set below would not show
    // without this.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, VbColor(SwatchColor(i)));
    palette.setColor(QPalette::WindowText, Qt::black);
    swatch->setPalette(palette);
    swatch->installEventFilter(this);
    lblColor[static_cast<std::size_t>(i)] = swatch;
  }

  auto* Frame2 = new QGroupBox(QStringLiteral("Толщина"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(Px(120), Px(2520), Px(4200), Px(1500));
  auto row = [&](const QString& caption, int top, const char* picture, const char* scroll, const char* label,
                 PictureBox*& strip, QScrollBar*& spin, QLabel*& value) {
    auto* heading = new QLabel(caption, Frame2);
    heading->setGeometry(Px(240), Px(top + 60), Px(960), Px(255));
    strip = new PictureBox(Frame2);
    strip->setObjectName(QString::fromLatin1(picture));
    strip->setGeometry(Px(1200), Px(top), Px(1575), Px(375));
    spin = new QScrollBar(Qt::Vertical, Frame2);
    spin->setObjectName(QString::fromLatin1(scroll));
    spin->setRange(1, 5);
    spin->setSingleStep(1);
    spin->setPageStep(1);
    spin->setInvertedAppearance(true);  // the upper arrow widens
    spin->setGeometry(Px(2880), Px(top), Px(255), Px(375));
    value = new QLabel(QStringLiteral("1"), Frame2);
    value->setObjectName(QString::fromLatin1(label));
    value->setGeometry(Px(3240), Px(top + 60), Px(600), Px(255));
  };
  row(QStringLiteral("Сигнал"), 360, "pctLineSignal", "scrLineSignal", "lblLineSignal", pctLineSignal,
      scrLineSignal, lblLineSignal);
  row(QStringLiteral("Спектр"), 900, "pctLineSpectr", "scrLineSpectr", "lblLineSpectr", pctLineSpectr,
      scrLineSpectr, lblLineSpectr);

  txtCodeColor = new QLineEdit(this);
  txtCodeColor->setObjectName(QStringLiteral("txtCodeColor"));
  txtCodeColor->setReadOnly(true);
  txtCodeColor->setToolTip(QStringLiteral("Цифровое значение (десятичное - шестнадцатеричное)"));
  txtCodeColor->setGeometry(Px(4560), Px(2640), Px(2400), Px(315));

  cmdOK = new QPushButton(QStringLiteral("ОК"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(Px(7200), Px(3600), Px(1095), Px(375));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(Px(8385), Px(3600), Px(1095), Px(375));
  setFixedSize(Px(9600), Px(4140));

  // Connected before the values are loaded below, so a setValue that changes a bar runs its slot
  // at once; the bars, strips and code field must exist by then, because BuildLine uses them.
  connect(scrLineSignal, &QScrollBar::valueChanged, this, &frmSetupLine::scrLineSignal_Change);
  connect(scrLineSpectr, &QScrollBar::valueChanged, this, &frmSetupLine::scrLineSpectr_Change);
  connect(cmdOK, &QPushButton::clicked, this, &frmSetupLine::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSetupLine::cmdCancel_Click);

  // Load: a dialog for no channel changes nothing and is not shown.
  channel_ = SetupLineChannel;
  // Returning here keeps an invalid number from indexing the channel tables; the controls stay at
  // their initial values.
  if (!HasChannel()) return;
  const std::int32_t current = ChannelColor(channel_);
  // The palette colours are all different, so at most one swatch is marked. A colour outside the
  // palette marks none, and OK then leaves the channel's colour as it is.
  for (int i = 0; i < kSwatches; ++i) SetMark(i, SwatchColor(i) == current);
  color_ = current;
  // color_ is set first because this call may already redraw the strips. A stored width of 7 shows
  // as 5, and OK then writes 5.
  scrLineSignal->setValue(std::clamp(ChannelLineWidthSignal(channel_), 1, 5));
  scrLineSpectr->setValue(std::clamp(ChannelLineWidthSpectr(channel_), 1, 5));
  // A bar already at 1 emits no change when set to 1, so labels and strips are brought up to date
  // explicitly.
  lblLineSignal->setText(QString::number(scrLineSignal->value()));
  lblLineSpectr->setText(QString::number(scrLineSpectr->value()));
  BuildLine();
}

// The frame around the label is the mark itself: Marked reads it back, so a swatch's frame shape
// must not be used for anything else.
void frmSetupLine::SetMark(int i, bool marked) {
  QLabel* swatch = lblColor[static_cast<std::size_t>(i)];
  swatch->setFrameShape(marked ? QFrame::Box : QFrame::NoFrame);
  swatch->setLineWidth(1);
}

bool frmSetupLine::Marked(int i) const {
  return i >= 0 && i < kSwatches && lblColor[static_cast<std::size_t>(i)]->frameShape() == QFrame::Box;
}

int frmSetupLine::MarkedSwatch() const {
  for (int i = 0; i < kSwatches; ++i)
    if (Marked(i)) return i;
  return -1;
}

void frmSetupLine::DrawStrip(PictureBox* strip, std::int32_t color, int width) {
  strip->Cls();
  QPainter p(&strip->Buffer());
  QPen pen(VbColor(color));
  pen.setWidth(width);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  const int y = strip->height() / 2;
  p.drawLine(0, y, strip->width(), y);
  p.end();
  strip->Refresh();
}

void frmSetupLine::BuildLine() {
  DrawStrip(pctLineSignal, color_, scrLineSignal->value());
  DrawStrip(pctLineSpectr, color_, scrLineSpectr->value());
  txtCodeColor->setText(CodeText(color_));
}

void frmSetupLine::SelectColor(int index) {
  if (index < 0 || index >= kSwatches) return;
  for (int i = 0; i < kSwatches; ++i) SetMark(i, i == index);
  color_ = SwatchColor(index);
  BuildLine();
}

void frmSetupLine::ApplyLineSettings(bool& ok) {
  ok = false;
  if (!HasChannel()) return;
  const int marked = MarkedSwatch();
  // The colour comes from the mark, not from color_: with no swatch marked the table keeps its
  // value, while both widths are written either way.
  if (marked >= 0) ChannelColor(channel_) = SwatchColor(marked);
  ChannelLineWidthSignal(channel_) = scrLineSignal->value();
  ChannelLineWidthSpectr(channel_) = scrLineSpectr->value();
  ok = true;
}

void frmSetupLine::lblColor_Click(int Index) { SelectColor(Index); }

void frmSetupLine::lblColor_DblClick(int Index) {
  SelectColor(Index);
  bool ok = false;
  ApplyLineSettings(ok);
  if (ok) accept();
}

void frmSetupLine::scrLineSignal_Change() {
  lblLineSignal->setText(QString::number(scrLineSignal->value()));
  BuildLine();
}

void frmSetupLine::scrLineSpectr_Change() {
  lblLineSpectr->setText(QString::number(scrLineSpectr->value()));
  BuildLine();
}

void frmSetupLine::cmdOK_Click() {
  bool ok = false;
  ApplyLineSettings(ok);
  if (ok) accept();
}

void frmSetupLine::cmdCancel_Click() { reject(); }

bool frmSetupLine::eventFilter(QObject* watched, QEvent* event) {
  const QVariant index = watched->property("Index");
  // The event type is tested before the cast, which is valid for mouse events only. Returning true
  // ends the handling here; other buttons and events go on to QDialog.
  if (index.isValid() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    lblColor_Click(index.toInt());
    return true;
  }
  if (index.isValid() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    lblColor_DblClick(index.toInt());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ShowSetupLine(std::int32_t channel) {
  SetupLineChannel = channel;
  frmSetupLine* dialog = frmSetupLine::Load();
  // Unload runs on both paths, so a dialog loaded for no channel is unloaded without having been
  // shown.
  if (dialog->HasChannel()) ShowModal(dialog);
  frmSetupLine::Unload();
}
