// The cascade window: load, layout, drawing, copy, mouse, buttons, drops.
#include "views/cascade/frmViewSpectrum.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolBar>

#include "common/channeltype.h"
#include "common/rounding.h"
#include "core/BackgroundGradient.h"
#include "core/CopyHeader.h"
#include "core/DroppedFiles.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "mainwindow/frmMain.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "views/cascade/CascadePainter.h"

namespace {

// SaveCordinates writes Xc and Yc to this section and FormResize reads them back from it, so both
// must keep using the same name.
const QString kSection = QStringLiteral("Traectoria");
// The view background's style: bands mirrored about the middle.
constexpr std::int32_t kBackgroundStyle = 0;
// A picture dimension of 3000 twips or less is not taken.
constexpr int kSmallestTwips = 3000;
// In pixels, tested on both sides of the picture before a build on screen and before the plot of a
// copy.
constexpr std::int32_t kSmallestPicture = 50;

// Both signs share the box and the horizontal bar; the plus only adds the upright one.
QIcon SignIcon(bool plus) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(230, 235, 245));
  p.drawRect(1, 1, 13, 13);
  p.fillRect(QRect(4, 7, 8, 2), QColor(40, 80, 170));
  if (plus) p.fillRect(QRect(7, 4, 2, 8), QColor(40, 80, 170));
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// No layout manager is used: the children get their places in FormResize. Until that has run the
// picture size in State is 0, so a build requested earlier returns at its size check.
frmViewSpectrum::frmViewSpectrum(QWidget* /*owner*/)
    : QWidget(nullptr), backdrop_(std::make_unique<CascadeBackdrop>()) {
  setObjectName(QStringLiteral("frmViewSpectrum"));
  setProperty("Tag", QStringLiteral("ViewSpectrum"));
  // Closing destroys the object, and the destructor then takes the view hooks away.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  Toolbar->setIconSize(QSize(16, 16));
  Plus = Toolbar->addAction(PlusIcon(), QString());
  Plus->setObjectName(QStringLiteral("Plus"));
  Plus->setToolTip(QStringLiteral("Увеличение количества спектров"));
  Minus = Toolbar->addAction(MinusIcon(), QString());
  Minus->setObjectName(QStringLiteral("Minus"));
  Minus->setToolTip(QStringLiteral("Уменьшение количества  спектров"));
  connect(Plus, &QAction::triggered, this, [this] { Toolbar_ButtonClick(QStringLiteral("Plus")); });
  connect(Minus, &QAction::triggered, this, [this] { Toolbar_ButtonClick(QStringLiteral("Minus")); });

  pctSpectrum = new PictureBox(this);
  pctSpectrum->setObjectName(QStringLiteral("pctSpectrum"));
  pctSpectrum->setAcceptDrops(true);
  connect(pctSpectrum, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
            pctSpectrum_MouseDown(b, pos);
          });
  connect(pctSpectrum, &PictureBox::MouseMove, this,
          [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint pos) {
            pctSpectrum_MouseMove(buttons, pos);
          });
  connect(pctSpectrum, &PictureBox::FilesDropped, this,
          [](const QStringList& paths) { OpenDroppedFile(paths); });

  StatusBar1 = new KeyedStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(QStringLiteral("Dimension"), QStringLiteral("Размерность"));
  StatusBar1->AddPanel(QStringLiteral("TypeDiagram"), QStringLiteral("Тип диаграммы"));
  StatusBar1->AddPanel(QStringLiteral("Units"), QString(), KeyedStatusBar::Size::Spring);
  StatusBar1->SetText(QStringLiteral("Units"), QStringLiteral("f, Гц"));
  connect(StatusBar1, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key) { StatusBar1_PanelClick(key); });
  StatusBar1->RelayOutViewOnRows(this, [this] { FormResize(); });

  // These callbacks capture this, so they may stay registered only as long as the window lives.
  RegisterViewHook(ViewHook::SpectrumBuildCascadeSpectrum, this, [this](int) { BuildCascadeSpectrum(); });
  RegisterViewHook(ViewHook::SpectrumFormResize, this, [this](int) { FormResize(); });
  RegisterViewHook(ViewHook::SpectrumDrawBackground, this,
                   [this](int) { DrawBackgroundGradient(pctSpectrum, kBackgroundStyle); });
  RegisterViewHook(ViewHook::SpectrumCopyPicture, this, [this](int) { CopyPicture(); });

  // The load step.
  State.SpectrumCount = 4;
  ShowCountButtons();
  FindSpectrDataMax();
  OutCaption();

  resize(sizeHint());
  // The window shows itself only when the host's AddView returns false.
  if (!Host().AddView(this)) show();
}

frmViewSpectrum::~frmViewSpectrum() { UnregisterViewHooksOf(this); }

QIcon frmViewSpectrum::PlusIcon() { return SignIcon(true); }
QIcon frmViewSpectrum::MinusIcon() { return SignIcon(false); }

// The count shown is that of the last build, so BuildCascadeSpectrum calls this after setting
// SpectraDrawn. A block length of 0 makes RecordedBlocks 0 as well; the test for it keeps an empty
// record from being announced as partly measured. Passing 0 as the laid-out count selects the
// short caption.
void frmViewSpectrum::OutCaption() {
  // A block that reaches behind the recorded frames is left out, and the
  // caption says so.
  const bool partly = State.BlockLength > 0 && RecordedBlocks() < State.SpectrumCount;
  setWindowTitle(cascade::CaptionText(State.SpectraDrawn, partly ? State.SpectrumCount : 0));
}

void frmViewSpectrum::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// Stacks toolbar, picture and status bar, then places the origin anew and rebuilds. The origin
// comes from the stored ratios and not from its old pixels, so it keeps its relative place at any
// size: a width of 700 with Xc = 1.4 gives OriginX = 500.
void frmViewSpectrum::FormResize() {
  const bool statusBar = Checked(mnuSpectrumStatusBar);
  StatusBar1->setVisible(statusBar);
  const int toolbarHeight = Toolbar->sizeHint().height();
  const int statusHeight = StatusBar1->PlaceInView(KeyedStatusBar::Edge::Bottom, width(), statusBar);
  Toolbar->setGeometry(0, 0, width(), toolbarHeight);
  // A side of 3000 twips or less keeps the picture's former size there.
  int w = pctSpectrum->width(), h = pctSpectrum->height();
  if (PixelsToTwipsLng(width()) > kSmallestTwips) w = width();
  const int inner = height() - toolbarHeight - statusHeight;
  if (PixelsToTwipsLng(inner) > kSmallestTwips) h = inner;
  pctSpectrum->setGeometry(0, toolbarHeight, w, h);
  // Read back from the widget after it is placed, and before PlaceOrigin, which divides these
  // sizes by the ratios.
  State.PictureWidth = pctSpectrum->width();
  State.PictureHeight = pctSpectrum->height();
  DrawBackgroundGradient(pctSpectrum, kBackgroundStyle);
  cascade::PlaceOrigin(State,
                       cascade::OriginRatio(GetSetting(kSection, QStringLiteral("Xc")), cascade::kDefaultXc),
                       cascade::OriginRatio(GetSetting(kSection, QStringLiteral("Yc")), cascade::kDefaultYc));
  BuildCascadeSpectrum();
}

// Renews the block length and the maximum that sets the common amplitude scale. BlockLength must
// be assigned first because RecordedBlocks reads it: 10000 frames in 4 blocks give 2500. If no
// spectra can be computed the maximum stays 0.
void frmViewSpectrum::FindSpectrDataMax() {
  State.BlockLength = cascade::BlockLengthOf(ValidFrameCount(), State.SpectrumCount);
  State.CascadeMax = 0;
  if (ComputeCascadeSpectra(spectra_, ActiveChannel, State.BlockLength, RecordedBlocks()))
    State.CascadeMax = spectra_.maximum;
}

// Computes the spectra afresh for each build or copy, but leaves CascadeMax alone while the block
// length is unchanged, so the amplitude scale is then the one last counted.
void frmViewSpectrum::PrepareSpectra() {
  // Emptied before the early return, so CascadePictureOf finds no spectra and gives the frame
  // alone instead of the former curves.
  spectra_.blocks = 0;
  const std::int32_t ch = ActiveChannel;
  if (ch < 1 || ch > kChannelCount || ChannelType(ch) == kelvora::kTypePhaseMarker || Imposition) return;
  // A record of another length since the last count: the block length and
  // the common maximum are renewed from the spectra of this build.
  const std::int32_t length = cascade::BlockLengthOf(ValidFrameCount(), State.SpectrumCount);
  const bool renew = length != State.BlockLength;
  if (renew) {
    State.BlockLength = length;
    State.CascadeMax = 0;
  }
  if (ComputeCascadeSpectra(spectra_, ch, State.BlockLength, RecordedBlocks()) && renew)
    State.CascadeMax = spectra_.maximum;
}

// Counts the leading blocks whose transform ends within the recorded frames. With 9000 recorded
// frames, block length 2500, 2048 points and 4 blocks it is (9000 − 2048) / 2500 + 1 = 3 in whole
// numbers; the fourth would need frames 7501 to 9548.
std::int32_t frmViewSpectrum::RecordedBlocks() const {
  return cascade::RecordedBlocksOf(RecordedWindowNow().frames, State.BlockLength,
                                   cascade::BlockPoints(State.BlockLength, BlockSizeFFT),
                                   State.SpectrumCount);
}

// Paints the whole picture with any painter, past the kept backdrop, and leaves SpectraDrawn and
// the caption as they are. CopyPicture uses it with its own frame colour. The result is false when
// only the frame was drawn.
bool frmViewSpectrum::Draw(QPainter& painter, std::int32_t gridColor) {
  PrepareSpectra();
  const CascadePicture picture = CascadePictureOf(State, spectra_, gridColor);
  PaintCascade(painter, picture);
  return picture.full;
}

void frmViewSpectrum::BuildCascadeSpectrum() {
  if (State.PictureWidth < kSmallestPicture || State.PictureHeight < kSmallestPicture) return;
  PrepareSpectra();
  // The picture holds a pointer to spectra_, so the spectra must not be computed again before
  // PaintCascadeSpectra below has run.
  const CascadePicture picture = CascadePictureOf(State, spectra_, ColorGrid);
  State.SpectraDrawn = picture.SpectraDrawn();
  OutCaption();
  // The background and the frame work come from the kept image when they
  // are what it shows; the spectra are drawn over them on every build.
  QImage& buffer = pctSpectrum->Buffer();
  // Cls is handed over as a callback because it is needed only when the kept image does not fit;
  // on a match the buffer is overwritten by one copy.
  backdrop_->Lay(buffer, picture, pctSpectrum->font(), pctSpectrum->Background().cacheKey(),
                 pctSpectrum->BackColor().rgba(), [this] { pctSpectrum->Cls(); });
  if (!buffer.isNull()) {
    QPainter p(&buffer);
    PaintCascadeSpectra(p, picture);
  }
  pctSpectrum->Refresh();
  // Comes after CascadePictureOf, which sets the unit name shown there while choosing the full
  // scale. For the frame alone the panels keep their former text.
  if (picture.full) OutInfoToStatusBar();
}

// Puts a printed header and a freshly drawn plot, one below the other, on the copy window's
// canvas. The plot is drawn into an image of its own because the painter code counts from the
// picture's top left corner; it is then moved down by the header's height.
void frmViewSpectrum::CopyPicture() {
  frmCopy* copy = frmCopy::Load();
  PictureBox* canvas = copy->pctCopy;
  std::int32_t header = 0;
  PrintCopyHeader(canvas, pctSpectrum, QStringLiteral("Каскад спектров"), QString(), header);
  // At least 1 each, so the plot image can be created even before the window has been laid out.
  const int W = std::max(State.PictureWidth, 1), H = std::max(State.PictureHeight, 1);
  // Sizing the canvas clears it: the header (the canvas is as wide as its
  // widest line) is kept aside and put back.
  const int canvasWidth = std::max(W, canvas->width());
  // A deep copy, which therefore outlives the canvas buffer it was taken from.
  const QImage printed = canvas->Buffer().copy(0, 0, canvasWidth, header);
  copy->SetCanvasSize(canvasWidth, header + H);
  // The picture for paper: the plain background and a black frame.
  QImage plot(W, H, QImage::Format_RGB32);
  plot.fill(pctSpectrum->BackColor());
  if (State.PictureWidth >= kSmallestPicture && State.PictureHeight >= kSmallestPicture) {
    QPainter p(&plot);
    // A painter on an image does not take the picture box's font by itself, and the labels are
    // sized and thinned out by the font's metrics.
    p.setFont(pctSpectrum->font());
    Draw(p, 0);
  }
  QImage& target = canvas->Buffer();
  if (target.isNull()) return;
  QPainter p(&target);
  p.drawImage(0, 0, printed);
  p.drawImage(0, header, plot);
  p.end();
  canvas->Refresh();
}

void frmViewSpectrum::OutInfoToStatusBar() {
  StatusBar1->SetText(QStringLiteral("Dimension"), QStringLiteral("D: ") + NameValScaleY);
  StatusBar1->SetText(QStringLiteral("TypeDiagram"), Checked(mnuSpectrumViewType, 0)
                                                         ? QStringLiteral("G: Гистограмма")
                                                         : QStringLiteral("G: График"));
}

// Stores the origin as ratios of the picture size: OriginX 350 in a width of 700 is kept as 2, and
// at a width of 1000 FormResize turns it into 500. The test for 0 prevents a division by zero
// before the origin is placed.
void frmViewSpectrum::SaveCordinates() {
  if (State.OriginX == 0 || State.OriginY == 0) return;
  SaveSettingDouble(kSection, QStringLiteral("Xc"), static_cast<double>(State.PictureWidth) / State.OriginX);
  SaveSettingDouble(kSection, QStringLiteral("Yc"), static_cast<double>(State.PictureHeight) / State.OriginY);
}

// A point outside the area is ignored, not clamped. The strict bounds keep both axes longer than 0
// and both stored ratios above 1, which OriginRatio demands when it reads them: in a width of 400,
// x from 31 to 369 is taken. Saving matters because the next FormResize places the origin from the
// settings.
void frmViewSpectrum::SetOrigin(QPoint pos) {
  if (!cascade::InOriginArea(State, pos.x(), pos.y())) return;
  State.OriginX = pos.x();
  State.OriginY = pos.y();
  SaveCordinates();
  BuildCascadeSpectrum();
}

void frmViewSpectrum::pctSpectrum_MouseDown(Qt::MouseButton button, QPoint pos) {
  if (button == Qt::LeftButton) {
    SetOrigin(pos);
  } else if (button == Qt::RightButton) {
    if (QMenu* menu = Action(mnuSpectrum)->menu()) menu->popup(pctSpectrum->mapToGlobal(pos));
  }
}

void frmViewSpectrum::pctSpectrum_MouseMove(Qt::MouseButtons buttons, QPoint pos) {
  // Each move with the left button held saves and rebuilds. The origin is part of the backdrop's
  // key, so the axes and panels are drawn again too.
  if (buttons & Qt::LeftButton) SetOrigin(pos);
}

void frmViewSpectrum::Toolbar_ButtonClick(const QString& key) {
  // A reference into State, so the calls below already see the new count. Doubling and halving
  // from 4 within the limits yields only 2, 4, 8, 16 and 32.
  std::int32_t& n = State.SpectrumCount;
  if (key == QLatin1String("Plus")) {
    if (n < cascade::kMostSpectra) n *= 2;
  } else if (key == QLatin1String("Minus")) {
    if (n > cascade::kFewestSpectra) n /= 2;
  } else {
    return;
  }
  ShowCountButtons();
  OutCaption();
  // Must precede the build: another count means another block length and so another maximum.
  FindSpectrDataMax();
  BuildCascadeSpectrum();
}

// Disables the button that has reached its limit and lets its tips give the reason: at 32 spectra
// Plus is off, at 2 Minus is. Enabling it again restores the plain tooltip and clears the status
// tip.
void frmViewSpectrum::ShowCountButtons() {
  const std::int32_t n = State.SpectrumCount;
  auto show = [](QAction* button, bool enabled, const QString& tip, const QString& why) {
    button->setEnabled(enabled);
    button->setStatusTip(enabled ? QString() : why);
    button->setToolTip(enabled ? tip : why);
  };
  show(Plus, n < cascade::kMostSpectra, QStringLiteral("Увеличение количества спектров"),
       QStringLiteral("Показано наибольшее количество спектров: %1").arg(cascade::kMostSpectra));
  show(Minus, n > cascade::kFewestSpectra, QStringLiteral("Уменьшение количества  спектров"),
       QStringLiteral("Показано наименьшее количество спектров: %1").arg(cascade::kFewestSpectra));
}

void frmViewSpectrum::StatusBar1_PanelClick(const QString& key) {
  // Switches between the two diagram types: with entry 0, the histogram, checked it asks for 1,
  // otherwise for 0. Other panels do nothing.
  if (key == QLatin1String("TypeDiagram")) SpectrumViewTypeChange(Checked(mnuSpectrumViewType, 0) ? 1 : 0);
}

void frmViewSpectrum::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only after the drag was accepted here. The picture box takes drops itself
  // through FilesDropped; these handlers serve the window around it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmViewSpectrum::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  OpenDroppedFile(event->mimeData());
}
