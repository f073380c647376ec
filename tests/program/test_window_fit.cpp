// Every window the menus open, in the real main window with a small record
// loaded, on a 1280 x 800 screen: at its default size, and the views in each
// window layout (the parameter table with the columns of each measurement
// type), at the default font (9 pt) and at 11 pt, every page of their tab
// controls. Every label, button, check box, group title,
// read-only text box, table header, table cell and status panel shows its
// whole text, none below the window's bottom: a status panel that holds a value never shortens,
// tool tip or not; only a free text (a path, a name) may shorten with "…"
// and keep its whole text in its tool tip (WindowFit.h). Offenders are printed by
// window, control and missing pixels; screenshots of every window of the
// run go to <build>/screenshots/fit, with the record (small.klv) to look at
// the same windows in the program.
//
// Each top-level window has, once the event loop has turned, the size it
// went on the screen with (a window that grows after the window manager has
// placed it is placed at the wrong size). At the first-start size the
// parameter table shows its names whole too. The labels the views draw on
// their pictures (the signal, the spectrum, the orbit, the cascade, the
// rotor form) stand whole inside them and apart from each other.
//
// The four cases (two fonts, menu windows and layouts) run as separate
// tests, so that ctest runs them side by side.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>
#include <cstdio>

#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/UnloadViewForms.h"
#include "core/modRefresh.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "acquisition/frmStatusFileRecord.h"
#include "model/modGlobalAnalysis.h"
#include "model/modGlobalCore.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "signalview/frmViewColorProperty.h"
#include "signalview/frmViewMarker.h"
#include "signalview/frmViewSignal.h"
#include "tools/service/frmServiceSoundAlarm.h"
#include "views/cascade/CascadePainter.h"
#include "views/cascade/frmViewSpectrum.h"
#include "views/orbit/frmViewTraectoria.h"
#include "views/rotorform/FormaRotorPainter.h"
#include "views/rotorform/frmViewFormaRotor.h"
#include "views/spectrum/SpectrPainter.h"
#include "views/spectrum/frmViewSpectr.h"
#include "support/DrawingKit.h"
#include "support/WindowFit.h"

namespace {

constexpr int kNoView = -1;

// Whether the parameter table shortened a cell: its tool tip then begins
// with the whole text (a reason the cell carries may follow it; a "?"
// carries its reason alone).
bool Shortened(const QTableWidgetItem& item) {
  const QString tip = item.toolTip();
  return !tip.isEmpty() && (tip == item.text() || tip.startsWith(item.text() + QLatin1Char('\n')));
}

// A menu command that opens a window; pop-up items need their view open.
struct Opener {
  CommandId id;
  int index;                           // the element of an array, -1 for an item
  int view;                            // the View menu item that opens the view first, or kNoView
  int channel = 1;                     // the active channel (the views' commands follow its type)
  std::function<void()> prepare = {};  // what the command finds set (a mode)
};

// Channels of the record (SmallRecord): an orbit pair and a turn coil.
constexpr int kOrbitPair = 1, kVelocity = 5, kTurnCoil = 12;
// A channel of each measurement type with a parameter table of its own:
// runout, velocity, acceleration, the accelerometer, temperature, the
// current meter and displacement.
constexpr int kTableChannels[] = {1, 5, 6, 7, 9, 10, 11};

const std::vector<Opener>& MenuWindows() {
  static const std::vector<Opener> openers = {
      // File
      {mnuFileFiles, -1, kNoView},
      {mnuFileProperty, -1, kNoView},
      {mnuFileImport, -1, kNoView},
      // View
      {mnuViewSignal, -1, kNoView},
      {mnuViewSpectr, -1, kNoView},
      {mnuViewSpectrum, -1, kNoView},
      {mnuViewTraectoia, -1, kNoView, kOrbitPair},
      {mnuViewFormaRotor, -1, kNoView, kTurnCoil},
      {mnuViewFormaRotorDiagram, -1, kNoView, kTurnCoil},
      {mnuViewFormaRotorSpectr, -1, kNoView, kTurnCoil},
      {mnuViewParameters, -1, kNoView, kVelocity},
      {mnuViewTable, -1, kNoView, kVelocity},
      {mnuViewMarker, -1, kNoView},
      // Report
      {mnuReportMaster, -1, kNoView},
      // Setup
      {mnuSetupChannels, -1, kNoView},
      {mnuSetupObject, -1, kNoView},
      {mnuSetupRecord, -1, kNoView},
      // Opened on the page of continuous recording: its text box takes the
      // height of its text once shown.
      {mnuSetupRecord, -1, kNoView, 1, [] { ModeRec = 0; }},
      {mnuSetupCheckF, -1, kNoView},
      {mnuSetupFiltr, -1, kNoView},
      {mnuSetupSpectrumAnalyser, -1, kNoView},
      {mnuSetupOtmetchick, -1, kNoView},
      {mnuSetupVertuschka, -1, kNoView},
      {mnuSetupConfigs, -1, kNoView},
      {mnuSetupParameters, -1, kNoView},
      // Service
      {mnuServiceLineka, -1, kNoView},
      {mnuServiceEvaluation, -1, kNoView},
      {mnuServiceDetectSensorIVP, -1, kNoView},
      {mnuServiceDetectSensor, -1, kNoView},
      {mnuServiceOtm, -1, kNoView},
      {mnuHelpADC, -1, kNoView},
      {mnuServiceDigitalLines, -1, kNoView},
      {mnuServiceGenerator, -1, kNoView},
      {mnuServicePlayerSound, -1, kNoView},
      {mnuServiceStationaryMode, -1, kNoView},
      {mnuServiceSoundAlarm, -1, kNoView},
      // Plug-ins
      {mnuPluginAF, -1, kNoView},
      {mnuPluginBasein, -1, kNoView},
      {mnuPluginVodovod, -1, kNoView},
      // Help
      {mnuHelpAdvice, -1, kNoView},
      {mnuHelpLicense, -1, kNoView},
      {mnuHelpAbout, -1, kNoView},
      // The views' pop-up menus
      {mnuSignalViewColorProperty, -1, mnuViewSignal},
      {mnuSignalRemarkSetup, -1, mnuViewSignal},
      {mnuFormRotorSpica, -1, mnuViewFormaRotor, kTurnCoil},
      {mnuFormaConsole, -1, mnuViewFormaRotor, kTurnCoil},
      {mnuFormaRotorDiagramConsole, -1, mnuViewFormaRotorDiagram, kTurnCoil},
      {mnuSpectrFormsConsole, -1, mnuViewFormaRotorSpectr, kTurnCoil},
  };
  return openers;
}

QString CommandName(CommandId id, int index) {
  const CommandDef* d = FindCommand(id, index);
  if (!d) return QStringLiteral("?");
  return index < 0 ? QString::fromLatin1(d->name) : QStringLiteral("%1_%2").arg(d->name).arg(index);
}

// A small record: runout, phase marker, the vibration channels of each kind
// and a current, with places and directions.
reporttest::Rec SmallRecord() {
  using reporttest::Chan;
  reporttest::Rec r;
  auto channel = [&](int n, int type, const char* place, const char* direct, std::function<int(int)> code) {
    Chan c;
    c.type = type;
    c.place = QString::fromUtf8(place);
    c.direct = QString::fromUtf8(direct);
    c.code = std::move(code);
    r.channels[n] = c;
  };
  channel(1, 0, "ВГП", "ВБ", reporttest::Square(101, 601));
  channel(2, 0, "ВГП", "ЛБ", reporttest::Square(-50, 400));
  channel(3, 3, "Вал", "-", reporttest::Mark);
  channel(5, 14, "НГП", "ВБ", reporttest::Square(0, 400));
  channel(6, 15, "НГП", "ЛБ", reporttest::Square(0, 300));
  channel(7, 16, "Крышка", "Осевое", reporttest::Square(0, 200));
  channel(9, 7, "Подпятник", "-", reporttest::Square(0, 300));
  channel(10, 12, "Водовод", "-", reporttest::Square(0, 200));
  channel(11, 1, "Крестовина", "Радиальное", reporttest::Square(0, 500));
  channel(12, 4, "Статор", "-", reporttest::Square(0, 700));
  channel(16, 10, "Ток", "-", reporttest::Square(0, 100));
  return r;
}

// The size each window had when it went on the screen (its native window
// shown), to compare with its size once the event loop has turned: a window
// that grows after the window manager has placed it is placed at the wrong
// size (and, by some window managers, at the screen's corner).
class ShownSizes : public QObject {
 public:
  ShownSizes() { qApp->installEventFilter(this); }
  ~ShownSizes() override { qApp->removeEventFilter(this); }
  ShownSizes(const ShownSizes&) = delete;
  ShownSizes& operator=(const ShownSizes&) = delete;

  // The size at the showing; invalid when the window was not seen going on
  // the screen.
  QSize At(const QWidget* w) const {
    for (const auto& [window, size] : sizes_)
      if (window == w) return size;
    return {};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !w->windowHandle() || w->windowHandle()->isVisible()) return false;
    const QPointer<QWidget> window = w;
    connect(
        w->windowHandle(), &QWindow::visibleChanged, this,
        [this, window](bool visible) {
          if (!visible || !window) return;
          std::erase_if(sizes_, [&](const auto& e) { return !e.first || e.first == window; });
          sizes_.emplace_back(window, window->size());
        },
        Qt::SingleShotConnection);
    return false;
  }

 private:
  std::vector<std::pair<QPointer<QWidget>, QSize>> sizes_;
};

enum class Size { Default, Large };

class WindowFit : public mainfixture::MainWindowTest {
 protected:
  void Start(Size size) {
    size_ = size;
    QFont font = drawing::PinnedFont();
    font.setPointSizeF(size == Size::Large ? 11.0 : 9.0);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MainWindowTest::SetUp();
    InstallAllSubsystems();
    // The main window at its first-start size, which the screen holds: the
    // half-width layouts hold the parameter table's values.
    main->resize(frmMain::kFirstSize);
    main->show();
    QCoreApplication::processEvents();

    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots/fit"));
    QDir().mkpath(dir);
    qputenv("KELVORA_SCREENSHOT_DIR", QDir::cleanPath(dir).toLocal8Bit());

    // The record, opened the way the user opens it.
    const QString path = QDir(files_.path()).filePath(QStringLiteral("small.klv"));
    fx::WriteFile(path.toStdString(), reporttest::KlvBytes(SmallRecord()));
    // The same record beside the screenshots, to look at in the program.
    fx::WriteFile(QDir(dir).filePath(QStringLiteral("small.klv")).toStdString(),
                  reporttest::KlvBytes(SmallRecord()));
    InitDirOpen = files_.path();
    dialogs::Script::Clear();
    dialogs::Script::PushText(path);
    Trigger(mnuFileOpen);
    Flush();
    ASSERT_EQ(PathFileData, path);
    dialogs::Script::Clear();
    // The writer's header sets every flag; channel scanning would move the
    // active channel under the test.
    if (Checked(mnuViewScan)) Trigger(mnuViewScan);
    ASSERT_FALSE(ViewScan);
    // Windows the start may have opened (the tip of the day) are closed, so
    // that each command opens its own.
    for (QWidget* w : Windows())
      if (!qobject_cast<QMdiSubWindow*>(w)) w->close();
    UnloadViewForms();
    Flush();
  }
  void SetUp() override {}
  void TearDown() override {
    DropModalDrives();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
    UnloadViewForms();
    Flush();
    if (main) MainWindowTest::TearDown();
    QLocale::setDefault(QLocale::c());
  }

  // A modal drive that no window took would drive the next command's
  // window (or the next test's).
  static void DropModalDrives() {
    std::function<void(QDialog*)> drive;
    while (dialogs::Script::NextModal(drive)) {
    }
  }

  static void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  QString Prefix() const { return size_ == Size::Large ? QStringLiteral("11pt") : QStringLiteral("9pt"); }

  // The windows open now: top-level windows other than the main window and
  // its menus, and the main window's child windows.
  std::vector<QWidget*> Windows() const {
    std::vector<QWidget*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) v.push_back(w);
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
      if (sub->isVisible()) v.push_back(sub);
    return v;
  }

  static QString WindowName(const QWidget* w) {
    const QWidget* inner = w;
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && sub->widget()) inner = sub->widget();
    return inner->objectName().isEmpty() ? QString::fromLatin1(inner->metaObject()->className())
                                         : inner->objectName();
  }

  void Look(QWidget* w, const QString& name) {
    w->ensurePolished();
    if (w->layout()) w->layout()->activate();
    QCoreApplication::processEvents();
    for (fit::Offender& o : fit::Check(w, name)) found_.push_back(o);
    // The status panels that hold a value (every panel of a keyed bar that
    // is not a free text), for the count in the report.
    for (const QLabel* l : w->findChildren<QLabel*>())
      if (l->property("readOut").isValid() && !l->property("freeText").toBool() && l->isVisibleTo(w) &&
          !l->text().trimmed().isEmpty())
        ++valuePanels_;
    drawing::SaveScreenshot(w, Prefix() + QStringLiteral("-") + name);
  }

  // Each child window lies whole inside the main window's area, its own
  // bars in sight.
  void LookAtArea(const QString& name) {
    const QRect area = main->mdiArea->viewport()->rect();
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
      if (!sub->isVisible() || area.contains(sub->geometry())) continue;
      fit::Offender o;
      o.window = name + QStringLiteral("-") + WindowName(sub);
      o.control = WindowName(sub);
      const QRect inside = sub->geometry() & area;
      o.missing = std::max(sub->height() - inside.height(), sub->width() - inside.width());
      o.what = QStringLiteral("outside the main window's area");
      found_.push_back(o);
    }
  }

  // The labels a view draws on its picture stand whole inside it and apart
  // from each other (the time labels of the signal view, the axis labels
  // of the spectrum, the letters and distances of the orbit).
  // The number of labels looked at.
  std::size_t LookAtLabels(QMdiSubWindow* sub, const QString& name) {
    std::vector<std::pair<QRect, QString>> labels;
    QRect picture;
    if (auto* v = qobject_cast<frmViewSignal*>(sub->widget())) {
      const SignalScene scene = v->Scene();
      const QFontMetrics fm(scene.font);
      for (const SceneText& t : scene.gridLabels)
        labels.emplace_back(QRect(t.at, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      for (const ChannelScene& c : scene.channels)
        for (const SceneText& t : c.scaleTexts)
          labels.emplace_back(QRect(t.at, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      picture = QRect(0, 0, v->State().PictureWidth, v->State().PictureHeight);
    } else if (auto* v = qobject_cast<frmViewSpectr*>(sub->widget()); v && v->Scene() && v->Scene()->drawn) {
      const SpectrScene& scene = *v->Scene();
      const QFontMetrics fm(v->pctSpectr->font());
      for (const QRect& box : SpectrAxisLabelBoxes(scene, fm, 0)) labels.emplace_back(box, QString());
      picture = QRect(0, 0, scene.W, scene.H);
    } else if (auto* v = qobject_cast<frmViewTraectoria*>(sub->widget()); v && v->Scene().drawn) {
      const QFontMetrics fm(v->pctTraectoria->font());
      for (const TraectoriaText& t : v->Scene().texts)
        labels.emplace_back(QRect(t.topLeft, QSize(fm.horizontalAdvance(t.text), fm.height())), t.text);
      picture = QRect(0, 0, v->Scene().W, v->Scene().H);
    } else if (auto* v = qobject_cast<frmViewSpectrum*>(sub->widget())) {
      const CascadePicture c = CascadePictureOf(v->State, v->Spectra(), 0);
      for (const CascadeLabel& l : CascadeAxisLabels(c, QFontMetrics(v->pctSpectrum->font())))
        labels.emplace_back(l.box, l.text);
      picture = QRect(0, 0, c.W, c.H);
    } else if (auto* v = dynamic_cast<frmViewFormaRotor*>(sub->widget())) {
      const FormaRotorFrameState& state = v->State();
      for (const FormaPolarLabel& l :
           FormaPolarLabels(state.size, QFontMetrics(v->pctForma->font()), state.scale))
        labels.emplace_back(l.box, l.text);
      picture = QRect(QPoint(0, 0), state.size);
    } else {
      return 0;
    }
    auto add = [&](const QString& text, int missing, const QString& what) {
      fit::Offender o;
      o.window = name;
      o.control = QStringLiteral("picture label");
      o.text = text;
      o.missing = std::max(1, missing);
      o.what = what;
      found_.push_back(o);
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto& [box, text] = labels[i];
      if (!picture.contains(box))
        add(text, std::max(box.width() - (box & picture).width(), box.height() - (box & picture).height()),
            QStringLiteral("cut by the picture's edge"));
      // Apart: a pixel at least between two labels side by side.
      for (std::size_t j = i + 1; j < labels.size(); ++j)
        if (box.adjusted(-1, 0, 1, 0).intersects(labels[j].first))
          add(text + QStringLiteral(" / ") + labels[j].second,
              (box.adjusted(-1, 0, 1, 0) & labels[j].first).width(),
              QStringLiteral("runs into another label"));
    }
    return labels.size();
  }

  // Each page of the window's tab controls in turn, then the page it had.
  void LookAtTabs(QWidget* w, const QString& name) {
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
      if (!tabs->isVisibleTo(w)) continue;
      const int shown = tabs->currentIndex();
      for (int i = 0; i < tabs->count(); ++i) {
        if (i == shown || !tabs->isTabEnabled(i)) continue;
        tabs->setCurrentIndex(i);
        Flush();
        Look(w, name + QStringLiteral("-tab%1").arg(i));
      }
      tabs->setCurrentIndex(shown);
      Flush();
    }
  }

  // A top-level window has, a turn of the event loop after it went on the
  // screen, the size it went there with.
  void LookAtShownSize(const QWidget* w, const QString& name) {
    if (!w->isWindow()) return;
    const QSize shown = shownSizes_.At(w);
    if (!shown.isValid() || shown == w->size()) return;
    fit::Offender o;
    o.window = name;
    o.control = WindowName(w);
    o.text = QStringLiteral("%1x%2 -> %3x%4")
                 .arg(shown.width())
                 .arg(shown.height())
                 .arg(w->width())
                 .arg(w->height());
    o.missing = std::max(std::abs(w->width() - shown.width()), std::abs(w->height() - shown.height()));
    o.what = QStringLiteral("size changed after the window was shown");
    found_.push_back(o);
  }

  // Prints every offender, by window, control and missing pixels, and fails on any.
  void Report() {
    int cutValues = 0;
    for (const fit::Offender& o : found_) cutValues += o.what == QLatin1String("value cut") ? 1 : 0;
    std::printf("%d controls do not fit (%s), %d of %d value panels cut:\n%s",
                static_cast<int>(found_.size()), qPrintable(Prefix()), cutValues, valuePanels_,
                fit::Describe(found_).c_str());
    std::fflush(stdout);
    EXPECT_TRUE(found_.empty()) << fit::Describe(found_);
  }

  // Opens each window of the menus, looks at it and closes it again.
  void MenuWindowsFit() {
    Look(main, QStringLiteral("frmMain"));
    for (const Opener& op : MenuWindows()) {
      const QString command = CommandName(op.id, op.index);
      Trigger(mnuViewChannel, op.channel);
      Flush();
      Flush();
      if (op.view != kNoView) {
        Trigger(static_cast<CommandId>(op.view));
        Flush();
      }
      std::vector<QPointer<QWidget>> before;
      for (QWidget* w : Windows()) before.emplace_back(w);
      int seen = 0;
      dialogs::Script::Clear();
      // A modal window is looked at while it is up, then rejected.
      auto drive = [&](QDialog* d) {
        ++seen;
        Flush();
        LookAtShownSize(d, command + QStringLiteral("-") + WindowName(d));
        Look(d, command + QStringLiteral("-") + WindowName(d));
        LookAtTabs(d, command + QStringLiteral("-") + WindowName(d));
        d->reject();
      };
      dialogs::Script::PushModal(drive);
      if (op.prepare) op.prepare();
      Trigger(op.id, op.index);
      Flush();
      // A window item with a check mark that was set (by the store) has
      // just closed its window: once more opens it.
      if (Action(op.id, op.index)->isCheckable() && !Checked(op.id, op.index)) {
        Trigger(op.id, op.index);
        Flush();
      }
      for (QWidget* w : Windows()) {
        if (std::find(before.begin(), before.end(), w) != before.end()) continue;
        ++seen;
        LookAtShownSize(w, command + QStringLiteral("-") + WindowName(w));
        Look(w, command + QStringLiteral("-") + WindowName(w));
        LookAtTabs(w, command + QStringLiteral("-") + WindowName(w));
        // The channel grids show other captions for input in hertz.
        if (auto* hertz = w->findChild<QRadioButton*>(QStringLiteral("optType_1"));
            hertz && !hertz->isChecked()) {
          hertz->click();
          Flush();
          Look(w, command + QStringLiteral("-") + WindowName(w) + QStringLiteral("-optType_1"));
        }
      }
      EXPECT_GT(seen, 0) << command.toStdString() << " opened no window"
                         << (Enabled(op.id, op.index) ? "" : " (disabled)");
      DropModalDrives();
      dialogs::Script::Clear();
      for (QWidget* w : Windows())
        if (std::find(before.begin(), before.end(), w) == before.end() && !qobject_cast<QMdiSubWindow*>(w))
          w->close();
      Flush();
      UnloadViewForms();
      Flush();
    }
    Report();
  }

  // Each window layout on the whole screen: every child window as placed.
  void LayoutsFit() {
    const int layouts = static_cast<int>(ArrayActions(mnuViewStyle).size());
    ASSERT_EQ(layouts, 11);
    // The orbit pair active, so that the orbit draws its grid.
    Trigger(mnuViewChannel, kOrbitPair);
    Flush();
    for (int style = 0; style < layouts; ++style) {
      Trigger(mnuViewStyle, style);
      Flush();
      for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
        if (sub->isVisible()) {
          Look(sub, QStringLiteral("layout%1-%2").arg(style).arg(WindowName(sub)));
          LookAtLabels(sub, QStringLiteral("layout%1-%2").arg(style).arg(WindowName(sub)));
        }
      LookAtArea(QStringLiteral("layout%1").arg(style));
      Look(main, QStringLiteral("layout%1-frmMain").arg(style));
      // The parameter table with the columns of each measurement type,
      // held in the window's width.
      for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
        if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewTable")) continue;
        QWidget* grid = sub->findChild<QWidget*>(QStringLiteral("MSFlexGrid1"));
        ASSERT_TRUE(grid);
        grid->setProperty("fitsWidth", true);
        const int active = ActiveChannel;
        for (const int channel : kTableChannels) {
          Trigger(mnuViewChannel, channel);
          Flush();
          Look(sub, QStringLiteral("layout%1-frmViewTable-channel%2").arg(style).arg(channel));
          // At the first-start size the names stand whole too (a shortened
          // one keeps its whole text in its tool tip).
          if (auto* table = qobject_cast<QTableWidget*>(grid); table && main->size() == frmMain::kFirstSize)
            for (int r = 0; r < table->rowCount(); ++r)
              for (int c = 0; c < table->columnCount(); ++c)
                if (const QTableWidgetItem* item = table->item(r, c);
                    item && !table->isColumnHidden(c) && Shortened(*item)) {
                  fit::Offender o;
                  o.window = QStringLiteral("layout%1-frmViewTable-channel%2").arg(style).arg(channel);
                  o.control = QStringLiteral("MSFlexGrid1[%1,%2]").arg(r).arg(c);
                  o.text = item->text();
                  o.missing = 1;
                  o.what = QStringLiteral("shortened at the first-start size");
                  found_.push_back(o);
                }
        }
        Trigger(mnuViewChannel, active);
        Flush();
      }
    }
    Report();
  }

  Size size_ = Size::Default;
  ShownSizes shownSizes_;
  QTemporaryDir files_;
  std::vector<fit::Offender> found_;
  int valuePanels_ = 0;
};

// The parameter table of a record like the simulated module's at the
// factory settings (every channel a vibration channel, the engineer's
// places and directions, values of five digits) in the layout "Таблица +
// Сигнал" at 11 pt: its names and headers stand whole, as at the default
// font (a shortened one would keep its whole text in its tool tip).
TEST_F(WindowFit, ParameterTableOfAVibrationRecordAt11pt) {
  Start(Size::Large);
  reporttest::Rec r;
  const char* const places[] = {"Крышка турбины", "Крестовина верхняя", "Подпятник", "Статор", "НГП", "ВГП"};
  const char* const directs[] = {"Горизонтальное", "Вертикальное", "Осевое", "Радиальное", "ВБ", "ЛБ"};
  for (int n = 1; n <= 11; ++n) {
    reporttest::Chan c;
    c.type = 1;
    c.place = QString::fromUtf8(places[n % 6]);
    c.direct = QString::fromUtf8(directs[n % 6]);
    c.ku = 0.5f;
    c.code = reporttest::Square(0, 1000 + 1500 * n);
    r.channels[n] = c;
  }
  const QString path = QDir(files_.path()).filePath(QStringLiteral("vibration.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(r));
  dialogs::Script::Clear();
  dialogs::Script::PushText(path);
  Trigger(mnuFileOpen);
  Flush();
  ASSERT_EQ(PathFileData, path);
  dialogs::Script::Clear();
  if (Checked(mnuViewScan)) Trigger(mnuViewScan);
  Trigger(mnuViewStyle, 9);
  Flush();
  ActiveChannel = 1;
  AccountAllAndRefresh(1);
  Flush();
  int tables = 0;
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
    if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewTable")) continue;
    ++tables;
    auto* table = sub->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid1"));
    ASSERT_TRUE(table);
    ASSERT_GE(table->rowCount(), 12);
    Look(sub, QStringLiteral("vibration-frmViewTable"));
    for (int row = 0; row < table->rowCount(); ++row)
      for (int col = 0; col < table->columnCount(); ++col)
        if (const QTableWidgetItem* item = table->item(row, col);
            item && !table->isColumnHidden(col) && Shortened(*item)) {
          fit::Offender o;
          o.window = QStringLiteral("vibration-frmViewTable");
          o.control = QStringLiteral("MSFlexGrid1[%1,%2]").arg(row).arg(col);
          o.text = item->text();
          o.missing = 1;
          o.what = QStringLiteral("shortened");
          found_.push_back(o);
        }
  }
  EXPECT_EQ(tables, 1);
  Report();
}

// The views of the first layout placed while the main status bar had one
// row, the main window 1024 x 720; then a record opens from a folder with a
// long name, and the bar takes another row for its path: each view, its own
// status bar included, still lies inside the area.
TEST_F(WindowFit, ViewsKeepTheirBarsWhenTheMainBarTakesARow) {
  Start(Size::Large);
  main->resize(1024, 720);
  PathFileData.clear();
  OutPathFileDataToStatusBar();
  Trigger(mnuViewStyle, 1);
  Flush();
  const int rows = main->StatusBar->Rows();
  const int height = main->mdiArea->viewport()->height();

  const QString folder =
      QDir(files_.path())
          .filePath(QStringLiteral("Протоколы испытаний гидроагрегата № 2 после капитального ремонта, пуск"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = QDir(folder).filePath(QStringLiteral("Номинальный режим, 250 МВт.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(SmallRecord()));
  dialogs::Script::Clear();
  dialogs::Script::PushText(path);
  Trigger(mnuFileOpen);
  Flush();
  ASSERT_EQ(PathFileData, path);
  ASSERT_GT(main->StatusBar->Rows(), rows);
  ASSERT_LT(main->mdiArea->viewport()->height(), height);
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
    if (sub->isVisible()) Look(sub, QStringLiteral("second-row-") + WindowName(sub));
  LookAtArea(QStringLiteral("second-row"));
  Report();
}

// The first layout in a main window the user made small (760 x 600): the
// views' pictures are low, and their labels still stand whole and apart.
TEST_F(WindowFit, ViewLabelsInASmallMainWindow) {
  Start(Size::Large);
  main->resize(760, 600);
  Trigger(mnuViewChannel, kOrbitPair);
  Trigger(mnuViewStyle, 1);
  Flush();
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
    if (sub->isVisible()) {
      Look(sub, QStringLiteral("small-") + WindowName(sub));
      LookAtLabels(sub, QStringLiteral("small-") + WindowName(sub));
    }
  LookAtArea(QStringLiteral("small"));
  Report();
}

// Each window that keeps its place from one opening to the next opens where
// it was closed: the place it stores is the one it is put back at, of the
// same kind (its client area's), so that it does not creep by its frame at
// every opening. (Offscreen, the frame the platform gives is known at once;
// under a window manager it is known only once the window is framed, after
// the place is put back: there a frame's place put back as the client area's
// moved the window by its frame at every opening.)
TEST_F(WindowFit, PlacedWindowsOpenWhereTheyWereClosed) {
  Start(Size::Large);
  struct Placed {
    const char* name;
    std::function<QWidget*()> open;
    const bool* loaded;
    const char* keyX;
    const char* keyY;
  };
  const Placed placed[] = {
      {"frmViewMarker", [] { return static_cast<QWidget*>(frmViewMarker::Show()); }, &ViewMarkerLoaded,
       "ViewMarkerX", "ViewMarkerY"},
      {"frmViewColorProperty", [] { return static_cast<QWidget*>(frmViewColorProperty::Show()); },
       &ViewColorPropertyLoaded, "ViewColorPropertyX", "ViewColorPropertyY"},
      {"frmStatusFileRecord", [] { return static_cast<QWidget*>(frmStatusFileRecord::Show()); },
       &StatusFileRecordLoaded, "ViewStatusFileRecordX", "ViewStatusFileRecordY"},
      {"frmServiceSoundAlarm", [] { return static_cast<QWidget*>(frmServiceSoundAlarm::Show()); },
       &ServiceSoundAlarmLoaded, "ViewServiceSoundAlarmX", "ViewServiceSoundAlarmY"},
  };
  int n = 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.name);
    QWidget* w = p.open();
    Flush();
    ASSERT_TRUE(w && w->isVisible());
    // The engineer moves it (by its frame).
    const QPoint to(250 + 30 * n, 150 + 20 * n);
    ++n;
    w->move(to);
    Flush();
    const QRect client = w->geometry();
    const QRect frame = w->frameGeometry();
    ASSERT_EQ(frame.topLeft(), to);
    for (int opening = 0; opening < 3; ++opening) {
      ASSERT_TRUE(formhost::UnloadByFlag(p.loaded));
      Flush();
      EXPECT_EQ(GetSettingLong(QStringLiteral("Config"), QLatin1String(p.keyX), -1),
                client.x() * kTwipsPerPixel);
      EXPECT_EQ(GetSettingLong(QStringLiteral("Config"), QLatin1String(p.keyY), -1),
                client.y() * kTwipsPerPixel);
      w = p.open();
      Flush();
      ASSERT_TRUE(w && w->isVisible());
      EXPECT_EQ(w->geometry().topLeft(), client.topLeft()) << "opening " << opening + 1;
      EXPECT_EQ(w->frameGeometry().topLeft(), frame.topLeft()) << "opening " << opening + 1;
    }
    formhost::UnloadByFlag(p.loaded);
    Flush();
  }
}

// At 11 pt, the rotor form of a generator with many poles and its spokes
// numbered, and the cascade, each at sizes from small to large: their
// numbers stand whole inside the picture and apart from each other (a pole
// number, a spoke number, a scale value; a frequency, an amplitude).
TEST_F(WindowFit, PolarAndCascadeLabelsAt11pt) {
  Start(Size::Large);
  SpicaV = 1;
  SpicaP = 1;
  SpicaD = 1;
  const QSize sizes[] = {{360, 300}, {520, 420}, {700, 460}, {1000, 700}};
  Trigger(mnuViewChannel, kTurnCoil);
  Flush();
  Trigger(mnuViewFormaRotor);
  Flush();
  for (const int poles : {12, 48, 72, 96, 120}) {
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
      if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewFormaRotor")) continue;
      for (const QSize& size : sizes) {
        sub->resize(size);
        Flush();
        // The generator's poles (the record's header gives its own at the
        // open) and the form laid over as many, drawn again.
        Polus = FormaRotorPoles = poles;
        SpicaN = poles / 6;
        dynamic_cast<frmViewFormaRotor*>(sub->widget())->BuildFormaRotor();
        EXPECT_GT(LookAtLabels(sub, QStringLiteral("poles%1-%2x%3-frmViewFormaRotor")
                                        .arg(poles)
                                        .arg(size.width())
                                        .arg(size.height())),
                  7u)  // the scale's values and more
            << poles << " poles, " << size.width() << "x" << size.height();
      }
    }
  }
  UnloadViewForms();
  Flush();
  Trigger(mnuViewChannel, kVelocity);
  Flush();
  Trigger(mnuViewSpectrum);
  Flush();
  int seen = 0;
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
    if (!sub->isVisible() || WindowName(sub) != QLatin1String("frmViewSpectrum")) continue;
    ++seen;
    for (const QSize& size : sizes) {
      sub->resize(size);
      Flush();
      EXPECT_GT(
          LookAtLabels(sub, QStringLiteral("%1x%2-frmViewSpectrum").arg(size.width()).arg(size.height())),
          10u);
    }
  }
  EXPECT_EQ(seen, 1);
  Report();
}

// The recording status window at 11 pt shows its lines whole, for a file
// of a few megabytes and for one of a terabyte.
TEST_F(WindowFit, RecordingStatusAt11pt) {
  Start(Size::Large);
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  for (const double bytes : {1595964.0, 1099511627775.0}) {
    w->ShowFigures(bytes, 2.0e12, 100 * 3600 - 1);
    Flush();
    EXPECT_TRUE(w->lblInfo->text().endsWith(QStringLiteral(" байт)"))) << w->lblInfo->text().toStdString();
    Look(w, QStringLiteral("frmStatusFileRecord-%1").arg(bytes, 0, 'f', 0));
  }
  frmStatusFileRecord::Unload();
  Flush();
  Report();
}

TEST_F(WindowFit, MenuWindowsAtDefaultFont) {
  Start(Size::Default);
  MenuWindowsFit();
}

TEST_F(WindowFit, MenuWindowsAt11pt) {
  Start(Size::Large);
  MenuWindowsFit();
}

TEST_F(WindowFit, LayoutsAtDefaultFont) {
  Start(Size::Default);
  LayoutsFit();
}

TEST_F(WindowFit, LayoutsAt11pt) {
  Start(Size::Large);
  LayoutsFit();
}

}  // namespace
