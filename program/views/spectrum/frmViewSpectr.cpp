// The spectrum window: load, layout, drawing, copy, drops.
#include "views/spectrum/frmViewSpectr.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>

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
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/SpectrScene.h"

namespace {

// The copy header: object, shown channels, the parameter line once (in the
// active channel's colour) when there is one, the view's name.
std::vector<CopyHeaderLine> SpectrCopyHeader(const QString& extra) {
  std::vector<CopyHeaderLine> lines;
  for (CopyHeaderLine& line : CopyHeaderLines(QStringLiteral("Спектр"), QString()))
    if (!line.text.isEmpty()) lines.push_back(std::move(line));
  // An empty list has no last line to insert before, so the parameter line is dropped with it;
  // this check is what keeps lines.end() - 1 below valid.
  if (!extra.isEmpty() && !lines.empty()) {
    const QColor color = ActiveChannel >= 1 && ActiveChannel <= kChannelCount
                             ? VbColor(ChannelColor(ActiveChannel))
                             : QColor(Qt::black);
    lines.insert(lines.end() - 1, CopyHeaderLine{extra, color});
  }
  return lines;
}

// The height of the header in pixels: each line takes one row plus one for every CR LF inside it,
// so a text with two breaks takes three. CopyPicture puts the plot at this height, so the count
// has to agree with the rows PaintCopyHeader draws in the same font.
std::int32_t HeaderHeight(const std::vector<CopyHeaderLine>& lines, const QFont& font) {
  const QFontMetrics fm(font);
  std::int32_t height = 0;
  for (const CopyHeaderLine& line : lines)
    height += fm.lineSpacing() * static_cast<std::int32_t>(line.text.count(QStringLiteral("\r\n")) + 1);
  return height;
}

}  // namespace

frmViewSpectr::frmViewSpectr(QWidget* /*owner*/) : QWidget(nullptr) {
  ViewSpectrLoaded = true;
  setObjectName(QStringLiteral("frmViewSpectr"));
  setProperty("Tag", QStringLiteral("ViewSpectr"));
  setWindowTitle(QStringLiteral("Спектр"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  // The window is still hidden, so Qt holds the resize event back until it is shown. That matters
  // because FormResize uses the plot and both bars, which do not exist yet at this point.
  resize(sizeHint());

  pctSpectr = new PictureBox(this);
  pctSpectr->setObjectName(QStringLiteral("pctSpectr"));
  pctSpectr->setAcceptDrops(true);
  pctSpectr->AddOverlay([this](QPainter& p) { PaintCrosshair(p); }, PictureBox::OverlayMode::Xor,
                        [this] { return CrosshairArea(); });
  connect(pctSpectr, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
            pctSpectr_MouseDown(b, pos);
          });
  connect(
      pctSpectr, &PictureBox::MouseMove, this,
      [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) { pctSpectr_MouseMove(pos.x(), pos.y()); });
  connect(pctSpectr, &PictureBox::FilesDropped, this,
          [](const QStringList& paths) { OpenDroppedFile(paths); });
  // Has to precede the hooks and the load step: both reach OutInfoToStatusBar or set panel bevels,
  // and FormResize places the bars without checking for null.
  BuildStatusBars();

  RegisterViewHook(ViewHook::SpectrBuildSpectr, this, [this](int) { BuildSpectr(); });
  RegisterViewHook(ViewHook::SpectrOutStatusBarParameter, this, [this](int) { OutStatusBarParameter(); });
  RegisterViewHook(ViewHook::SpectrFormResize, this, [this](int) { FormResize(); });
  RegisterViewHook(ViewHook::SpectrDrawBackground, this,
                   [this](int) { DrawBackgroundGradient(pctSpectr, 1); });
  RegisterViewHook(ViewHook::SpectrCopyPicture, this, [this](int) { CopyPicture(); });
  // Another picture: the cursor's frequency and level read in the old one leave.
  RegisterViewHook(ViewHook::SpectrForgetReadout, this, [this](int) {
    // BuildSpectr takes away only the crosshair's position and leaves its texts standing; here the
    // texts go too, and the bar is rewritten because it would still show them.
    State.CursorX = State.CursorY = -1;
    State.CursorFreqText.clear();
    State.CursorLevelText.clear();
    OutInfoToStatusBar();
  });

  // The load step.
  State.ParameterPanelClicked = 3;
  State.FirstProbeShown = 1;
  for (int i = 3; i <= 16; ++i) {
    // Only a stored 2 raises the panel; a missing setting (default 1) or any other number leaves
    // it sunken.
    const std::int32_t bevel = GetSettingLong(QStringLiteral("Spectr"), PanelSelectKey(i), 1);
    StatusBarParameter->SetPanelBevel(
        QString::number(i), bevel == 2 ? KeyedStatusBar::Bevel::Raised : KeyedStatusBar::Bevel::Sunken);
  }
  // A view that an open lays out before its refresh step leaves the
  // active channel's analyses to that step, which computes and draws them.
  if (!ViewsWaitForTheStep::Now()) AccountActiveChannel();
  OutInfoToStatusBar();

  // The window was made without a parent; when the host does not take it in, it is shown as a
  // window of its own.
  if (!Host().AddView(this)) show();
}

// Closing deletes the window (WA_DeleteOnClose), and the hooks hold lambdas with its pointer, so
// they must go before a later call could reach a destroyed object.
frmViewSpectr::~frmViewSpectr() { UnregisterViewHooksOf(this); }

void frmViewSpectr::BuildStatusBars() {
  StatusBarParameter = new KeyedStatusBar(this);
  StatusBarParameter->setObjectName(QStringLiteral("StatusBarParameter"));
  StatusBarParameter->AddPanel(QStringLiteral("1"));
  StatusBarParameter->SetText(QStringLiteral("1"), QStringLiteral("<"));
  StatusBarParameter->AddPanel(QStringLiteral("2"));
  StatusBarParameter->SetText(QStringLiteral("2"), QStringLiteral(">"));
  // Panels 3 to 16 are the fourteen probe panels, and their keys are the indices used for the
  // PanelSelect settings and for State.PanelProbe; 1 and 2 are the paging arrows.
  for (int i = 3; i <= 16; ++i) {
    StatusBarParameter->AddPanel(QString::number(i),
                                 QStringLiteral("Номер гармоники(Частота гармоники):Амплитуда/Фаза"));
    StatusBarParameter->SetReadOut(QString::number(i));
  }
  // The panels keep to the left; the rest of the bar is empty.
  StatusBarParameter->AddPanel(QStringLiteral("Rest"), QString(), KeyedStatusBar::Size::Spring, 0,
                               KeyedStatusBar::Bevel::None);
  // The key is turned into the panel number. "Rest" is not a number, so toInt gives 0 for a click
  // on the empty part, and the handler has to accept that.
  connect(StatusBarParameter, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key) { StatusBarParameter_PanelClick(key.toInt()); });
  connect(StatusBarParameter, &KeyedStatusBar::PanelDblClick, this,
          [this] { StatusBarParameter_DblClick(); });

  StatusBar1 = new KeyedStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(QStringLiteral("Dimension"), QStringLiteral("Размерность"));
  StatusBar1->AddPanel(QStringLiteral("Scale"),
                       QStringLiteral("Диапазон / Л. кн.- увеличение, п. кн.- уменьшение"));
  StatusBar1->AddPanel(QStringLiteral("Cursor"), QStringLiteral("Курсор"), KeyedStatusBar::Size::Spring);
  StatusBar1->AddPanel(QStringLiteral("Level"), QStringLiteral("Уровень в позиции курсора"));
  StatusBar1->AddPanel(QStringLiteral("TypeDiagram"), QStringLiteral("Тип диаграммы"));
  StatusBar1->AddPanel(QStringLiteral("BlockSizeFFT"), QStringLiteral("Размер блока БПФ"));
  StatusBar1->AddPanel(QStringLiteral("Units"));
  StatusBar1->SetText(QStringLiteral("Units"), QStringLiteral("f, Гц"));
  // The cross-hair's frequency and level keep their texts before the fixed
  // labels.
  StatusBar1->SetReadOut(QStringLiteral("Cursor"));
  StatusBar1->SetReadOut(QStringLiteral("Level"));
  connect(StatusBar1, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key, Qt::MouseButton button) { StatusBar1_PanelClick(key, button); });
  // A bar that takes another row (or gives one back) makes the plot smaller
  // (or larger).
  for (KeyedStatusBar* bar : {StatusBarParameter, StatusBar1})
    bar->RelayOutViewOnRows(this, [this] { FormResize(); });
}

QSize frmViewSpectr::sizeHint() const {
  // The information bar's panels with long texts of their kind.
  static const QString kSamples[] = {
      QStringLiteral("Размерность: мкм "),
      QStringLiteral("Диапазон: 0-10кГц "),
      QStringLiteral("Курсор: привязанный (10 гарм. (16,50 Гц) - 990,00 об/мин ) "),
      QStringLiteral("Уровень: 1 500,00 мкм / 270° "),
      QStringLiteral("G: Гистограмма "),
      QStringLiteral("FFT: 65536 "),
      QStringLiteral("f, Гц"),
  };
  const QFontMetrics fm(font());
  // Each panel adds its frame, margins and indent (about two "x"), and the
  // gaps between panels.
  const int chrome = 2 * fm.horizontalAdvance(QLatin1Char('x')) + 6;
  // Sums the sample texts, each with its chrome: where an "x" is 7 pixels wide, the chrome is 2 *
  // 7 + 6 = 20, so the seven panels add 140 pixels to their texts. The result never falls below
  // 640.
  int width = 0;
  for (const QString& text : kSamples) width += fm.horizontalAdvance(text) + chrome;
  return QSize(std::max(640, width), 420);
}

void frmViewSpectr::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// Shares the window's height between the bars and the plot, then redraws. With a height of 420 and
// bars of 22 pixels each, the plot starts at 23 and gets 420 - 23 - 22 = 375 rows, ending where
// the lower bar begins.
void frmViewSpectr::FormResize() {
  const bool parameterBar = Checked(mnuSpectrStatusBarParameter);
  const bool infoBar = Checked(mnuSpectrStatusBar);
  StatusBarParameter->setVisible(parameterBar);
  StatusBar1->setVisible(infoBar);
  const int w = width();
  int h = height();
  int top = 0;
  if (parameterBar) {
    const int barHeight = StatusBarParameter->PlaceInView(KeyedStatusBar::Edge::Top, w);
    h -= barHeight + 1;  // one pixel between the bar and the plot
    top = barHeight + 1;
  }
  h -= StatusBar1->PlaceInView(KeyedStatusBar::Edge::Bottom, w, infoBar);
  // When the bars leave no room, the plot keeps its former height instead of taking a zero or
  // negative one. The state below is therefore read back from the widget, not from w and h.
  pctSpectr->setGeometry(0, top, w, h > 0 ? h : pctSpectr->height());
  State.PlotWidth = pctSpectr->width();
  State.PlotHeight = pctSpectr->height();
  // Comes before BuildSpectr, which looks at the plot's background image to decide whether the
  // kept backdrop still fits.
  DrawBackgroundGradient(pctSpectr, 1);
  // An open's refresh step on its way draws the new record's spectrum.
  if (!ViewsWaitForTheStep::Now()) BuildSpectr();
}

// Rebuilds the scene from the globals, hands its measures to State for the crosshair, then paints
// it into the plot's buffer. The read-out texts are left alone; only the position is reset.
void frmViewSpectr::BuildSpectr() {
  // The crosshair leaves with the old picture.
  State.CursorX = State.CursorY = -1;
  // Scene and backdrop live on between passes: the scene reuses its storage and label texts, the
  // backdrop its picture. Making them anew each time would give the same image at a higher cost.
  if (!scene_) scene_ = std::make_unique<SpectrScene>();
  if (!backdrop_) backdrop_ = std::make_unique<SpectrBackdrop>();
  SpectrScene& scene = *scene_;
  BuildSpectrScene(scene, State.PlotWidth, State.PlotHeight);
  State.UnitsPerPixel = scene.drawn ? scene.unitsPerPixel : 0.0;
  State.PixelsPerLine1 = scene.pixelsPerLine[1];
  State.PixelsPerLine2 = scene.pixelsPerLine[2];
  State.PixelsPerLine3 = scene.pixelsPerLine[3];
  State.PixelsPerLine4 = scene.pixelsPerLine[4];
  // Holds a row per column only after the compressed drawing, used when PixelsPerLine1 is below 1;
  // after the per-line drawing it is empty, so a reader must check before indexing.
  State.ColumnY = scene.columnY;
  QImage& picture = pctSpectr->Buffer();
  if (scene.drawn && !picture.isNull()) {
    const SpectrBackground background{pctSpectr->Background().cacheKey(), pctSpectr->BackColor().rgba()};
    // Cls is passed on, not called here: Paint runs it only when the backdrop has to be drawn
    // afresh. Clearing beforehand would wipe the pixels it means to keep.
    backdrop_->Paint(picture, scene, pctSpectr->font(), background, [this] { pctSpectr->Cls(); });
  } else {
    pctSpectr->Cls();
  }
  pctSpectr->Refresh();
  // Follows the scene building, which sets the unit name and divider for the new scale that the
  // bar's texts read.
  OutInfoToStatusBar();
}

// Puts the header and a separately drawn plot on the copy window's canvas. The scene is a local
// one, so the window's own scene, backdrop and crosshair measures stay as they were.
void frmViewSpectr::CopyPicture() {
  const QString extra = Checked(mnuSpectrStatusBarParameter) ? State.ParameterLineText : QString();
  frmCopy* copy = frmCopy::Load();
  const std::vector<CopyHeaderLine> header = SpectrCopyHeader(extra);
  const QFont font = copy->pctCopy->font();
  const std::int32_t h = HeaderHeight(header, font);
  const int W = State.PlotWidth, H = State.PlotHeight;
  // As wide as the plot, or as the header's widest line.
  copy->SetCanvasSize(std::max({W, 1, CopyHeaderWidth(font, header)}), h + std::max(H, 1));

  // The plot for paper: its plain background, black grid and frame.
  QImage plot(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
  plot.fill(pctSpectr->BackColor());
  // A global flag, up only while the scene is built; an early return added between these lines
  // would leave it set for later drawings.
  CopyPictureActive = true;
  const SpectrScene scene = BuildSpectrScene(W, H, SpectrSceneOptions{true});
  CopyPictureActive = false;
  {
    // The inner block ends this painter before the plot is read as an image below. The window's
    // font keeps the labels the same size as on screen, while the header uses the copy canvas's
    // font.
    QPainter p(&plot);
    p.setFont(pctSpectr->font());
    PaintSpectr(p, scene);
  }
  QPainter canvas(&copy->pctCopy->Buffer());
  PaintCopyHeader(canvas, font, header);
  canvas.drawImage(0, h, plot);
  // Painting on the buffer has to be finished before Refresh shows it.
  canvas.end();
  copy->pctCopy->Refresh();
}

QString frmViewSpectr::PanelSelectKey(int panel) {
  // Pads the number to two digits: panel 3 gives "PanelSelect03", panel 16 "PanelSelect16". The
  // load step reads stored settings by these names, so another format would lose them.
  return QStringLiteral("PanelSelect%1").arg(panel, 2, 10, QLatin1Char('0'));
}

QPixmap frmViewSpectr::WarningMark() {
  QImage image(12, 13, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the area around the disc must be cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 0, 0));
  p.drawEllipse(0, 0, 12, 12);
  p.setBrush(Qt::white);
  // Without a pen a rectangle fills exactly its width and height: columns 5 and 6, the middle of
  // the 12-pixel disc, rows 2 to 6; the dot takes rows 9 and 10.
  p.drawRect(5, 2, 2, 5);  // the stroke
  p.drawRect(5, 9, 2, 2);  // the dot
  p.end();
  return QPixmap::fromImage(image);
}

void frmViewSpectr::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without URLs is left unaccepted, so Qt sends no drop for it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Serves drops that land beside the plot, such as on a bar; the plot accepts its own and reports
// them through FilesDropped.
void frmViewSpectr::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  OpenDroppedFile(event->mimeData());
}
