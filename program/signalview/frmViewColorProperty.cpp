/*
 * Paints a small frameless tool window with one row for each channel that is both on and active,
 * and lets a press on a row make that channel the active one. OutInfoColor builds the whole
 * picture into picture_ and paintEvent merely copies it, so new channel data shows once the view
 * hook or one of the window's own handlers has called OutInfoColor. Drawing and hit testing share
 * one layout: OutInfoColor leaves the font height in h_, and RowAt uses it to turn a press into an
 * index of ShownChannels. Right presses walk step_ through kStepTable for opacity and background.
 */
#include "signalview/frmViewColorProperty.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <algorithm>

#include "core/PictureBox.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "core/modWindows.h"
#include "mainwindow/modLaunchers.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "signalview/SignalGeometry.h"

using signalgeo::Nearest;

namespace {

const QString kStepKey = QStringLiteral("ColorPropertyTransparency");
const QString kKeyX = QStringLiteral("ViewColorPropertyX");
const QString kKeyY = QStringLiteral("ViewColorPropertyY");
constexpr int kClose = 16;

// The window's pointer (the program's cursor 100): a four-headed arrow,
// white with a black outline, its hot spot in the middle.
QCursor MoveCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath arrow;
  // The outline reaches 14 units each way from 15.5, so it spans 1.5 to 29.5 and its black pen
  // still fits in the 32-pixel square.
  const QPointF c(15.5, 15.5);
  const QPolygonF head({{0, -14}, {5, -9}, {2, -9},  {2, -2},  {9, -2},  {9, -5},  {14, 0},  {9, 5},
                        {9, 2},   {2, 2},  {2, 9},   {5, 9},   {0, 14},  {-5, 9},  {-2, 9},  {-2, 2},
                        {-9, 2},  {-9, 5}, {-14, 0}, {-9, -5}, {-9, -2}, {-2, -2}, {-2, -9}, {-5, -9}});
  arrow.addPolygon(head.translated(c));
  arrow.closeSubpath();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  p.end();
  return QCursor(pixmap, 16, 16);
}

// The close picture: a cross in a small square.
QPixmap ClosePicture() {
  QPixmap pixmap(kClose, kClose);
  pixmap.fill(QColor(212, 208, 200));
  QPainter p(&pixmap);
  p.setPen(QColor(64, 64, 64));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so kClose - 1 puts
  // the far edge on pixel 15, the last of the 16.
  p.drawRect(0, 0, kClose - 1, kClose - 1);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(4, 4, kClose - 5, kClose - 5);
  p.drawLine(kClose - 5, 4, 4, kClose - 5);
  return pixmap;
}

}  // namespace

// The steps go in pairs, one background at alpha 128 and then at 255. AdjustedStep refers to steps
// 4 to 7 by index as the white and black pairs, so reordering the rows means changing it too.
const frmViewColorProperty::Step frmViewColorProperty::kStepTable[kSteps] = {
    {128, qRgb(103, 111, 131)}, {255, qRgb(103, 111, 131)}, {128, qRgb(128, 128, 128)},
    {255, qRgb(128, 128, 128)}, {128, qRgb(255, 255, 255)}, {255, qRgb(255, 255, 255)},
    {128, qRgb(0, 0, 0)},       {255, qRgb(0, 0, 0)}};

// ---- Load and unload -----------------------------------------------------------------------

frmViewColorProperty::frmViewColorProperty(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmViewColorProperty"));
  setWindowTitle(QStringLiteral("Цвета"));
  // A negative stored step leaves back_ untouched later on, so it starts from step 0 to give the
  // first drawing a background.
  back_ = QColor::fromRgb(kStepTable[0].back);
  imgClose = new QLabel(this);
  imgClose->setObjectName(QStringLiteral("imgClose"));
  imgClose->setPixmap(ClosePicture());
  imgClose->resize(kClose, kClose);
  imgClose->setCursor(Qt::ArrowCursor);
  imgClose->installEventFilter(this);
  // The hook keeps a bare pointer to this window, which is why the destructor unregisters it
  // first.
  RegisterViewHook(ViewHook::ColorPropertyOutInfoColor, this, [this](int) { OutInfoColor(); });

  step_ = GetSettingLong(kConfig, kStepKey, 0);
  SetTransparencyAndBackColor();
  firstActivation_ = true;
  setCursor(MoveCursor());
}

frmViewColorProperty::~frmViewColorProperty() {
  UnregisterViewHooksOf(this);
  StoreWindowPlace(this, kConfig, kKeyX, kKeyY);
}

void frmViewColorProperty::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (firstActivation_) Form_Activate();
}

void frmViewColorProperty::Form_Activate() {
  // Runs once per window: a later show must not throw it back to the stored place after the user
  // has moved it.
  if (!firstActivation_) return;
  RestoreWindowPlace(this, kConfig, kKeyX, kKeyY);
  firstActivation_ = false;
}

// ---- Rows ---------------------------------------------------------------------------------------

std::vector<std::int32_t> frmViewColorProperty::ShownChannels() {
  // Ascending channel order lets the drawing and the hit test agree that row k is element k - 1.
  std::vector<std::int32_t> shown;
  for (std::int32_t ch = 1; ch <= 32; ++ch)
    if (ChannelOn(ch) != 0 && ChannelActive(ch) != 0) shown.push_back(ch);
  return shown;
}

QString frmViewColorProperty::RowText(std::int32_t channel) {
  const std::int32_t t = ChannelType(channel);
  // A type outside the name table adds an empty name instead of reading past its bounds.
  QString text = QStringLiteral("Канал №") + QString::number(channel) + u' ' +
                 (ChannelTypeNames.InBounds(t) ? ChannelTypeNames(t) : QString());
  if (!ChannelPlace(channel).isEmpty()) text += u' ' + ChannelPlace(channel);
  if (!ChannelDirect(channel).isEmpty()) text += u' ' + ChannelDirect(channel);
  return text;
}

std::int32_t frmViewColorProperty::RowAt(double Y, std::int32_t h) {
  // Without a row height the division below has no meaning; row 0 tells the caller that no channel
  // was hit.
  if (h <= 0) return 0;
  // With h = 16 the first row is centred at 32, giving (32 - 8) / 24 = 1, and the second at 56,
  // giving 2. A press at 20 gives 0.5, which rounds to the even 0 and so counts as above the first
  // row.
  return Nearest((Y - h / 2.0) / (1.5 * h));
}

void frmViewColorProperty::OutInfoColor() {
  QFont normal = font();
  normal.setBold(false);
  normal.setStyleStrategy(QFont::NoAntialias);
  QFont bold = normal;
  bold.setBold(true);
  const QFontMetrics fm(normal), fmBold(bold);
  h_ = fm.height();
  const double h = h_;
  const bool values = Checked(mnuSignalCursor, 1);
  const std::vector<std::int32_t> shown = ShownChannels();
  // The active row is drawn bold, so it is measured bold too; otherwise its wider text could run
  // into the value column.
  auto rowFont = [&](std::int32_t ch) -> const QFontMetrics& { return ch == ActiveChannel ? fmBold : fm; };

  // Measuring pass.
  int w1 = 0, w2 = 0;
  double y = 2 * h;
  for (const std::int32_t ch : shown) {
    w1 = std::max(w1, rowFont(ch).horizontalAdvance(RowText(ch)));
    if (values) w2 = std::max(w2, fm.horizontalAdvance(ChannelValueText(ch)));
    y = Nearest(y + 1.5 * h);
  }
  // With h = 16, w1 = 200 and w2 = 50 the width is 80 + 100 + 200 + 50 = 430: the values start at
  // 348 and end by 398, leaving a right margin of 2h. Three rows take y from 32 to 104, so the
  // height is 105.
  const QSize size(Nearest(5 * h + 100 + w1 + w2), Nearest(y + 1));
  if (size != this->size()) {
    resize(size);
    CreateCoolForm();
  }

  // Drawing pass.
  picture_ = QImage(size, QImage::Format_RGB32);
  picture_.fill(back_);
  QPainter p(&picture_);
  p.setRenderHint(QPainter::Antialiasing, false);
  y = 2 * h;
  for (const std::int32_t ch : shown) {
    const QColor color = VbColor(ChannelColor(ch));
    QPen pen(color);
    pen.setWidth(std::clamp(ChannelLineWidthSignal(ch), 1, 5));
    p.setPen(pen);
    p.drawLine(Nearest(2 * h), Nearest(y), Nearest(h + 100), Nearest(y));
    const bool active = ch == ActiveChannel;
    p.setFont(active ? bold : normal);
    p.setPen(color);
    const int top = Nearest(y - h / 2);
    // drawText takes a baseline, so the font's ascent is added to the row's top; the text then
    // stands level with the line sample drawn at y.
    p.drawText(QPoint(Nearest(2 * h + 100), top + rowFont(ch).ascent()), RowText(ch));
    if (values) {
      p.setFont(normal);
      p.drawText(QPoint(Nearest(3 * h + 100 + w1), top + fm.ascent()), ChannelValueText(ch));
    }
    y = Nearest(y + 1.5 * h);
  }
  p.end();
  // Placed after the resize because it counts from the right edge: 23 less the picture's 16 leaves
  // 7 pixels beside it.
  imgClose->move(width() - 23, 14);
  update();
}

// ---- Outline and transparency ------------------------------------------------------------------

void frmViewColorProperty::CreateCoolForm() { ApplyRoundedFormRegion(this); }

std::int32_t frmViewColorProperty::AdjustedStep(std::int32_t step) {
  if (step > 7) step = 0;
  bool white = false, black = false;
  for (std::int32_t ch = 1; ch <= 32; ++ch) {
    if (ChannelActive(ch) == 0) continue;
    white = white || ChannelColor(ch) == kWhite;
    black = black || ChannelColor(ch) == kBlack;
  }
  // The white test comes first so that its result meets the black test too: with both colours
  // among the active channels, 4 becomes 6 and then 0. With white alone, a right press at step 3
  // gives 4 and lands on 6.
  if (white && (step == 4 || step == 5)) step = 6;
  if (black && (step == 6 || step == 7)) step = 0;
  return step;
}

void frmViewColorProperty::SetTransparencyAndBackColor() {
  step_ = AdjustedStep(step_);
  // A negative stored step changes neither.
  if (step_ >= 0 && step_ < kSteps) {
    SetWindowTransparency(this, kStepTable[step_].alpha);
    back_ = QColor::fromRgb(kStepTable[step_].back);
  }
  OutInfoColor();
}

// ---- Mouse ----------------------------------------------------------------------------------------

void frmViewColorProperty::Form_MouseDown(int Button, float /*X*/, float Y) {
  if (Button == 2) {
    ++step_;
    // The raw count is stored before it is adjusted: from 7 the setting becomes 8 while step_
    // returns to 0. The constructor passes the stored number through the same adjustment, so an 8
    // read back is 0 as well.
    SaveSettingLong(kConfig, kStepKey, step_);
    SetTransparencyAndBackColor();
    return;
  }
  if (Button != 1) return;
  const std::vector<std::int32_t> shown = ShownChannels();
  // h_ dates from the last drawing, so the press is judged by the rows as they were painted.
  const std::int32_t k = RowAt(Y, h_);
  // Above the first row or below the last: no channel.
  if (k < 1 || k > static_cast<std::int32_t>(shown.size())) return;
  // Rows count from 1: with channels 2, 5 and 9 shown, row 2 is element 1, channel 5.
  const std::int32_t channel = shown[static_cast<std::size_t>(k - 1)];
  // A press that merely begins a drag on the active row causes no recalculation.
  if (channel == ActiveChannel) return;
  ActiveChannel = channel;
  OutInfoColor();
  AccountAllAndRefresh(1);
  Host().RefreshStatusBar();
}

void frmViewColorProperty::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->button() == Qt::LeftButton) {
    // Remembers where the window was gripped. Pressed at (500, 300) with the window at (480, 250)
    // the offset is (20, 50), and a move to (510, 300) puts the window at (490, 250).
    dragOffset_ = event->globalPosition().toPoint() - pos();
    Form_MouseDown(1, static_cast<float>(at.x()), static_cast<float>(at.y()));
  } else if (event->button() == Qt::RightButton) {
    Form_MouseDown(2, static_cast<float>(at.x()), static_cast<float>(at.y()));
  }
}

void frmViewColorProperty::mouseMoveEvent(QMouseEvent* event) {
  // Dragged by any point, as by a title bar.
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The window system takes over the drag where it can; the manual move below serves where
  // startSystemMove returns false.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  move(event->globalPosition().toPoint() - dragOffset_);
}

bool frmViewColorProperty::eventFilter(QObject* watched, QEvent* event) {
  // A QLabel has no click signal, so its mouse release is caught here. Returning true keeps the
  // event from going on to the label once the window has been told to unload.
  if (watched == imgClose && event->type() == QEvent::MouseButtonRelease) {
    imgClose_Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void frmViewColorProperty::imgClose_Click() {
  SetChecked(mnuSignalViewColorProperty, false);
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("SignalViewColorProperty"), BoolToText(false));
  Unload();
}

void frmViewColorProperty::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  if (picture_.isNull())
    p.fillRect(rect(), back_);
  else
    p.drawImage(0, 0, picture_);
}

void ShowViewColorProperty() { LaunchOwned<frmViewColorProperty>(); }
