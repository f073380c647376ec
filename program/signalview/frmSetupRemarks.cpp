/*
 * Keeps the look being edited in five sliders and shows it on two sample callouts. The constructor
 * loads the stored settings into the sliders; from then on a slider change runs BuildViewRemarks,
 * which takes the look from Look() and paints both samples into the picture's buffer. Nothing is
 * stored until SaveRemarkSettings writes the values and flushes them, after which the signal view
 * is redrawn if it is loaded. Cancelling leaves what was already applied in place.
 */
#include "signalview/frmSetupRemarks.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "core/PictureBox.h"
#include "core/TextSizes.h"
#include "core/modDialogs.h"
#include "core/modViewHooks.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "signalview/SignalGeometry.h"

namespace {

const QString kTitle = QStringLiteral("Настройка выносок");

}  // namespace

frmSetupRemarks::frmSetupRemarks(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmSetupRemarks"));
  setWindowTitle(QStringLiteral("Настройка вида выносок"));
  setFixedSize(Px(10335), Px(6015));

  pctViewRemarks = new PictureBox(this);
  pctViewRemarks->setObjectName(QStringLiteral("pctViewRemarks"));
  pctViewRemarks->setGeometry(Px(120), Px(120), Px(5295), Px(5295));
  pctViewRemarks->SetBackColor(QColor(192, 192, 192));
  QFont font = pctViewRemarks->font();
  font.setStyleStrategy(QFont::NoAntialias);
  pctViewRemarks->setFont(font);

  MakeLabel(QStringLiteral("Цвет фона выноски значения уровня"), 5520, 120);
  SliderBackColor1 = MakeSlider("SliderBackColor1", 1, 15, 5520, 360);
  MakeLabel(QStringLiteral("Цвет фона выноски значения интервала"), 5520, 1200);
  SliderBackColor2 = MakeSlider("SliderBackColor2", 1, 15, 5520, 1440);
  MakeLabel(QStringLiteral("Цвет линий и шрифта"), 5520, 2280);
  SliderLineColor = MakeSlider("SliderLineColor", 0, 15, 5520, 2520);
  MakeLabel(QStringLiteral("Толщина линий"), 5520, 3360);
  SliderLineWidth = MakeSlider("SliderLineWidth", 1, 5, 5520, 3600);
  MakeLabel(QStringLiteral("Размер шрифта"), 5520, 4440);
  SliderFontSize = MakeSlider("SliderFontSize", 8, 12, 5520, 4680);

  cmdReset = MakeButton("cmdReset", QStringLiteral("Сброс"), 5520);
  cmdApply = MakeButton("cmdApply", QStringLiteral("Применить"), 6720);
  cmdOK = MakeButton("cmdOK", QStringLiteral("ОК"), 7920);
  cmdCancel = MakeButton("cmdCancel", QStringLiteral("Отмена"), 9120);
  cmdOK->setDefault(true);
  // The buttons start at their places in twips and widen where their texts
  // need it; the window widens to the buttons and captions.
  int x = Px(5520), width = Px(10335);
  // In twips, buttons of the standard width stand 1095 + 105 = 1200 apart, at 5520, 6720, 7920 and
  // 9120; the last ends at 10215, and a margin of 120 gives the initial width 10335. A wider
  // button pushes those after it to the right.
  for (QPushButton* b : {cmdReset, cmdApply, cmdOK, cmdCancel}) {
    const int w = ButtonWidthForText(b, Px(1095));
    b->setGeometry(x, Px(5520), w, std::max(Px(375), b->sizeHint().height()));
    x += w + Px(105);
    // right() is the last pixel inside the rectangle, so 1 is added to get the edge.
    width = std::max(width, b->geometry().right() + 1 + Px(120));
  }
  for (const QLabel* l : findChildren<QLabel*>())
    width = std::max(width, l->geometry().right() + 1 + Px(120));
  setFixedSize(width, Px(6015));
  connect(cmdReset, &QPushButton::clicked, this, &frmSetupRemarks::cmdReset_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmSetupRemarks::cmdApply_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmSetupRemarks::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSetupRemarks::cmdCancel_Click);

  // Load: the stored look (a value outside a slider's range at its nearest
  // end), then the preview.
  const RemarkSettings look = ReadRemarkSettings();
  // Set before the connections below, so loading does not redraw the preview once per slider; the
  // single call after them draws it.
  SliderBackColor1->setValue(look.BackColor1);
  SliderBackColor2->setValue(look.BackColor2);
  SliderLineColor->setValue(look.LineColor);
  SliderLineWidth->setValue(look.LineWidth);
  SliderFontSize->setValue(look.FontSize);
  for (QSlider* s : {SliderBackColor1, SliderBackColor2, SliderLineColor, SliderLineWidth, SliderFontSize})
    connect(s, &QSlider::valueChanged, this, [this] { BuildViewRemarks(); });
  BuildViewRemarks();
}

QSlider* frmSetupRemarks::MakeSlider(const char* name, int min, int max, int x, int y) {
  auto* s = new QSlider(Qt::Horizontal, this);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  s->setPageStep(1);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(1);
  s->setGeometry(Px(x), Px(y), Px(4695), Px(675));
  return s;
}

QLabel* frmSetupRemarks::MakeLabel(const QString& text, int x, int y) {
  auto* l = new QLabel(text, this);
  l->move(Px(x), Px(y));
  // The label takes the size of its text here; the constructor later uses that width to size the
  // window.
  l->adjustSize();
  return l;
}

QPushButton* frmSetupRemarks::MakeButton(const char* name, const QString& text, int x) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(Px(x), Px(5520), Px(1095), Px(375));
  return b;
}

RemarkSettings frmSetupRemarks::Look() const {
  // Starting from the stored settings leaves any field without a slider at its stored value.
  RemarkSettings look = ReadRemarkSettings();
  look.BackColor1 = SliderBackColor1->value();
  look.BackColor2 = SliderBackColor2->value();
  look.LineColor = SliderLineColor->value();
  look.LineWidth = SliderLineWidth->value();
  look.FontSize = SliderFontSize->value();
  return look;
}

void frmSetupRemarks::BuildViewRemarks() {
  pctViewRemarks->Cls();
  const RemarkSettings look = Look();
  if (look.LineWidth < 1) return;
  const double W = pctViewRemarks->width(), H = pctViewRemarks->height();
  const double lw = look.LineWidth;
  const QFont font = pctViewRemarks->font();
  QFont sized = font;
  sized.setPointSize(look.FontSize);
  // The boxes are built from the text measured at the chosen size, so they grow with the font.
  const QFontMetrics fm(sized);
  const double th = fm.height();
  auto point = [](double x, double y) { return QPoint(signalgeo::Nearest(x), signalgeo::Nearest(y)); };

  RemarkShape level;
  level.text = QStringLiteral("Выноска уровня");
  double tw = fm.horizontalAdvance(level.text);
  level.line = {point(W / 4, H / 2), point(W / 2, H / 4)};
  // The box surrounds the text, with room for the border and a few pixels more on the right. With
  // W = H = 400, tw = 100, th = 16 and lw = 2 it runs from (150, 99) to (255, 118), the text
  // starts at (152, 100) and the leader ends at (200, 100).
  level.box = RemarkBox((W - tw) / 2, H / 4 - lw / 2, (W + tw) / 2 + lw + 3, H / 4 + th + lw / 2 + 1);
  level.textAt = point((W - tw) / 2 + lw / 2 + 1, H / 4);
  level.fill = look.BackColor1;

  RemarkShape time;
  time.text = QStringLiteral("Выноска интервала");
  tw = fm.horizontalAdvance(time.text);
  time.line = {point(W / 7, H - H / 10), point(W / 7, H - H / 4), point(W - W / 7, H - H / 4),
               point(W - W / 7, H - H / 10)};
  // This box is centred on the bracket's bar at three quarters of the height, hence the th / 2
  // terms: with the same numbers the bar lies at y = 300 and the box runs from 291 to 310.
  time.box = RemarkBox((W - tw) / 2, 3 * H / 4 - lw / 2 - th / 2, (W + tw) / 2 + lw + 3,
                       3 * H / 4 + th / 2 + lw / 2 + 1);
  time.textAt = point((W - tw) / 2 + lw / 2 + 1, 3 * H / 4 - th / 2);
  time.fill = look.BackColor2;

  QPainter p(&pctViewRemarks->Buffer());
  PaintRemarkShape(p, level, look, font);
  PaintRemarkShape(p, time, look, font);
  p.end();
  pctViewRemarks->Refresh();
}

bool frmSetupRemarks::SaveRemarkSettings() {
  SaveSettingLong(kConfig, kRemarkBackColor1, SliderBackColor1->value());
  SaveSettingLong(kConfig, kRemarkBackColor2, SliderBackColor2->value());
  SaveSettingLong(kConfig, kRemarkLineColor, SliderLineColor->value());
  SaveSettingLong(kConfig, kRemarkLineWidth, SliderLineWidth->value());
  SaveSettingLong(kConfig, kRemarkFontSize, SliderFontSize->value());
  QString error;
  // The flush reports whether the values could be written. On failure both redraws are skipped,
  // and the false result makes cmdOK_Click keep the dialog open.
  if (!FlushSettingsChecked(&error)) {
    MsgBox(QStringLiteral("Ошибка настройки выносок: ") + error, vbCritical, kTitle);
    return false;
  }
  BuildViewRemarks();
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalBuildSignal);
  return true;
}

void frmSetupRemarks::cmdReset_Click() {
  // A default-constructed RemarkSettings serves as the factory look; the stored values stay until
  // they are applied.
  const RemarkSettings factory;
  SliderBackColor1->setValue(factory.BackColor1);
  SliderBackColor2->setValue(factory.BackColor2);
  SliderLineColor->setValue(factory.LineColor);
  SliderLineWidth->setValue(factory.LineWidth);
  SliderFontSize->setValue(factory.FontSize);
  // Sliders already at their factory values emit no change, so the preview is drawn explicitly.
  BuildViewRemarks();
}

// The result is not needed: the dialog stays open whether or not the store succeeded.
void frmSetupRemarks::cmdApply_Click() { SaveRemarkSettings(); }

void frmSetupRemarks::cmdOK_Click() {
  if (SaveRemarkSettings()) accept();
}

// The qualified call is required: the class's own reject() calls this method, so an unqualified
// one would recurse without end.
void frmSetupRemarks::cmdCancel_Click() { QDialog::reject(); }

// QDialog calls reject() for Escape and for the title bar's close button, so both take the path of
// the Cancel button.
void frmSetupRemarks::reject() { cmdCancel_Click(); }

void ShowSetupRemarks() {
  ShowModal(frmSetupRemarks::Load());
  frmSetupRemarks::Unload();
}
