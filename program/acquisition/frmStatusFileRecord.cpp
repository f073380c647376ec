/*
 * Shows how a recording to a file is growing, in a frameless window with three lines of text and a
 * bar. The constructor sizes everything from the fonts and starts a timer; each tick gathers free
 * space, bytes written and elapsed time and hands them to ShowFigures, which builds the texts and
 * paints the bar. The tick also unloads the window when the recording menu item is no longer
 * checked. The window's place is stored on destruction and restored at the first showing.
 */
#include "acquisition/frmStatusFileRecord.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Kelvora.h"
#include "acquisition/RecordSpace.h"
#include "core/PictureBox.h"
#include "core/modCommands.h"
#include "compute/modLibrary.h"
#include "core/modWindows.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

// Storing and restoring must use the same two keys, or the window forgets its place.
const QString kKeyX = QStringLiteral("ViewStatusFileRecordX");
const QString kKeyY = QStringLiteral("ViewStatusFileRecordY");

// Layout, pixels. The rounded outline leaves the first 100 twips of the
// left and the top edge out. The window is at least kWidth wide, and wider
// where the widest texts its lines show need it (WindowWidth).
constexpr int kWidth = 380;
constexpr int kHeight = 122;
constexpr int kLeft = 20;
constexpr int kRows = 6;
const QColor kBack(36, 36, 36);
const QColor kText(225, 225, 225);
const QColor kTitleColor(150, 190, 230);

// The bar's rows, top row first: empty, below 90 %, from 90 %.
constexpr int kBarRgb[3][kRows][3] = {
    {{43, 43, 43}, {48, 48, 48}, {53, 53, 53}, {58, 58, 58}, {63, 63, 63}, {68, 68, 68}},
    {{135, 202, 254}, {125, 184, 231}, {114, 167, 208}, {104, 149, 184}, {94, 132, 162}, {83, 115, 138}},
    {{255, 153, 153}, {255, 102, 102}, {204, 102, 102}, {204, 51, 51}, {153, 51, 51}, {102, 51, 51}},
};

// A whole number with its digits in groups of three, a blank between
// groups (the pattern "### ### ### ###"); nothing for zero.
QString GroupedDigits(double value) {
  // Negative sizes count as zero, and fractions are rounded to whole bytes.
  const long long n = std::llround(std::max(value, 0.0));
  if (n == 0) return QString();
  const QString digits = QString::number(n);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A blank goes in wherever the digits left are a multiple of three: for 1234567 that is before
    // the second digit (6 left) and the fifth (3 left), giving "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(' ');
    out += digits[i];
  }
  return out;
}

QPixmap ClosePicture() {
  QPixmap pm(12, 12);
  // A new pixmap has undefined content, so it is cleared before the two strokes are drawn.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kText, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2, 2), QPointF(10, 10));
  p.drawLine(QPointF(10, 2), QPointF(2, 10));
  return pm;
}

// Sets only the place; the constructor gives the labels their width later, once the fonts have
// decided how wide the window is. The parent owns the label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QColor& color, int y) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->move(kLeft, y);
  return l;
}

}  // namespace

frmStatusFileRecord::frmStatusFileRecord(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmStatusFileRecord"));
  setWindowTitle(QStringLiteral("Информация файла данных"));
  // The window appears without taking the keyboard focus from the window in use.
  setAttribute(Qt::WA_ShowWithoutActivating);

  QLabel* title = MakeLabel(this, "lblTitle", QStringLiteral("Информация файла данных"), kTitleColor, 12);
  // The title turns bold before WindowWidth measures it, as bold text is wider.
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  lblInfo = MakeLabel(this, "lblInfo", QStringLiteral("Длина файла данных:"), kText, 38);
  lblFreeSpase = MakeLabel(this, "lblFreeSpase", QStringLiteral("Занимаемое место на диске:"), kText, 58);
  txtTimeRecord = MakeLabel(this, "txtTimeRecord", QStringLiteral("Продолжительность:"), kText, 78);

  pctProgress = new PictureBox(this);
  pctProgress->setObjectName(QStringLiteral("pctProgress"));

  imgClose = new QLabel(this);
  imgClose->setObjectName(QStringLiteral("imgClose"));
  imgClose->setPixmap(ClosePicture());
  imgClose->setFixedSize(12, 12);
  imgClose->setCursor(Qt::PointingHandCursor);
  imgClose->setToolTip(QStringLiteral("Закрыть"));
  // A QLabel has no click signal, so the window watches the picture's mouse events in eventFilter.
  imgClose->installEventFilter(this);

  // Each line as wide as the window's inside, the window as wide as its
  // widest line can be.
  const int width = WindowWidth(lblInfo->fontMetrics(), title->fontMetrics());
  setFixedSize(width, kHeight);
  // A font taller than 18 pixels gets a taller label, so its letters are not cut off.
  for (QLabel* l : {title, lblInfo, lblFreeSpase, txtTimeRecord})
    l->resize(width - 2 * kLeft, std::max(18, l->fontMetrics().height()));
  pctProgress->setGeometry(kLeft, 104, width - 2 * kLeft, kRows);
  // 12 pixels of picture plus a 14 pixel margin: in a window 380 wide it spans 354 to 366.
  imgClose->move(width - 26, 14);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &frmStatusFileRecord::Timer1_Timer);
  Timer1->start();

  // Form_Load: the rounded outline and the empty bar.
  ApplyRoundedFormRegion(this);
  // Uses the bar's width, so it must follow the setGeometry above.
  SetProgress();
}

frmStatusFileRecord::~frmStatusFileRecord() {
  // Form_Unload: the place, in twips, for the next opening.
  StoreWindowPlace(this, kConfig, kKeyX, kKeyY);
}

// ---- Texts and the bar ---------------------------------------------------------------

QString frmStatusFileRecord::InfoText(double bytes) {
  return QStringLiteral("Длина файла данных: ") + FormatByteSize(bytes) + QStringLiteral(" (") +
         GroupedDigits(bytes) + QStringLiteral(" байт)");
}

QString frmStatusFileRecord::FreeSpaceText(double sharePercent) {
  return QStringLiteral("Занимаемое место на диске: ") + QLocale().toString(sharePercent, 'f', 2) +
         QStringLiteral("%");
}

QString frmStatusFileRecord::TimeText(double seconds) {
  return QStringLiteral("Продолжительность: ") + FormatTimeMs(seconds);
}

// Measured once for the largest figures so that the fixed width need not change as the numbers
// grow. 1099511627775 is 2^40 - 1, thirteen digits in the bytes figure.
int frmStatusFileRecord::WindowWidth(const QFontMetrics& text, const QFontMetrics& title) {
  // The widest figures a recording shows: a file of a terabyte, the whole
  // drive, a day and more of recording.
  const QString widest[] = {InfoText(1099511627775.0), FreeSpaceText(100.0),
                            TimeText(99.0 * 3600 + 59 * 60 + 59.999)};
  // The extra 30 pixels keep the title clear of the close picture.
  int need = title.horizontalAdvance(QStringLiteral("Информация файла данных")) + 30;
  for (const QString& t : widest) need = std::max(need, text.horizontalAdvance(t));
  return std::max(kWidth, need + 2 * kLeft);
}

// A quarter of the free space on a bar of 340 columns fills 85. The fraction is cut, so less than
// one column's worth shows nothing.
int frmStatusFileRecord::BarColumns(int width, double bytes, double freeBytes) {
  // Written as a negated comparison so that NaN is caught as well as zero and negative values; the
  // test of x below does the same.
  if (width <= 0 || !(freeBytes > 0)) return 0;
  const double x = width * bytes / freeBytes;
  if (!(x > 0)) return 0;
  // Compared before the cast, since a double too large for int must not be converted.
  return x >= width ? width : static_cast<int>(x);
}

QColor frmStatusFileRecord::BarColor(BarKind kind, int row) {
  // The order of BarKind has to match the first index of kBarRgb.
  const int k = static_cast<int>(kind);
  row = std::clamp(row, 0, kRows - 1);
  return QColor(kBarRgb[k][row][0], kBarRgb[k][row][1], kBarRgb[k][row][2]);
}

// ShowFigures paints only the filled columns and relies on this background for the rest of the
// bar.
void frmStatusFileRecord::SetProgress() {
  const int w = pctProgress->width();
  QImage empty(w, kRows, QImage::Format_RGB32);
  for (int row = 0; row < kRows; ++row)
    for (int x = 0; x < w; ++x) empty.setPixel(x, row, BarColor(BarKind::Empty, row).rgb());
  pctProgress->SetBackground(empty);
  pctProgress->Cls();
}

void frmStatusFileRecord::Timer1_Timer() {
  // The drive of the data file being written.
  const double free = QueryFreeSpace(RecordFolder(InitDirOpen));
  // A negative result ends the tick before FreeDiskBytes is touched, so the last known figure
  // stays. Zero is stored, but the figures are not redrawn, as a share of nothing has no meaning.
  if (free < 0) return;
  FreeDiskBytes = free;
  if (FreeDiskBytes <= 0) return;

  const double bytes = KelvoraCall<decltype(InformationFileData)>("InformationFileData", 0.0);
  // The difference of the two times is in days, so 0.25 becomes 21600 seconds.
  ShowFigures(bytes, FreeDiskBytes, std::round((CurrentDateTime() - RecordDateTime) * 86400.0));

  // Checked after the figures are drawn, so the last tick still shows its values. The timer stops
  // first so that no further tick reaches a window being unloaded.
  if (!Checked(mnuFileRecord)) {
    Timer1->stop();
    Unload();
  }
}

void frmStatusFileRecord::ShowFigures(double bytes, double freeBytes, double elapsedSeconds) {
  lblInfo->setText(InfoText(bytes));
  // Relative to the space still free, not to the size of the drive: 45 GB written with 50 GB free
  // is 90 %, which already gives BarKind::Full. The text may pass 100 %, while BarColumns stops at
  // the full width.
  const double share = freeBytes > 0 ? bytes * 100.0 / freeBytes : 0.0;
  lblFreeSpase->setText(FreeSpaceText(share));

  const int columns = BarColumns(pctProgress->width(), bytes, freeBytes);
  const BarKind kind = share < 90 ? BarKind::Normal : BarKind::Full;
  // Wipes the columns of the previous tick; without it the bar could not get shorter or change
  // colour cleanly.
  pctProgress->Cls();
  QImage& bar = pctProgress->Buffer();
  for (int row = 0; row < kRows && row < bar.height(); ++row)
    for (int x = 0; x < columns && x < bar.width(); ++x) bar.setPixel(x, row, BarColor(kind, row).rgb());
  pctProgress->Refresh();

  txtTimeRecord->setText(TimeText(elapsedSeconds));
}

// ---- Window events ---------------------------------------------------------------------

void frmStatusFileRecord::Form_Activate() {
  // The stored place, when it lies on the screen.
  RestoreWindowPlace(this, kConfig, kKeyX, kKeyY);
}

void frmStatusFileRecord::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event comes at each showing, but the place is restored only at the first, so a window
  // the user has dragged is not thrown back.
  if (firstActivation_) {
    firstActivation_ = false;
    Form_Activate();
  }
}

void frmStatusFileRecord::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBack);
}

void frmStatusFileRecord::mousePressEvent(QMouseEvent* event) {
  // The pointer's distance from the window's corner. With the window at (100, 100) and a press at
  // (130, 110) it is (30, 10), and a move to (200, 150) puts the window at (170, 140).
  if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - pos();
  QWidget::mousePressEvent(event);
}

void frmStatusFileRecord::mouseMoveEvent(QMouseEvent* event) {
  // Dragged by any point: the window system moves it as by a title bar.
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Not every platform can take over the move; where it returns false, the line below moves the
  // window by hand.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  move(event->globalPosition().toPoint() - dragOffset_);
}

bool frmStatusFileRecord::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgClose && event->type() == QEvent::MouseButtonRelease) {
    imgClose_Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void frmStatusFileRecord::imgClose_Click() { Unload(); }

void mnuViewStatusFile_Click() { frmStatusFileRecord::Show(Host().Window()); }
