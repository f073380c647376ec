// frmViewSignal: load, unload, controls, layout, zero lines and scales.
#include "signalview/frmViewSignal.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "core/BackgroundGradient.h"
#include "core/DroppedFiles.h"
#include "core/KeyedStatusBar.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "core/modViewHooks.h"
#include "mainwindow/modLaunchers.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"
#include "signalview/SignalRemarks.h"

namespace {

// Sizes of the controls around the picture, pixels.
constexpr int kButton = 20;         // the four picture buttons
constexpr int kSliderLength = 100;  // SliderH's width, SliderV's height
constexpr int kBar = kButton;       // the scroll bars' thickness: the buttons' column and row
constexpr int kParameterBarHeight = 20;

// The keyboard modifiers as the handlers take them: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
int ButtonsOf(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

QToolButton* PictureButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);
  b->resize(kButton, kButton);
  return b;
}

void Mirror(QAbstractSlider* control, const ScrollState& s) {
  const QSignalBlocker block(control);
  control->setRange(s.Min, std::max(s.Min, s.Max));
  control->setValue(s.Value);
  control->setPageStep(std::max(1, s.LargeChange));
}

}  // namespace

// ---- Load and unload -----------------------------------------------------------------

frmViewSignal::frmViewSignal(QWidget* /*owner*/) : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmViewSignal"));
  setWindowTitle(QStringLiteral("Сигнал"));
  setProperty("Tag", QStringLiteral("ViewSignal"));
  setAcceptDrops(true);
  CreateControls();
  ConnectControls();
  // The remarks are the last layer of every pass. On the screen the
  // selection band is an overlay, so inside it they are painted once more
  // over the band: they stand over the selection as over the rest.
  SetRemarkLayer(BuildRemarks);
  pctSignal->AddOverlay(
      [this](QPainter& p) {
        if (!pctSignal->BandShown()) return;
        const signalgeo::BandColumns band = pctSignal->Band();
        p.save();
        p.setClipRect(QRect(band.x1, 0, band.x2 - band.x1, pctSignal->height()), Qt::IntersectClip);
        BuildRemarks(p, scene_);
        p.restore();
      },
      PictureBox::OverlayMode::Normal, [this] { return pctSignal->BandRegion(); });

  ViewBegin = 1;
  state_.SliderV.Min = -1;
  state_.SliderV.Max = ScaleStepsN;
  SetTypeMouseCursor();
  state_.DownX = state_.DownY = -1;
  state_.SliderVText = QStringLiteral("Авто");
  for (int n = 1; n <= 32; ++n) {
    // A stored scale of 0 or below is no scale; a text that is no number
    // reads as the default.
    const std::int32_t ym = GetSettingLong(kChannel, NumberedKey("ChannelYm", n), kNoScale);
    ChannelYm(n) = ScaleSet(ym) ? ym : kNoScale;
    ChannelY(n) = GetSettingLong(kChannel, NumberedKey("ChannelY", n), kNoZeroLine);
  }
  state_.CenterSample = 0;
  if (Checked(mnuSignalViewColorProperty) && Imposition && !ViewColorPropertyLoaded && ShowColorProperty)
    ShowColorProperty();
  // The zoom limit, the window and the channel maxima of the record in
  // memory, so that the slider works and the automatic scales fit before
  // the next refresh step (which computes the maxima only while a view
  // shows them).
  SetMaxValueMas();
  ConfigSliderH();
  if (ValidFrameCount() > 0 && ViewEnd >= ViewBegin) AccountChannelMaxima();
  RegisterHooks();

  resize(sizeHint());
  if (Host().AddView(this)) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
      connect(frame, &QMdiSubWindow::aboutToActivate, this, &frmViewSignal::Form_Activate);
  }
}

frmViewSignal::~frmViewSignal() {
  UnregisterViewHooksOf(this);
  const bool current = Instance() == this;
  if (current) ViewSignalLoaded = false;
  if (current || !Instance()) formhost::UnloadByFlag(&ViewColorPropertyLoaded);
  for (int n = 1; n <= 32; ++n) {
    SaveSettingLong(kChannel, NumberedKey("ChannelYm", n), ChannelYm(n));
    SaveSettingLong(kChannel, NumberedKey("ChannelY", n), ChannelY(n));
  }
}

void frmViewSignal::RegisterHooks() {
  RegisterViewHook(ViewHook::SignalSetMaxValueMas, this, [this](int) { SetMaxValueMas(); });
  RegisterViewHook(ViewHook::SignalAccountChannelY0, this, [this](int) { AccountChannelY0(); });
  RegisterViewHook(ViewHook::SignalBuildSignal, this, [this](int) { BuildSignal(); });
  RegisterViewHook(ViewHook::SignalOutStatusBarParameter, this, [this](int) { OutStatusBarParameter(); });
  RegisterViewHook(ViewHook::SignalFormResize, this, [this](int) { FormResize(); });
  RegisterViewHook(ViewHook::SignalRefreshRotation, this, [this](int) { RefreshRotation(); });
  RegisterViewHook(ViewHook::SignalSetTypeMouseCursor, this, [this](int) { SetTypeMouseCursor(); });
  RegisterViewHook(ViewHook::SignalCopyPicture, this, [this](int) { CopyPicture(); });
  // Another picture: the cursor's moment and level read in the old one leave.
  RegisterViewHook(ViewHook::SignalForgetReadout, this, [this](int) {
    state_.CursorSample = 0;
    state_.LevelText.clear();
    OutInfoToStatusBar();
  });
  RegisterViewHook(ViewHook::SignalDrawBackground, this,
                   [this](int) { DrawBackgroundGradient(pctSignal, 0); });
  // A file was opened: the whole record, from its first frame.
  RegisterViewHook(ViewHook::SignalWholeRecord, this, [this](int) {
    state_.SliderH.Value = 0;
    state_.HScroll1.Value = 1;
    ConfigSliderH();
  });
  // The recording settings changed: the whole record.
  RegisterViewHook(ViewHook::SignalSliderHZero, this, [this](int) {
    state_.SliderH.Value = 0;
    ConfigSliderH();
  });
}

// ---- Controls ---------------------------------------------------------------------------

void frmViewSignal::CreateControls() {
  pctSignal = new SignalPicture(this);
  pctSignal->setAcceptDrops(true);
  QFont font = pctSignal->font();
  font.setPointSize(8);
  font.setStyleStrategy(QFont::NoAntialias);
  pctSignal->setFont(font);

  StatusBarParameter = new KeyedStatusBar(this);
  StatusBarParameter->setObjectName(QStringLiteral("StatusBarParameter"));
  StatusBarParameter->SetRowHeight(kParameterBarHeight);
  CreateParameterBar();
  CreateStatusBar();

  SliderH = new QSlider(Qt::Horizontal, this);
  SliderH->setObjectName(QStringLiteral("SliderH"));
  SliderH->resize(kSliderLength, kButton);
  SliderV = new QSlider(Qt::Vertical, this);
  SliderV->setObjectName(QStringLiteral("SliderV"));
  SliderV->setInvertedAppearance(true);  // the automatic position at the top
  SliderV->resize(kButton, kSliderLength);
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));
  HScroll1->resize(kSliderLength, kBar);
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName(QStringLiteral("VScroll1"));
  VScroll1->resize(kBar, kSliderLength);
  for (QWidget* w : {static_cast<QWidget*>(SliderH), static_cast<QWidget*>(SliderV),
                     static_cast<QWidget*>(HScroll1), static_cast<QWidget*>(VScroll1)})
    w->setFocusPolicy(Qt::NoFocus);

  pctSliderHMinus = PictureButton(this, "pctSliderHMinus", QStringLiteral("−"), QStringLiteral("Масштаб -"));
  pctSliderHPlus = PictureButton(this, "pctSliderHPlus", QStringLiteral("+"), QStringLiteral("Масштаб +"));
  pctSliderVPlus = PictureButton(this, "pctSliderVPlus", QStringLiteral("+"), QStringLiteral("Масштаб +"));
  pctSliderVMinus = PictureButton(this, "pctSliderVMinus", QStringLiteral("−"), QStringLiteral("Масштаб -"));
  // Their places in the bottom row and the right column; FormResize moves
  // the row and the column, never these offsets.
  pctSliderHMinus->move(0, 0);
  SliderH->move(kButton, 0);
  pctSliderHPlus->move(kButton + kSliderLength, 0);
  pctSliderVPlus->move(0, 0);
  SliderV->move(0, kButton);
  pctSliderVMinus->move(0, kButton + kSliderLength);

  TimerScroll = new QTimer(this);
  TimerScroll->setObjectName(QStringLiteral("TimerScroll"));
  TimerScroll->setInterval(kScrollTickMs);
}

void frmViewSignal::CreateStatusBar() {
  StatusBar1 = new KeyedStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  using Size = KeyedStatusBar::Size;
  using Bevel = KeyedStatusBar::Bevel;
  struct Panel {
    const char* key;
    const char16_t* tip;
    bool button;
  };
  static constexpr Panel kPanels[] = {
      {"Dimension", u"Размерность", true},
      {"Scale", u"Масштаб / Л. кн.- увеличение, п. кн.- уменьшение", true},
      {"Window", u"Диапазон окна", false},
      {"Center", u"Позиция центрирования / Вкл. - выкл.", true},
      {"Cursor", u"Тип курсора / Позиция курсора", true},
      {"Level", u"Уровень позиции курсора", false},
      {"Select", u"Диапазон выделения", false},
      {"SelectLen", u"Длина выделенного диапазона", false},
      {"Y0", u"Вертикальное смещение (+Shift - все каналы)", true},
      {"BeginPoint", u"Начальная точка / Вкл. - откл.", true},
      {"SignalDataN", u"Количество отсчетов", false},
      {"Function", u"Функция", false},
  };
  for (const Panel& p : kPanels)
    StatusBar1->AddPanel(QString::fromLatin1(p.key), QString::fromUtf16(p.tip), Size::Contents, 0,
                         p.button ? Bevel::Raised : Bevel::Sunken);
  StatusBar1->AddPanel(QString(), QStringLiteral("Т, сек"), Size::Spring);
  StatusBar1->SetText(QString(), QStringLiteral("Т, сек"));
  StatusBar1->SetText(QStringLiteral("Y0"), QStringLiteral("Y0"));
  // The cursor's time and level, and the formula's value there, keep their
  // texts before the other panels.
  for (const char* key : {"Cursor", "Level", "Function"}) StatusBar1->SetReadOut(QString::fromLatin1(key));
  // Shown for a channel with a formula.
  StatusBar1->SetPanelVisible(QStringLiteral("Function"), false);
}

void frmViewSignal::ConnectControls() {
  connect(SliderH, &QSlider::valueChanged, this, [this](int v) {
    state_.SliderH.Value = v;
    SliderH_Change();
    SliderH_Scroll();
  });
  connect(SliderV, &QSlider::valueChanged, this, [this](int v) {
    state_.SliderV.Value = v;
    SliderV_Scroll();
  });
  connect(SliderV, &QSlider::sliderPressed, this,
          [this] { SliderV_MouseDown(ShiftOf(QApplication::keyboardModifiers())); });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    state_.HScroll1.Value = v;
    HScroll1_Scroll();
  });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    state_.VScroll1.Value = v;
    VScroll1_Scroll();
  });
  connect(pctSliderHPlus, &QToolButton::clicked, this, &frmViewSignal::pctSliderHPlus_Click);
  connect(pctSliderHMinus, &QToolButton::clicked, this, &frmViewSignal::pctSliderHMinus_Click);
  connect(pctSliderVPlus, &QToolButton::clicked, this, &frmViewSignal::pctSliderVPlus_Click);
  connect(pctSliderVMinus, &QToolButton::clicked, this, &frmViewSignal::pctSliderVMinus_Click);
  connect(TimerScroll, &QTimer::timeout, this, &frmViewSignal::TimerScroll_Timer);

  connect(pctSignal, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers m, QPoint pos) {
            pctSignal_MouseDown(ButtonsOf(button), ShiftOf(m), pos.x(), pos.y());
          });
  connect(pctSignal, &PictureBox::MouseMove, this,
          [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers m, QPoint pos) {
            pctSignal_MouseMove(ButtonsOf(buttons), ShiftOf(m), pos.x(), pos.y());
          });
  connect(pctSignal, &PictureBox::MouseUp, this,
          [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers m, QPoint pos) {
            pctSignal_MouseUp(ButtonsOf(button), ShiftOf(m), pos.x(), pos.y());
          });
  connect(pctSignal, &PictureBox::FilesDropped, this,
          [this](const QStringList& paths, QPoint, Qt::KeyboardModifiers) { pctSignal_OLEDragDrop(paths); });
  connect(StatusBar1, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers m) {
            StatusBar1_MouseDown(ButtonsOf(button), ShiftOf(m));
            StatusBar1_PanelClick(key);
          });
  // A bar that takes another row (or gives one back) makes the picture
  // smaller (or larger).
  for (KeyedStatusBar* bar : {StatusBarParameter, StatusBar1})
    bar->RelayOutViewOnRows(this, [this] { Form_Resize(); });
}

void frmViewSignal::SyncControls() {
  Mirror(SliderH, state_.SliderH);
  Mirror(SliderV, state_.SliderV);
  Mirror(HScroll1, state_.HScroll1);
  Mirror(VScroll1, state_.VScroll1);
  SliderH->setToolTip(state_.SliderHText);
  SliderV->setToolTip(state_.SliderVText);
}

// ---- Events -----------------------------------------------------------------------------------

bool frmViewSignal::Minimised() const {
  if (const auto* frame = qobject_cast<const QMdiSubWindow*>(parentWidget())) return frame->isMinimized();
  return isMinimized();
}

void frmViewSignal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmViewSignal::Form_Resize() {
  if (!Minimised()) FormResize();
}

void frmViewSignal::Form_Activate() { SetY0(); }

void frmViewSignal::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmViewSignal::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  Form_OLEDragDrop(paths);
}

void frmViewSignal::Form_OLEDragDrop(const QStringList& paths) { OpenDroppedFile(paths); }

void frmViewSignal::pctSignal_OLEDragDrop(const QStringList& paths) { OpenDroppedFile(paths); }

// ---- Layout -------------------------------------------------------------------------------------

void frmViewSignal::FormResize() {
  const bool parameters = Checked(mnuSignalStatusBarParameter);
  const bool controls = Checked(mnuSignalControl);
  const bool info = Checked(mnuSignalStatusBar);
  StatusBarParameter->setVisible(parameters);
  for (QWidget* w : {static_cast<QWidget*>(pctSliderHPlus), static_cast<QWidget*>(SliderH),
                     static_cast<QWidget*>(pctSliderHMinus), static_cast<QWidget*>(pctSliderVPlus),
                     static_cast<QWidget*>(SliderV), static_cast<QWidget*>(pctSliderVMinus),
                     static_cast<QWidget*>(HScroll1), static_cast<QWidget*>(VScroll1)})
    w->setVisible(controls);
  StatusBar1->setVisible(info);

  int w = width();
  int h = height();
  int top = 0;
  if (controls) {
    w -= VScroll1->width();
    h -= HScroll1->height();
  }
  // The bars keep to their edges; each takes the rows its texts need at its
  // width, and the picture the height they leave. The parameter bar is
  // filled for its new width first, since its panels share it.
  StatusBarParameter->setGeometry(0, 0, std::max(w, 0), StatusBarParameter->height());
  if (parameters && w > 10) OutStatusBarParameter();
  if (parameters) {
    const int barHeight = StatusBarParameter->PlaceInView(KeyedStatusBar::Edge::Top, w);
    h -= barHeight + 1;
    top = barHeight + 1;
  }
  // The information bar's rows follow its texts: they are filled first.
  if (info) OutInfoToStatusBar();
  h -= StatusBar1->PlaceInView(KeyedStatusBar::Edge::Bottom, width(), info);
  if (w <= 10 || h <= 10) {
    state_.PictureWidth = w;
    state_.PictureHeight = h;
    return;
  }

  pctSignal->setGeometry(0, top, w, h);
  // Right column.
  pctSliderVPlus->move(w, pctSliderVPlus->y());
  SliderV->move(w, SliderV->y());
  pctSliderVMinus->move(w, pctSliderVMinus->y());
  const int y1 = SliderV->height() + pctSliderVPlus->height() + pctSliderVMinus->height();
  VScroll1->move(w, y1);
  if (h - y1 > 0) VScroll1->resize(VScroll1->width(), h - y1);
  // Bottom row.
  const int y2 = pctSignal->y() + pctSignal->height();
  pctSliderHPlus->move(pctSliderHPlus->x(), y2);
  SliderH->move(SliderH->x(), y2);
  pctSliderHMinus->move(pctSliderHMinus->x(), y2);
  const int x1 = SliderH->width() + pctSliderHPlus->width() + pctSliderHMinus->width();
  HScroll1->move(x1, y2);
  if (w - x1 > 0) HScroll1->resize(w - x1, HScroll1->height());

  state_.PictureWidth = pctSignal->width();
  state_.PictureHeight = pctSignal->height();
  if (state_.PictureWidth > 10 && state_.PictureHeight > 10) {
    const std::int32_t begin = ViewBegin, end = ViewEnd;
    AccountChannelY0();
    ConfigSliderH();
    DrawBackgroundGradient(pctSignal, 0);
    state_.VScroll1.Max = state_.PictureHeight;
    SyncControls();
    BuildSignal();
    // Placed again, the window may have moved: the bar shows the new one at
    // once, the other analyses follow.
    if (ViewBegin != begin || ViewEnd != end) {
      if (parameters) OutStatusBarParameter();
      RequestAccountActiveChannel();
    }
  }
}

// ---- Zero lines and scales ---------------------------------------------------------------------------

void frmViewSignal::SetY0() {
  ::SetY0(state_);
  SyncControls();
}

void frmViewSignal::RefreshElementsImposition() {
  ::RefreshElementsImposition(state_);
  SyncControls();
}

void frmViewSignal::AccountChannelY0() { ::AccountChannelY0(state_); }

bool frmViewSignal::CheckChannelNumber(std::int32_t n) { return n >= 1 && n <= 32; }

double frmViewSignal::GetChannelKoef(std::int32_t n) {
  return CheckChannelNumber(n) ? signalgeo::Koef(ChannelKu(n)) : 1.0;
}

double frmViewSignal::GetDimensionDivider() { return DimensionDivider != 0 ? DimensionDivider : 1.0; }
