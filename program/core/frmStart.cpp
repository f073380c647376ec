#include "core/frmStart.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QRadialGradient>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "core/modStart.h"
#include "core/modWindows.h"
#include "model/modVersion.h"

namespace {

QPointer<frmStart> g_start;

// Client area of the window: 7500 x 4500 twips.
constexpr int kClientWidthTwips = 7500;
constexpr int kClientHeightTwips = 4500;

// Colours of the caption labels.
const QColor kCaptionColor(255, 255, 255);
const QColor kOutlineColor(0, 0, 64);
const QColor kPlantColor(192, 192, 192);
const QColor kPlantOutlineColor(64, 64, 64);

// Plant names of the pictures, by picture number 1..38.
const char* const kPictureNames[] = {
    "",
    "Северная ГЭС",
    "Северная ГЭС",
    "Каменская ГЭС",
    "Каменская ГЭС",
    "Каменская ГЭС",
    "Озёрная ГЭС",
    "Верхнеречная ГЭС",
    "Верхнеречная ГЭС",
    "Соснинская ГЭС",
    "Порожская ГЭС",
    "Порожская ГЭС",
    "Белогорская ГЭС",
    "Белогорская ГЭС",
    "Кедровая ГЭС",
    "Ущельная ГЭС",
    "Ущельная ГЭС",
    "Ущельная ГЭС",
    "Тихоречная ГЭС",
    "Студёная ГЭС",
    "Студёная ГЭС",
    "Приозёрная ГАЭС",
    "Приозёрная ГАЭС",
    "Лесная ГЭС",
    "Гранитная ГЭС",
    "Гранитная ГЭС",
    "Зареченская ГЭС",
    "Зареченская ГЭС",
    "Ключевая ГЭС",
    "Туманная ГЭС",
    "Туманная ГЭС",
    "Сосновоборская ГЭС",
    "Сосновоборская ГЭС",
    "Полярная ГЭС",
    "Полярная ГЭС",
    "Каскад Быстрой реки",
    "Каскад Быстрой реки",
    "Каскад Быстрой реки",
};
constexpr int kPictureCount = static_cast<int>(sizeof(kPictureNames) / sizeof(kPictureNames[0]));

// ---- Painting of the pictures ---------------------------------------------------
//
// Each picture is a landscape painted from its number: a sky for one of
// several times of day, mountain ridges fading into the distance, a
// reservoir held by a dam (gravity, arch or embankment), the power house at
// its foot, the river below and transmission towers. The same number always
// gives the same picture.

QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

struct Sky {
  QColor top, horizon, sun;
  bool night;
};

Sky SkyOf(int kind) {
  switch (kind) {
    case 0:  // day
      return {QColor(40, 100, 190), QColor(175, 210, 240), QColor(255, 250, 220), false};
    case 1:  // dawn
      return {QColor(70, 80, 150), QColor(250, 170, 120), QColor(255, 220, 150), false};
    case 2:  // dusk
      return {QColor(50, 30, 90), QColor(240, 120, 80), QColor(255, 190, 110), false};
    case 3:  // overcast
      return {QColor(110, 125, 145), QColor(190, 198, 205), QColor(235, 235, 230), false};
    default:  // night
      return {QColor(8, 12, 40), QColor(40, 60, 100), QColor(235, 235, 210), true};
  }
}

// A ridge line across the width by midpoint displacement.
std::vector<double> Ridge(std::mt19937& rng, int points, double base, double rough) {
  std::vector<double> h(static_cast<std::size_t>(points), base);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  h.front() = base + u(rng) * rough;
  h.back() = base + u(rng) * rough;
  for (int step = points - 1; step > 1; step /= 2) {
    for (int i = 0; i + step < points; i += step) {
      const int mid = i + step / 2;
      h[static_cast<std::size_t>(mid)] =
          (h[static_cast<std::size_t>(i)] + h[static_cast<std::size_t>(i + step)]) / 2.0 +
          u(rng) * rough * step / points;
    }
  }
  return h;
}

void PaintTower(QPainter& p, double x, double baseY, double height, const QColor& c) {
  p.setPen(QPen(c, 1.0));
  const double half = height * 0.18;
  p.drawLine(QPointF(x - half, baseY), QPointF(x, baseY - height));
  p.drawLine(QPointF(x + half, baseY), QPointF(x, baseY - height));
  for (double t = 0.25; t < 1.0; t += 0.25) {
    const double y = baseY - height * t;
    const double w = half * (1.0 - t);
    p.drawLine(QPointF(x - w, y), QPointF(x + w, y));
  }
  const double armY = baseY - height * 0.8;
  p.drawLine(QPointF(x - half * 1.4, armY), QPointF(x + half * 1.4, armY));
}

QImage PaintPicture(int n, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  const double W = size.width();
  const double H = size.height();
  std::mt19937 rng(static_cast<unsigned>(n) * 2654435761u + 12345u);
  std::uniform_real_distribution<double> u01(0.0, 1.0);

  const Sky sky = SkyOf((n * 3) % 5);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // Sky.
  const double horizon = H * (0.42 + 0.08 * u01(rng));
  QLinearGradient skyGrad(0, 0, 0, horizon);
  skyGrad.setColorAt(0, sky.top);
  skyGrad.setColorAt(1, sky.horizon);
  p.fillRect(QRectF(0, 0, W, H), skyGrad);
  if (sky.night) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
      const double a = 0.3 + 0.7 * u01(rng);
      p.setBrush(QColor(255, 255, 240, static_cast<int>(255 * a)));
      p.drawEllipse(QPointF(u01(rng) * W, u01(rng) * horizon * 0.8), 0.8, 0.8);
    }
  }
  const QPointF sunPos(W * (0.15 + 0.7 * u01(rng)), horizon * (0.25 + 0.4 * u01(rng)));
  QRadialGradient glow(sunPos, H * 0.25);
  glow.setColorAt(0, QColor(sky.sun.red(), sky.sun.green(), sky.sun.blue(), 150));
  glow.setColorAt(1, QColor(sky.sun.red(), sky.sun.green(), sky.sun.blue(), 0));
  p.fillRect(QRectF(0, 0, W, H), glow);
  p.setPen(Qt::NoPen);
  p.setBrush(sky.sun);
  p.drawEllipse(sunPos, H * 0.035, H * 0.035);

  // Mountain ridges, far to near: each nearer one darker and less hazy.
  const QColor rock = (n % 2) ? QColor(70, 85, 70) : QColor(80, 75, 85);
  for (int layer = 0; layer < 3; ++layer) {
    const double base = horizon - H * (0.16 - 0.05 * layer);
    const std::vector<double> ridge = Ridge(rng, 65, base, H * (0.22 - 0.04 * layer));
    QPainterPath path;
    path.moveTo(0, H);
    for (std::size_t i = 0; i < ridge.size(); ++i)
      path.lineTo(W * static_cast<double>(i) / static_cast<double>(ridge.size() - 1), ridge[i]);
    path.lineTo(W, H);
    path.closeSubpath();
    p.setBrush(Mix(sky.horizon, rock, 0.35 + 0.25 * layer));
    p.drawPath(path);
  }

  // The valley: reservoir behind the dam, the dam, the river below.
  const double damTop = horizon + H * 0.02;
  const double damBottom = H * (0.78 + 0.05 * u01(rng));
  const double damLeft = W * (0.18 + 0.1 * u01(rng));
  const double damRight = W * (0.72 + 0.1 * u01(rng));
  const QColor water = Mix(sky.horizon, QColor(20, 60, 90), 0.55);
  p.setBrush(water);
  p.drawRect(QRectF(0, damTop - H * 0.03, W, H * 0.05));

  // Valley sides in the foreground.
  const QColor slope = Mix(rock, QColor(30, 40, 30), 0.4);
  QLinearGradient slopeGrad(0, damTop - H * 0.12, 0, H);
  slopeGrad.setColorAt(0, Mix(slope, sky.horizon, 0.25));
  slopeGrad.setColorAt(1, Mix(slope, QColor(0, 0, 0), 0.5));
  p.setBrush(slopeGrad);
  QPainterPath leftSide;
  leftSide.moveTo(0, damTop - H * 0.12);
  leftSide.cubicTo(damLeft * 0.6, damTop - H * 0.05, damLeft * 0.9, damTop, damLeft, damBottom);
  leftSide.lineTo(0, H);
  leftSide.closeSubpath();
  p.drawPath(leftSide);
  QPainterPath rightSide;
  rightSide.moveTo(W, damTop - H * 0.1);
  rightSide.cubicTo(W - (W - damRight) * 0.6, damTop - H * 0.04, damRight + (W - damRight) * 0.1, damTop,
                    damRight, damBottom);
  rightSide.lineTo(W, H);
  rightSide.closeSubpath();
  p.drawPath(rightSide);

  const int damKind = n % 3;
  const QColor concrete = Mix(QColor(200, 200, 195), sky.horizon, 0.2);
  const QColor concreteShade = Mix(concrete, QColor(40, 40, 50), 0.35);
  QPainterPath dam;
  if (damKind == 0) {  // gravity dam: straight crest, battered face
    dam.moveTo(damLeft, damTop);
    dam.lineTo(damRight, damTop);
    dam.lineTo(damRight + W * 0.02, damBottom);
    dam.lineTo(damLeft - W * 0.02, damBottom);
  } else if (damKind == 1) {  // arch dam: crest curving toward the viewer
    dam.moveTo(damLeft, damTop);
    dam.quadTo((damLeft + damRight) / 2, damTop + H * 0.05, damRight, damTop);
    dam.lineTo(damRight - W * 0.04, damBottom);
    dam.quadTo((damLeft + damRight) / 2, damBottom + H * 0.03, damLeft + W * 0.04, damBottom);
  } else {  // embankment dam: low and wide
    dam.moveTo(damLeft - W * 0.05, damTop + H * 0.04);
    dam.lineTo(damRight + W * 0.05, damTop + H * 0.04);
    dam.lineTo(damRight + W * 0.12, damBottom);
    dam.lineTo(damLeft - W * 0.12, damBottom);
  }
  dam.closeSubpath();
  QLinearGradient damGrad(damLeft, 0, damRight, 0);
  damGrad.setColorAt(0, concreteShade);
  damGrad.setColorAt(0.5, concrete);
  damGrad.setColorAt(1, concreteShade);
  p.setBrush(damGrad);
  p.drawPath(dam);

  // Spillway bays and, on some pictures, water going over them.
  const int bays = 4 + static_cast<int>(u01(rng) * 5);
  const double bayW = (damRight - damLeft) * 0.5 / bays;
  const double bayX0 = damLeft + (damRight - damLeft) * 0.25;
  const bool spilling = (n % 4) == 1;
  for (int i = 0; i < bays; ++i) {
    const double x = bayX0 + i * bayW * 1.0 + bayW * 0.15;
    p.setBrush(concreteShade);
    p.drawRect(QRectF(x, damTop + H * 0.01, bayW * 0.7, H * 0.03));
    if (spilling) {
      QLinearGradient fall(0, damTop, 0, damBottom);
      fall.setColorAt(0, QColor(235, 245, 255, 230));
      fall.setColorAt(1, QColor(255, 255, 255, 160));
      p.setBrush(fall);
      p.drawRect(QRectF(x + bayW * 0.05, damTop + H * 0.04, bayW * 0.6, damBottom - damTop - H * 0.04));
    }
  }

  // Power house at the foot of the dam.
  const double phW = (damRight - damLeft) * 0.32;
  const double phX =
      (n % 2) ? damLeft + (damRight - damLeft) * 0.05 : damRight - phW - (damRight - damLeft) * 0.05;
  const double phH = H * 0.07;
  p.setBrush(Mix(QColor(170, 150, 130), sky.horizon, 0.15));
  p.drawRect(QRectF(phX, damBottom - phH, phW, phH));
  p.setBrush(sky.night ? QColor(255, 220, 120) : QColor(60, 70, 90));
  for (int i = 0; i < 7; ++i)
    p.drawRect(QRectF(phX + phW * (0.06 + i * 0.13), damBottom - phH * 0.7, phW * 0.07, phH * 0.35));

  // River below the dam, with the sky's light on it.
  QLinearGradient river(0, damBottom, 0, H);
  river.setColorAt(0, Mix(water, QColor(255, 255, 255), spilling ? 0.45 : 0.1));
  river.setColorAt(1, Mix(water, QColor(0, 0, 20), 0.5));
  p.setBrush(river);
  QPainterPath riverPath;
  riverPath.moveTo(damLeft - W * 0.03, damBottom);
  riverPath.lineTo(damRight + W * 0.03, damBottom);
  riverPath.cubicTo(damRight + W * 0.1, H * 0.9, W * 0.85, H * 0.95, W * 0.9, H);
  riverPath.lineTo(W * 0.05, H);
  riverPath.cubicTo(W * 0.1, H * 0.95, damLeft - W * 0.1, H * 0.9, damLeft - W * 0.03, damBottom);
  p.drawPath(riverPath);

  // Transmission towers on the slopes.
  const QColor towerColor = sky.night ? QColor(140, 150, 170) : QColor(50, 50, 60);
  const double towerBase = damTop + H * 0.02;
  PaintTower(p, W * 0.06, towerBase, H * 0.18, towerColor);
  PaintTower(p, W * 0.94, towerBase + H * 0.02, H * 0.16, towerColor);
  // Wires sagging from tower to tower across the valley.
  p.setPen(QPen(towerColor, 0.7));
  p.setBrush(Qt::NoBrush);
  for (int wire = 0; wire < 2; ++wire) {
    const double off = H * 0.03 * wire;
    const QPointF a(W * 0.06 - H * 0.04, towerBase - H * 0.144 + off);
    const QPointF b(W * 0.94 + H * 0.035, towerBase + H * 0.02 - H * 0.128 + off);
    QPainterPath wirePath(a);
    wirePath.quadTo(QPointF(W * 0.5, std::max(a.y(), b.y()) + H * 0.08), b);
    p.drawPath(wirePath);
  }
  p.setPen(Qt::NoPen);

  // Darker foot so that the captions and the progress bar read well.
  QLinearGradient foot(0, H * 0.7, 0, H);
  foot.setColorAt(0, QColor(0, 0, 0, 0));
  foot.setColorAt(1, QColor(0, 0, 20, 150));
  p.fillRect(QRectF(0, H * 0.7, W, H * 0.3), foot);
  QLinearGradient head(0, 0, 0, H * 0.3);
  head.setColorAt(0, QColor(0, 0, 20, 110));
  head.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(0, 0, W, H * 0.3), head);
  return img;
}

}  // namespace

int StartUpPictureCount() { return kPictureCount; }

QString StartUpPictureName(int n) {
  if (n < 1 || n > kPictureCount) return QString();
  return QString::fromUtf8(kPictureNames[n - 1]);
}

QImage StartUpPictureImage(int n, const QSize& size) {
  if (n < 1 || n > kPictureCount || size.isEmpty()) return QImage();
  return PaintPicture(n, size);
}

// ---- The window ------------------------------------------------------------------

frmStart::frmStart() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmStart"));
  setWindowTitle(QStringLiteral("Kelvora"));
  setFixedSize(FormTwipsToPixels(kClientWidthTwips), FormTwipsToPixels(kClientHeightTwips));
  programStart = [] { StartProgram(); };

  QFont arial12(QStringLiteral("Arial"));
  arial12.setPointSizeF(12);
  QFont times(QStringLiteral("Times New Roman"));
  times.setPointSizeF(21.75);
  times.setBold(true);
  QFont arial975(QStringLiteral("Arial"));
  arial975.setPointSizeF(9.75);
  QFont courier(QStringLiteral("Courier"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPointSizeF(9.75);

  // Design colours: copy 0 white, its outline dark blue (set at load);
  // the plant label light grey on dark grey.
  lblVer = MakeLabelArray("lblVer", 360, 240, 6975, 255, arial12, kCaptionColor, kCaptionColor);
  lblNameProduct = MakeLabelArray("lblNameProduct", 360, 480, 7095, 495, times, kCaptionColor, kCaptionColor);
  lblRemark = MakeLabelArray("lblRemark", 360, 960, 7095, 255, arial12, kCaptionColor, kCaptionColor);
  lblPropertyMain =
      MakeLabelArray("lblPropertyMain", 240, 3360, 6975, 255, arial975, kCaptionColor, kCaptionColor);
  lblProperty = MakeLabelArray("lblProperty", 240, 3600, 6975, 255, arial975, kCaptionColor, kCaptionColor);
  lblHPE = MakeLabelArray("lblHPE", 240, 4200, 6975, 255, courier, kPlantColor, kPlantOutlineColor);

  // The two owner lines.
  lblPropertyMain[0]->setText(QStringLiteral("Система вибродиагностики гидрогенераторов"));
  lblProperty[0]->setText(QStringLiteral("© Разработчики Kelvora. Все права защищены."));

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(FormTwipsToPixels(240), FormTwipsToPixels(3960), FormTwipsToPixels(6975),
                            FormTwipsToPixels(255));
  ProgressBar1->setRange(1, 300);
  ProgressBar1->setValue(1);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->installEventFilter(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, &frmStart::Timer1_Timer);
}

frmStart::~frmStart() {
  // Form_Unload (a window already replaced by a newer one leaves the flag).
  if (!g_start || g_start == this) StartLoaded = false;
}

frmStart::LabelArray frmStart::MakeLabelArray(const char* name, int leftTwips, int topTwips, int widthTwips,
                                              int heightTwips, const QFont& font, const QColor& copy0Color,
                                              const QColor& outlineColor) {
  LabelArray labels{};
  // Copies 1..4 first, so that copy 0 lies on top of its outline.
  for (int i : {1, 2, 3, 4, 0}) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    l->setGeometry(FormTwipsToPixels(leftTwips), FormTwipsToPixels(topTwips), FormTwipsToPixels(widthTwips),
                   FormTwipsToPixels(heightTwips));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, i == 0 ? copy0Color : outlineColor);
    l->setPalette(pal);
    l->installEventFilter(this);
    labels[static_cast<std::size_t>(i)] = l;
  }
  return labels;
}

frmStart* frmStart::Load() {
  if (g_start) return g_start;
  // A later copy of the program that asks this one to the front raises the
  // window while it is shown (modStart.h).
  SetStartWindowRaise([] {
    if (frmStart* s = frmStart::Instance()) {
      s->raise();
      s->activateWindow();
    }
  });
  g_start = new frmStart;
  g_start->Form_Load();
  return g_start;
}

frmStart* frmStart::Instance() { return g_start; }

void frmStart::Unload() {
  if (!g_start) return;
  frmStart* w = g_start;
  g_start = nullptr;
  StartLoaded = false;
  w->unloading_ = true;
  w->Timer1->stop();
  w->hide();
  // May run inside one of the window's own event handlers (a click): the
  // object goes once that event is done.
  w->deleteLater();
}

void frmStart::Form_Load() {
  // The clipboard is the user's: the splash screen does not touch it.

  // Rounded outline.
  ApplyRoundedFormRegion(this);

  // Captions.
  const QStringList version = ProgramVersionText().split(QLatin1Char('.'));
  lblVer[0]->setText(QStringLiteral("v ") + version.mid(0, 3).join(QLatin1Char('.')));
  lblNameProduct[0]->setText(QStringLiteral("KELVORA"));
  lblRemark[0]->setText(QStringLiteral("Турбинный виброрегистратор ТВР-12"));

  // The picture of this start, and the one of the next start.
  const int count = StartUpPictureCount();
  const int n =
      GetSettingLongInRange(QStringLiteral("Config"), QStringLiteral("StartUpPicture"), 1, 1, count);
  pictureNumber_ = n;
  picture_ = StartUpPictureImage(n, size());
  lblHPE[0]->setText(StartUpPictureName(n));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("StartUpPicture"),
              QString::number(n + 1 > count ? 1 : n + 1));

  ShadowLabels();
  SetDropShadow(this);

  // The bar steps once per timer tick. The desktop this splash was designed
  // for delivered "1 ms" ticks about every 15 ms, so its 299 steps took four
  // to five seconds; a true 1 ms tick would flash the splash past in 0.3 s.
  Timer1->setInterval(kSplashTickMs);
  Timer1->start();
  StartLoaded = true;
  show();
}

void frmStart::ShadowLabels() {
  // One pixel is the smallest step a label can move; it draws the outline.
  const QPoint offsets[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (LabelArray* arr : {&lblNameProduct, &lblRemark, &lblVer, &lblPropertyMain, &lblProperty, &lblHPE}) {
    LabelArray& a = *arr;
    const bool plant = arr == &lblHPE;
    for (std::size_t i = 1; i < 5; ++i) {
      a[i]->setText(a[0]->text());
      if (!plant) {
        QPalette pal = a[i]->palette();
        pal.setColor(QPalette::WindowText, kOutlineColor);
        a[i]->setPalette(pal);
      }
      a[i]->setGeometry(a[0]->geometry().translated(offsets[i]));
    }
  }
}

void frmStart::SetDropShadow(QWidget* window) {
  if (!window) return;
  window = window->window();
  if (!window->windowFlags().testFlag(Qt::NoDropShadowWindowHint)) return;
  // Changing the flags of a shown window hides it; show it again.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::NoDropShadowWindowHint, false);
  if (visible) window->show();
}

void frmStart::Timer1_Timer() {
  if (ProgressBar1->maximum() > ProgressBar1->value()) ProgressBar1->setValue(ProgressBar1->value() + 1);
  if (ProgressBar1->value() >= ProgressBar1->maximum()) {
    Timer1->stop();
    SpeedLoad();
  }
}

void frmStart::SpeedLoad() {
  if (speedLoadDone_) return;
  speedLoadDone_ = true;
  Timer1->stop();
  CheckLibraryVersions();
  const std::function<void()> start = programStart;
  Unload();
  if (start) start();
}

bool frmStart::IsPlantLabel(QObject* o) const {
  return std::find(lblHPE.begin(), lblHPE.end(), o) != lblHPE.end();
}

bool frmStart::IsClickableLabel(QObject* o) const {
  for (const LabelArray* arr : {&lblNameProduct, &lblVer, &lblRemark, &lblPropertyMain, &lblProperty})
    if (std::find(arr->begin(), arr->end(), o) != arr->end()) return true;
  return false;
}

bool frmStart::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (watched == ProgressBar1 && t == QEvent::MouseButtonPress) {
    SpeedLoad();
    return true;
  }
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
    // The plant label swallows its clicks; the other captions end the
    // splash screen on a click.
    if (IsPlantLabel(watched)) return true;
    if (IsClickableLabel(watched)) {
      if (t == QEvent::MouseButtonRelease) SpeedLoad();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmStart::mouseReleaseEvent(QMouseEvent* event) {
  // Form_Click
  if (rect().contains(event->position().toPoint())) SpeedLoad();
}

void frmStart::closeEvent(QCloseEvent* event) {
  if (unloading_) {
    event->accept();
    return;
  }
  // Closed by the user before the progress ran out: the same as a click.
  event->ignore();
  SpeedLoad();
}

void frmStart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.isNull())
    p.drawImage(0, 0, picture_);
  else
    p.fillRect(rect(), QColor(0, 0, 64));
}
