/*
 * Shows one rotor form at a time as a picture with status texts, leaving the painting itself to
 * the function in settings_.drawing. Scroll bar moves, resizes and registered hooks lead to Build,
 * which copies the widget values into state_ and passes it to that function with the picture's
 * buffer. InitData resets the window for new results and OutError puts it into its failed look.
 * Where the background changes too, it is repainted before Build, because Build hands it to the
 * drawing as an option.
 */
#include "views/rotorform/FormaRotorFrame.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/BackgroundGradient.h"
#include "core/CopyHeader.h"
#include "core/DroppedFiles.h"
#include "core/KeyedStatusBar.h"
#include "compute/modAccount.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modHost.h"
#include "model/modFormat.h"
#include "model/modGlobalAnalysis.h"

namespace {

// Panel widths in pixels; "PrPi" is half as wide as the others.
constexpr int kPanelWidth = 200;

}  // namespace

// The argument is moved into settings_, so the body reads the member and not the emptied
// parameter. A null pictureFont leaves the picture its default font.
FormaRotorFrame::FormaRotorFrame(Settings settings, const QFont* pictureFont)
    : QWidget(nullptr), settings_(std::move(settings)) {
  setWindowTitle(settings_.caption);
  setProperty("Tag", settings_.tag);
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);

  picture = new PictureBox(this);
  picture->setObjectName(settings_.pictureName);
  picture->SetBackColor(Qt::white);
  picture->setAcceptDrops(true);
  if (pictureFont) picture->setFont(*pictureFont);
  picture->move(0, 0);

  HScroll = new QScrollBar(Qt::Horizontal, this);
  HScroll->setObjectName(QStringLiteral("HScroll"));
  // Form 0 is the sole position until InitData sets the maximum from the computed count.
  HScroll->setRange(0, 0);
  HScroll->setSingleStep(1);
  HScroll->setPageStep(1);
  // Without a scale VScroll stays null, which is why later uses test it first.
  if (settings_.hasScale) {
    VScroll = new QScrollBar(Qt::Vertical, this);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    VScroll->setRange(FormaRotorFrameState::kScaleMin, FormaRotorFrameState::kScaleMax);
    VScroll->setValue(FormaRotorFrameState::kScaleStart);
    VScroll->setSingleStep(1);
    VScroll->setPageStep(1);
  }

  StatusBar = new KeyedStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  const struct {
    const char* key;
    const char* text;
    int width;
  } panels[] = {{"Form", "Форма", kPanelWidth},
                {"PrPi", "Искажение формы", kPanelWidth / 2},
                {"NobForm", "Частота вращения", kPanelWidth}};
  for (const auto& p : panels) {
    const QString text = QString::fromUtf8(p.text);
    StatusBar->AddPanel(QString::fromLatin1(p.key), text, KeyedStatusBar::Size::Fixed, p.width);
    StatusBar->SetText(QString::fromLatin1(p.key), text);
  }
  // What the pole count rests on: revolutions left out, or a count that
  // is uncertain.
  StatusBar->AddPanel(QStringLiteral("Poles"), QStringLiteral("Число полюсов ротора"),
                      KeyedStatusBar::Size::Contents, kPanelWidth / 2);
  StatusBar->RelayOutViewOnRows(this, [this] { FormResize(); });

  // The thumb is followed while it is dragged.
  connect(HScroll, &QScrollBar::valueChanged, this, [this](int value) {
    // PrintToStatusbar takes a non-const reference, so the value goes through a local variable.
    std::int32_t n = value;
    PrintToStatusbar(n);
    Build();
  });
  // The panel texts depend on the form and not on the scale, so a redraw is enough here.
  if (VScroll) connect(VScroll, &QScrollBar::valueChanged, this, [this](int) { Build(); });
  connect(picture, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
            if (button == Qt::RightButton) ShowPopup(pos);
          });
  connect(picture, &PictureBox::FilesDropped, this,
          [](const QStringList& paths, QPoint, Qt::KeyboardModifiers) { OpenDroppedFile(paths); });

  RegisterViewHook(settings_.initData, this, [this](int) { InitData(); });
  RegisterViewHook(settings_.outError, this, [this](int code) {
    std::int32_t c = code;
    OutError(c);
  });
  RegisterViewHook(settings_.build, this, [this](int) { Build(); });
  RegisterViewHook(settings_.copyPicture, this, [this](int) { CopyPicture(); });
  RegisterViewHook(settings_.drawBackground, this, [this](int) { DrawBackground(); });

  // InitData comes last because it fills the panels and draws, which needs the controls created
  // above. When the host does not take the view, it is shown as a window of its own.
  resize(sizeHint());
  if (!Host().AddView(this)) show();
  InitData();
}

// Called before a drawing so that state_ matches the widgets. Without VScroll the scale keeps its
// starting value; the error flag is set elsewhere.
void FormaRotorFrame::SyncState() {
  state_.form = HScroll->value();
  if (VScroll) state_.scale = VScroll->value();
  state_.size = picture->size();
}

void FormaRotorFrame::InitData() {
  state_.error = false;
  {
    // Resetting the value or the maximum could emit valueChanged and draw halfway through the
    // reset. The explicit calls below update the panels and the picture once instead.
    const QSignalBlocker block(HScroll);
    HScroll->setEnabled(true);
    HScroll->setValue(0);
    // A count of 12 gives positions 0 to 12, the average and twelve revolutions. A negative
    // maximum would drag the bar's minimum below 0 with it, hence the floor.
    HScroll->setMaximum(std::max(FormaRotorCount, 0));
  }
  std::int32_t n = HScroll->value();
  PrintToStatusbar(n);
  StatusBar->SetText(QStringLiteral("Poles"), FormaRotorCountText());
  DrawBackground();
  Build();
}

void FormaRotorFrame::PrintToStatusbar(std::int32_t& n) {
  StatusBar->SetText(QStringLiteral("Form"), n == 0 ? QStringLiteral("Средняя форма")
                                                    : QStringLiteral("Форма №") + QString::number(n));
  // Forms beyond kFormaMaxForm have no entry in the result arrays, so the panels show kNoValue
  // instead of reading past them.
  const bool inArrays = n >= 0 && n <= kFormaMaxForm;
  StatusBar->SetText(QStringLiteral("PrPi"),
                     inArrays ? FormatStandard(FormaRotorDistortion(n)) + QLatin1Char('%') : kNoValue);
  StatusBar->SetText(QStringLiteral("NobForm"),
                     inArrays ? FormatStandard(FormaRotorSpeed(n)) + QStringLiteral(" об/мин") : kNoValue);
}

void FormaRotorFrame::Build() {
  SyncState();
  QImage& buffer = picture->Buffer();
  // There is nothing to paint on while the picture has no buffer, and a window may have been given
  // no drawing.
  if (buffer.isNull() || !settings_.drawing) return;
  FormaRotorPaintOptions options;
  options.background = picture->Background();
  options.backColor = picture->BackColor();
  options.font = picture->font();
  FormaPaintResult r;
  {
    // The inner block ends the painter before Refresh, so the image is no longer being painted on
    // when it is shown.
    QPainter p(&buffer);
    r = settings_.drawing(p, state_, options);
  }
  // A drawing that stops before it needs the scale, such as the pole diagram with no poles,
  // returns scaleRead false and leaves the bar as it was.
  if (r.scaleRead && VScroll) VScroll->setEnabled(true);
  picture->Refresh();
}

// Draws the view afresh on the canvas instead of copying the window's pixels, so the copy can have
// a plain background. SyncState comes first because the drawing takes its form, scale and size
// from state_.
void FormaRotorFrame::CopyPicture() {
  SyncState();
  frmCopy* copy = frmCopy::Load();
  PictureBox* canvas = copy->pctCopy;
  std::int32_t header = 0;
  // Returns the header's height through the last argument; the canvas size and the picture's
  // offset below follow from it.
  PrintCopyHeader(canvas, picture, settings_.caption, QString(), header);
  const int w = picture->width();
  const int h = picture->height();
  // Sizing the canvas clears it: the header (the canvas is as wide as its
  // widest line) is kept aside and put back.
  const int canvasWidth = std::max(w, canvas->width());
  const QImage printed = canvas->Buffer().copy(0, 0, canvasWidth, header);
  // A 640 by 400 picture under a 60 pixel header on a canvas 700 wide needs 700 by 460.
  copy->SetCanvasSize(canvasWidth, header + h);
  QImage& target = canvas->Buffer();
  if (target.isNull()) return;
  {
    QPainter p(&target);
    p.drawImage(0, 0, printed);
    // The shift comes before the clip, so the clip rectangle is in the picture's own coordinates.
    // The drawing then starts at 0, 0 as in the window and cannot paint over the header or to the
    // right of the picture.
    p.translate(0, header);
    p.setClipRect(0, 0, w, h);
    // The view on plain white, as the window shows it otherwise.
    FormaRotorPaintOptions options;
    // The background image stays null here, so the drawing clears to this colour alone.
    options.backColor = Qt::white;
    options.font = picture->font();
    if (settings_.drawing) settings_.drawing(p, state_, options);
  }
  canvas->Refresh();
}

void FormaRotorFrame::OutError(std::int32_t& code) {
  state_.error = true;
  HScroll->setEnabled(false);
  if (VScroll) VScroll->setEnabled(false);
  // An empty reason means the code has no text of its own, and a general message takes its place
  // below.
  const QString reason = FormaRotorFailureText(code, true);
  StatusBar->SetText(QStringLiteral("Form"), QStringLiteral("Ошибка"));
  StatusBar->SetText(QStringLiteral("PrPi"), QStringLiteral("№1"));
  StatusBar->SetText(QStringLiteral("NobForm"),
                     reason.isEmpty() ? QStringLiteral("Не данные формы ротора") : reason);
  StatusBar->SetText(QStringLiteral("Poles"), QString());
  DrawBackground();
}

void FormaRotorFrame::DrawBackground() { DrawBackgroundGradient(picture, settings_.backgroundStyle); }

void FormaRotorFrame::FormResize() {
  // Inside the MDI area it is the enclosing subwindow that gets minimised; a window standing alone
  // is tested on the next line.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->isMinimized()) return;
  if (isMinimized()) return;
  const int barHeight = StatusBar->PlaceInView(KeyedStatusBar::Edge::Bottom, width());
  const int hsHeight = HScroll->sizeHint().height();
  const int vsWidth = VScroll ? VScroll->sizeHint().width() : 0;
  const int innerW = width();
  const int innerH = height();
  int picW = picture->width();
  int picH = picture->height();
  // Each dimension changes only if something is left after the bars, otherwise the picture keeps
  // its last one. At 640 wide with a 16 pixel bar the picture gets 624; at 10 wide it keeps its
  // earlier width.
  if (innerW - vsWidth > 0) picW = innerW - vsWidth;
  if (innerH - hsHeight - barHeight > 0) picH = innerH - hsHeight - barHeight;
  picture->setGeometry(0, 0, picW, picH);
  if (VScroll) VScroll->setGeometry(picW, 0, vsWidth, picH);
  HScroll->setGeometry(0, picH, picW, hsHeight);
  // Follows setGeometry so that the background and the drawing are made for the new picture size.
  DrawBackground();
  Build();
}

void FormaRotorFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void FormaRotorFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only after the drag was accepted, so drags without URLs end here. This
  // serves the area outside the picture, which reports its own drops through FilesDropped.
  if (event->mimeData() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FormaRotorFrame::dropEvent(QDropEvent* event) {
  OpenDroppedFile(event->mimeData());
  event->acceptProposedAction();
}

void FormaRotorFrame::ShowPopup(const QPoint& pos) {
  // kCommandCount stands for no pop-up menu and must not reach Action as a command.
  if (settings_.popup == kCommandCount) return;
  // The click position is relative to the picture, while popup expects screen coordinates. It
  // returns at once, without waiting for a choice.
  if (QMenu* menu = Action(settings_.popup)->menu<QMenu*>()) menu->popup(picture->mapToGlobal(pos));
}
