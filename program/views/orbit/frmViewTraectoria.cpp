// The orbit window: load, layout, drawing, copy, drops, unload.
#include "views/orbit/frmViewTraectoria.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <limits>

#include "common/rounding.h"
#include "core/BackgroundGradient.h"
#include "core/CopyHeader.h"
#include "core/DroppedFiles.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "core/ShownComputations.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "views/orbit/TraectoriaPainter.h"

namespace {

// Sets up the orbit window, lays it out and draws the orbit on screen or onto the copy canvas.
// State goes into BuildTraectoriaScene, and ApplyScene writes what the resulting scene found back
// into State before the painter fills the picture's buffer. Bars, slider and hooks change State or
// ask for a redraw, and both ways end in BuildTraectoria. The load step sets the range bars while
// their handlers still return at once, and FormResize mutes the origin bars in the same way, so
// one layout gives one drawing.
constexpr int kReplayTickMs = 16;

QScrollBar* MakeBar(QWidget* parent, Qt::Orientation orientation, const char* name,
                    const QString& tip = QString()) {
  auto* bar = new QScrollBar(orientation, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setToolTip(tip);
  bar->setSingleStep(1);
  return bar;
}

}  // namespace

// The owner is not used: the widget starts without a parent, and AddView at the end either takes
// it in or leaves it to be shown as a window of its own.
frmViewTraectoria::frmViewTraectoria(QWidget* /*owner*/) : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmViewTraectoria"));
  setProperty("Tag", QStringLiteral("ViewTraectoria"));
  setWindowTitle(QStringLiteral("Траектория движения вала"));
  // Closing deletes the object, which is what makes the destructor save the scale.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);

  pctTraectoria = new PictureBox(this);
  pctTraectoria->setObjectName(QStringLiteral("pctTraectoria"));
  pctTraectoria->setAcceptDrops(true);
  // The crosshair is an overlay, so moving it needs a Refresh but no new drawing of the orbit.
  pctTraectoria->AddOverlay([this](QPainter& p) { PaintCrosshair(p); }, PictureBox::OverlayMode::Xor,
                            [this] { return CrosshairArea(); });
  connect(pctTraectoria, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
            pctTraectoria_MouseDown(b, pos);
          });
  connect(pctTraectoria, &PictureBox::MouseMove, this,
          [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint pos) {
            pctTraectoria_MouseMove(buttons, pos.x(), pos.y());
          });
  connect(pctTraectoria, &PictureBox::MouseUp, this, [this] { pctTraectoria_MouseUp(); });
  connect(pctTraectoria, &PictureBox::DoubleClick, this, [this](Qt::MouseButton b) {
    if (b == Qt::LeftButton) pctTraectoria_DblClick();
  });
  connect(pctTraectoria, &PictureBox::FilesDropped, this,
          [](const QStringList& paths) { OpenDroppedFile(paths); });

  FlatScrollBarH = MakeBar(this, Qt::Horizontal, "FlatScrollBarH", QStringLiteral("Сдвиг по X"));
  FlatScrollBarV = MakeBar(this, Qt::Vertical, "FlatScrollBarV", QStringLiteral("Сдвиг по Y"));
  HScrollL = MakeBar(this, Qt::Horizontal, "HScrollL");
  HScrollR = MakeBar(this, Qt::Horizontal, "HScrollR");
  // The bars are connected before they have their real ranges, so the setRange and setValue calls
  // of the load step already reach these handlers; ViewTraectoriaLoaded and ScrollEventsOn keep
  // them from drawing too early.
  connect(FlatScrollBarH, &QScrollBar::valueChanged, this, [this] { FlatScrollBarH_Change(); });
  connect(FlatScrollBarV, &QScrollBar::valueChanged, this, [this] { FlatScrollBarV_Change(); });
  connect(HScrollL, &QScrollBar::valueChanged, this, [this] { HScrollL_Change(); });
  connect(HScrollR, &QScrollBar::valueChanged, this, [this] { HScrollR_Change(); });

  SliderV = new QSlider(Qt::Vertical, this);
  SliderV->setObjectName(QStringLiteral("SliderV"));
  SliderV->setInvertedAppearance(true);  // "Авто" at the top
  // This moves the value from Qt's initial 0 to -1 before the signal is connected, so
  // SliderV_Click does not run here.
  SliderV->setRange(-1, -1);
  connect(SliderV, &QSlider::valueChanged, this, [this] { SliderV_Click(); });

  StatusBar1 = new KeyedStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(QStringLiteral("Dimension"));
  StatusBar1->AddPanel(QStringLiteral("Window"), QString(), KeyedStatusBar::Size::Spring);
  StatusBar1->AddPanel(QStringLiteral("Cursor"));
  StatusBar1->AddPanel(QStringLiteral("BeginPoint"));
  // The cross-hair's position keeps its text before the other panels.
  StatusBar1->SetReadOut(QStringLiteral("Cursor"));
  connect(StatusBar1, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key) { StatusBar1_PanelClick(key); });
  // A read-out that takes another row makes the picture smaller.
  StatusBar1->RelayOutViewOnRows(this, [this] { Form_Resize(); });

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  TimerReplay = new QTimer(this);
  TimerReplay->setObjectName(QStringLiteral("TimerReplay"));
  TimerReplay->setInterval(kReplayTickMs);
  connect(TimerReplay, &QTimer::timeout, this, [this] { TimerReplay_Timer(); });

  // The hooks capture this and ignore their number. TraectoriaBuildTraectoria redraws with the
  // origin where it is, while TraectoriaFormResize also puts it back in the middle.
  RegisterViewHook(ViewHook::TraectoriaBuildTraectoria, this, [this](int) { BuildTraectoria(); });
  RegisterViewHook(ViewHook::TraectoriaFormResize, this, [this](int) { FormResize(); });
  RegisterViewHook(ViewHook::TraectoriaSetTypeMouseCursor, this, [this](int) { SetTypeMouseCursor(); });
  RegisterViewHook(ViewHook::TraectoriaDrawBackground, this,
                   [this](int) { DrawBackgroundGradient(pctTraectoria, 2); });
  RegisterViewHook(ViewHook::TraectoriaCopyPicture, this, [this](int) { CopyPicture(); });

  // The load step.
  State.SliderBusy = false;
  SliderV->setRange(-1, ScaleStepsN);
  // The value is already -1, so no change is signalled and the text and tool tip have to be set by
  // hand below.
  SliderV->setValue(-1);
  SliderText = QStringLiteral("Авто");
  SliderV->setToolTip(SliderText);
  SetTypeMouseCursor();
  State.CursorX = State.CursorY = -1;
  // A view that an open lays out before its refresh step leaves the pair's
  // spectra and the maxima to that step, which computes them and draws.
  if (!ViewsWaitForTheStep::Now()) {
    AccountShownSpectrOrbitPair();
    AccountChannelMaxima();
  }
  // The orbit window starts as the range of the common view and parts from it once a range bar is
  // moved.
  State.WindowBegin = ViewBegin;
  State.WindowEnd = ViewEnd;
  // The range bars count in steps of m samples. With m = 1 and a last sample of 1000 they run from
  // 1 to 999, while State.WindowEnd stays 1000 until HScrollR is moved.
  const std::int32_t m = Multiplier();
  for (QScrollBar* bar : {HScrollL, HScrollR})
    bar->setRange(m, kelvora::CLng(State.WindowEnd / static_cast<double>(m) - 1.0));
  HScrollL->setValue(m);
  HScrollR->setValue(HScrollR->maximum());
  // Set only after the range bars have their values: from here on their handlers change the sample
  // window and draw.
  ViewTraectoriaLoaded = true;
  resize(sizeHint());  // 8100 twips wide
  State.ScaleXY = GetSettingLong(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), -1);

  if (!Host().AddView(this)) show();
}

// ScaleXY holds what the slider or the last drawing left there, and that is what the next window
// starts from. The hooks point to this object, so they must be gone before it is.
frmViewTraectoria::~frmViewTraectoria() {
  SaveSettingLong(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), State.ScaleXY);
  UnregisterViewHooksOf(this);
}

// Samples per step of a range bar. A zero or negative setting counts as 1, because callers divide
// by the result.
std::int32_t frmViewTraectoria::Multiplier() const { return ScrollMultiplier > 0 ? ScrollMultiplier : 1; }

// The first channel stops at 31 so that the second is at most 32: active channel 31 gives 31 and
// 32, active channel 32 gives 1 and 2.
void frmViewTraectoria::SetChannelsForBuild() {
  State.PairFirst = ActiveChannel >= 1 && ActiveChannel <= 31 ? ActiveChannel : 1;
  State.PairSecond = State.PairFirst + 1;
}

void frmViewTraectoria::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

// A minimized window, or one in a minimized frame, keeps its last layout, so State's plot size and
// origin do not follow the tiny size. The hook calls FormResize directly and skips this test.
void frmViewTraectoria::Form_Resize() {
  const QWidget* frame = parentWidget();
  if (isMinimized() || (frame && frame->isMinimized())) return;
  FormResize();
}

void frmViewTraectoria::FormResize() {
  // The setRange and setValue calls below would each run an origin bar's handler and draw a
  // half-finished layout. With the events off, the single BuildTraectoria at the end draws once.
  State.ScrollEventsOn = false;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int sliderWidth = SliderV->sizeHint().width();
  const bool statusBar = Checked(mnuTraectoriaStatusBar);
  StatusBar1->setVisible(statusBar);
  const int statusHeight = StatusBar1->PlaceInView(KeyedStatusBar::Edge::Bottom, width(), statusBar);
  // For a width of 540, a bar of 16 and a slider of 24, W is 500 and the origin's column is 250.
  // The lower limit of 0 holds when the window is smaller than its controls.
  const std::int32_t W = std::max(width() - bar - sliderWidth, 0);
  const std::int32_t H = std::max(height() - bar - bar - statusHeight, 0);
  State.PlotWidth = W;
  State.PlotHeight = H;
  pctTraectoria->setGeometry(0, 0, W, H);
  State.OriginX = kelvora::CLng(W / 2.0);
  State.OriginY = kelvora::CLng(H / 2.0);
  FlatScrollBarH->setGeometry(0, H, W, bar);
  // This also takes back the wider range that DragBar may have given the bar while the origin was
  // dragged off the plot.
  FlatScrollBarH->setRange(0, W);
  FlatScrollBarH->setValue(State.OriginX);
  HScrollL->setGeometry(0, H + bar, State.OriginX, bar);
  HScrollR->setGeometry(State.OriginX, H + bar, State.OriginX, bar);
  // The progress of the replay takes the row of the range bars, which it hides.
  ProgressBar1->setGeometry(0, H + bar, W, bar);
  FlatScrollBarV->setGeometry(W, 0, bar, H);
  FlatScrollBarV->setRange(0, H);
  FlatScrollBarV->setValue(State.OriginY);
  SliderV->setGeometry(W + bar, 0, sliderWidth, H);
  DrawBackgroundGradient(pctTraectoria, 2);
  BuildTraectoria();
  State.ScrollEventsOn = true;
}

void frmViewTraectoria::EnableControls(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{FlatScrollBarH, FlatScrollBarV, SliderV, HScrollL, HScrollR})
    w->setEnabled(enabled);
}

// Copies back what the drawing settled, so that the status bar, the crosshair read-out and the
// replay use the same window, pair and scale as the picture. The origin is not copied, as it is
// only an input of the scene.
void frmViewTraectoria::ApplyScene() {
  const TraectoriaScene& s = scene_;
  State.WindowBegin = s.windowBegin;
  State.WindowEnd = s.windowEnd;
  State.PairFirst = s.pairFirst;
  State.PairSecond = s.pairSecond;
  State.XChannel = s.axesOf.xChannel;
  State.YChannel = s.axesOf.yChannel;
  State.ScaleXY = s.scaleXY;
  State.MicronsPerPixel = s.micronsPerPixel;
  State.CentreX = s.centreX;
  State.CentreY = s.centreY;
  setWindowTitle(s.caption);
  // Disabling stops the user's hand on the bars but not setValue, so FormResize can still place
  // them.
  EnableControls(s.pairOk);
}

void frmViewTraectoria::BuildTraectoria() {
  // The scene is replaced even when it turns out not to be drawn; in that case State, the title
  // and the picture keep their earlier contents.
  scene_ = BuildTraectoriaScene(State, SliderV->value(), pctTraectoria->font());
  if (!scene_.drawn) return;
  ApplyScene();
  pctTraectoria->Cls();
  {
    QPainter p(&pctTraectoria->Buffer());
    p.setFont(pctTraectoria->font());
    // During the replay the trace ends at replaySample_, so a redraw in between does not show the
    // whole orbit early. Otherwise the largest integer sets no limit.
    PaintTraectoria(p, scene_, State.ProgressMode ? replaySample_ : std::numeric_limits<std::int32_t>::max());
  }
  // Must follow ApplyScene, because the status texts are read from State.
  if (scene_.reachedEnd) OutInfoToStatusBar();
  pctTraectoria->Refresh();
}

// A channel number out of range, or a type the name table does not hold, leaves its fields blank
// but keeps the line, so the number of lines does not change.
QString frmViewTraectoria::CopyHeaderText() {
  const QString crlf = QStringLiteral("\r\n");
  auto channel = [&](std::int32_t n) {
    const std::int32_t type = n >= 1 && n <= kChannelCount ? ChannelType(n) : -1;
    const QString name = ChannelTypeNames.InBounds(type) ? ChannelTypeNames(type) : QString();
    const bool valid = n >= 1 && n <= kChannelCount;
    return QStringLiteral("Тип измерения: ") + name + QStringLiteral("\tМесто: ") +
           (valid ? ChannelPlace(n) : QString()) + QStringLiteral("\tНаправление: ") +
           (valid ? ChannelDirect(n) : QString()) + crlf;
  };
  return QStringLiteral("Станция: ") + Station + QStringLiteral("     Гидроагрегат №") +
         QString::number(Agregat) + crlf + QStringLiteral("Режим: ") + Mode + crlf +
         QStringLiteral("Частота вращения: ") + RotationText + crlf + QStringLiteral("Дата и время: ") +
         GeneralDateText(RecordDateTime) + crlf + crlf + channel(State.PairFirst) +
         channel(State.PairSecond) + crlf + QStringLiteral("Траектория") + crlf;
}

// Draws the plot into an image of its own first, since the canvas can be sized only once the
// header has been measured. The pair is taken anew from the active channel and stays in State.
void frmViewTraectoria::CopyPicture() {
  SetChannelsForBuild();
  const QString header = CopyHeaderText();
  QStringList lines = header.split(QStringLiteral("\r\n"));
  // The header ends with a line break, so split returns an empty tenth entry; the blank lines
  // inside the header stay.
  if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();

  // A QImage with a side of 0 is null and cannot be painted on, hence at least one pixel each way.
  const int W = std::max(State.PlotWidth, 1), H = std::max(State.PlotHeight, 1);
  QImage plot(W, H, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  plot.fill(pctTraectoria->BackColor());
  // Kept local and not passed to ApplyScene, so scene_ still matches the picture on screen, which
  // a running replay goes on drawing from.
  const TraectoriaScene copyScene =
      BuildTraectoriaScene(State, SliderV->value(), pctTraectoria->font(), TraectoriaSceneOptions{true});
  {
    QPainter p(&plot);
    p.setFont(pctTraectoria->font());
    PaintTraectoria(p, copyScene);
  }
  const std::int32_t h =
      QFontMetrics(pctTraectoria->font()).lineSpacing() * static_cast<std::int32_t>(lines.size());
  frmCopy* copy = frmCopy::Load();
  const QFont font = copy->pctCopy->font();
  // As wide as the plot, or as the header's widest line (the sensor
  // directions end the channel lines).
  const int width = std::max(W, CopyHeaderWidth(font, {CopyHeaderLine{header, Qt::black}}));
  // The canvas gets its size before a painter opens on its buffer. H is the plot's height and h
  // the header's: 400 and 135 give 535, with the plot starting at row 135.
  copy->SetCanvasSize(width, H + h);
  QPainter canvas(&copy->pctCopy->Buffer());
  canvas.drawImage(0, h, plot);
  const QFontMetrics fm(font);
  canvas.setFont(font);
  canvas.setPen(Qt::black);
  // Each line gets its own rectangle, and the tabs between the channel fields need TextExpandTabs
  // to become gaps.
  for (int i = 0; i < lines.size(); ++i)
    canvas.drawText(QRect(0, i * fm.lineSpacing(), width, fm.lineSpacing()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine, lines[i]);
  // The painter has to let go of the buffer before the picture is refreshed.
  canvas.end();
  copy->pctCopy->Refresh();
}

// Qt delivers a drop only after the enter event was accepted, so dropEvent sees only data with
// URLs.
void frmViewTraectoria::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmViewTraectoria::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  OpenDroppedFile(event->mimeData());
}
