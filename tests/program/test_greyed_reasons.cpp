// Every greyed command says why. The walk finds the commands itself: every
// action of every menu, pop-up menu and toolbar of every window the program
// has open (the menu bar's titles, submenus, the views' pop-ups, the tray's
// menu, a view's own toolbar, the menus Qt makes itself), in the states a
// record, a holder and the active channel's type put them in. A greyed
// action the engineer can reach with no reason in its status tip is named
// with the state it was met in.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidgetAction>
#include <map>

#include "InstallAllSubsystems.h"
#include "acquisition/acq_fixture.h"
#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/modGlobal.h"
#include "model/modGlobalSettings.h"
#include "program/record_files.h"
#include "reports/modOpenWithDesktop.h"
#include "signalview/frmViewMarker.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

using scriptedmain::Flush;

namespace {

// Where an action is met: its container's object name (or class) and its
// own name (or text).
QString Where(const QWidget* container, const QAction* a) {
  QString c = container->objectName();
  if (c.isEmpty()) c = QString::fromLatin1(container->metaObject()->className());
  QString n = a->objectName();
  if (n.isEmpty()) n = a->text().isEmpty() ? a->iconText() : a->text();
  return c + QLatin1Char('/') + n + QStringLiteral(" \u00AB") + a->text().remove(QLatin1Char('&')) +
         QStringLiteral("\u00BB");
}

// Whether the items of a menu can be reached: a pop-up menu (its action
// in no menu) can; a submenu or a menu of the bar when its action is shown
// in a menu that can be reached or on the bar.
bool Reachable(QMenu* menu, int depth = 0) {
  const QAction* own = menu->menuAction();
  bool placed = false;
  for (QObject* o : own->associatedObjects()) {
    if (o == menu) continue;
    if (qobject_cast<QMenuBar*>(o)) {
      placed = true;
      if (own->isVisible()) return true;
    } else if (auto* parent = qobject_cast<QMenu*>(o)) {
      placed = true;
      if (own->isVisible() && depth < 8 && Reachable(parent, depth + 1)) return true;
    }
  }
  return !placed;
}

class GreyedReasons : public scriptedmain::ScriptedMainTest {
 protected:
  // Everything shown follows the state: the menus, the toolbars, the
  // status bars, the views.
  void Refresh() {
    RefreshToolbarChannels();
    RefreshToolbarMainMenu();
    RefreshStatusBar();
    AccountAllAndRefresh(1);
    acqfixture::TurnUntilRefreshed();
    Flush();
  }

  // Walks every action of every menu, menu bar and toolbar of the program,
  // and every button of its tool windows (the windows of their own beside
  // the main window), in the state named `state`; each greyed one without a
  // reason is noted (with the first state it was met in).
  void Walk(const QString& state) {
    ++walks_;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == main || !top->isVisible()) continue;
      for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(top) || qobject_cast<QToolBar*>(b->parentWidget())) continue;
        ++seen_;
        if (b->isEnabled()) continue;
        ++greyed_;
        if (!b->toolTip().isEmpty() && !b->statusTip().isEmpty()) continue;
        QString where = top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                    : top->objectName();
        where += QLatin1Char('/') + b->objectName() + QStringLiteral(" \u00AB") + b->text() +
                 QStringLiteral("\u00BB");
        if (!offenders_.count(where)) offenders_[where] = state;
      }
    }
    for (QWidget* w : QApplication::allWidgets()) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu && !qobject_cast<QMenuBar*>(w) && !qobject_cast<QToolBar*>(w)) continue;
      if (menu && !Reachable(menu)) continue;
      for (QAction* a : w->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        // A toolbar's empty spacer: no command, nothing to point at.
        if (a->text().isEmpty() && a->iconText().isEmpty() && a->icon().isNull()) continue;
        ++seen_;
        if (a->isEnabled()) continue;
        ++greyed_;
        if (!a->statusTip().isEmpty()) continue;
        const QString where = Where(w, a);
        if (!offenders_.count(where)) offenders_[where] = state;
      }
    }
  }

  // The offenders, one a line.
  QString Offenders() const {
    QString s;
    for (const auto& [where, state] : offenders_)
      s += where + QStringLiteral(" (") + state + QStringLiteral(")\n");
    return s;
  }

  std::map<QString, QString> offenders_;
  int walks_ = 0, seen_ = 0, greyed_ = 0;
};

TEST_F(GreyedReasons, EveryGreyedCommandInEveryMenuAndToolbarSaysWhy) {
  for (QAction* a : ArrayActions(mnuFileRecentFile)) a->setVisible(true);
  Walk(QStringLiteral("the start, no record"));

  // A record of four channels, the signal window open.
  const QString a = Write("a.klv", recordfiles::Record(1000, 24, {1, 2, 3, 4}, 7.5, "Станция А"));
  const QString b =
      Write("b.klv", recordfiles::Record(1000, 24, {1, 2, 3, 4}, 7.5, "Станция Б", 0, 4 * 4096));
  DataSave = true;
  ASSERT_TRUE(Host().OpenFile(a));
  Flush();
  if (!Checked(mnuViewSignal)) Trigger(mnuViewSignal);
  Refresh();
  Walk(QStringLiteral("a record open"));
  // The markers' window over a record without markers: nothing to delete
  // or clear.
  MarkerN = 0;
  frmViewMarker::Show();
  Refresh();
  Walk(QStringLiteral("the markers' window, no marker"));
  frmViewMarker::Unload();
  Flush();

  // Every type of the active channel, alone and overlaid, each view it
  // serves open.
  const std::int32_t active = ActiveChannel;
  for (const bool overlay : {false, true}) {
    if (Checked(mnuViewImposition) != overlay) Trigger(mnuViewImposition);
    for (int t = 0; t <= 16; ++t) {
      ChannelType(active) = t;
      ChannelType(active + 1) = t;
      Refresh();
      const QString state =
          QStringLiteral("active channel of type %1%2").arg(t).arg(overlay ? ", overlaid" : "");
      Walk(state);
      for (const CommandId view : {mnuViewSpectr, mnuViewSpectrum, mnuViewTraectoia, mnuViewFormaRotor,
                                   mnuViewParameters, mnuViewTable})
        if (Enabled(view) && !Checked(view)) Trigger(view);
      Refresh();
      Walk(state + QStringLiteral(", its views open"));
    }
  }
  // The reasons say what would open them: a runout channel, the overlay.
  ChannelType(active) = 5;
  if (Checked(mnuViewImposition)) Trigger(mnuViewImposition);
  Refresh();
  EXPECT_TRUE(Action(mnuSignalBeginPoint)->statusTip().contains(QStringLiteral("только у канала биения")))
      << Action(mnuSignalBeginPoint)->statusTip().toStdString();
  EXPECT_EQ(Action(mnuTraectoriaBeginPoint)->statusTip(), Action(mnuSignalBeginPoint)->statusTip());
  EXPECT_TRUE(
      Action(mnuSignalViewColorProperty)->statusTip().contains(QStringLiteral("при наложении сигналов")))
      << Action(mnuSignalViewColorProperty)->statusTip().toStdString();
  ChannelType(active) = 0;
  ChannelType(active + 1) = 0;

  // The signal's cursor and selection.
  for (const int cursor : {-1, 0, 1}) {
    for (QAction* c : ArrayActions(mnuSignalCursor)) c->setChecked(false);
    if (cursor >= 0) SetRadio(mnuSignalCursor, cursor);
    for (const bool selection : {false, true}) {
      SelectBegin = selection ? 100 : 0;
      SelectEnd = selection ? 900 : 0;
      Refresh();
      Walk(QStringLiteral("cursor %1, %2").arg(cursor).arg(selection ? "a selection" : "no selection"));
    }
  }

  // Channels that are off shown greyed rather than hidden.
  VisibleChannels = false;
  Refresh();
  Walk(QStringLiteral("channels that are off shown"));
  VisibleChannels = true;

  // A channel with no begin point for each reason: the offset accounted,
  // the constant filtered.
  for (bool* option : {&AccountOffset, &StatusFilterConst}) {
    const bool was = *option;
    *option = true;
    Refresh();
    Walk(QStringLiteral("a runout channel without its begin point"));
    *option = was;
  }

  // The cascade's count of spectra at its two ends.
  ChannelType(active) = 5;
  Refresh();
  if (!Checked(mnuViewSpectrum)) Trigger(mnuViewSpectrum);
  Refresh();
  QToolBar* cascade = nullptr;
  for (QToolBar* bar : main->findChildren<QToolBar*>())
    if (bar->objectName() == QLatin1String("Toolbar")) cascade = bar;
  ASSERT_NE(cascade, nullptr) << "the cascade's toolbar";
  for (const char* key : {"Plus", "Minus"}) {
    QAction* button = cascade->findChild<QAction*>(QString::fromLatin1(key));
    if (!button)
      for (QAction* x : cascade->actions())
        if (x->objectName() == QLatin1String(key)) button = x;
    ASSERT_NE(button, nullptr) << key;
    for (int i = 0; i < 10 && button->isEnabled(); ++i) button->trigger();
    EXPECT_FALSE(button->isEnabled()) << key;
    Refresh();
    Walk(QStringLiteral("the cascade at its %1 end").arg(QString::fromLatin1(key)));
  }

  // The child windows maximised and minimised: their own menus grey their
  // moves.
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList()) {
    sub->showMaximized();
    Flush();
    Walk(QStringLiteral("a child window maximised"));
    sub->showMinimized();
    Flush();
    Walk(QStringLiteral("a child window minimised"));
    sub->showNormal();
    Flush();
  }

  // Scanning the channels.
  Trigger(mnuViewScan);
  Refresh();
  Walk(QStringLiteral("scanning"));
  Trigger(mnuViewScan);
  Refresh();

  // Held: the stationary mode, a report.
  for (const RecordHolder who : {RecordHolder::StationaryMode, RecordHolder::Report}) {
    const HoldRecord hold(who, QString());
    ASSERT_TRUE(hold.Taken());
    Refresh();
    Walk(who == RecordHolder::Report ? QStringLiteral("a report") : QStringLiteral("the stationary mode"));
  }
  Refresh();

  // A long record in blocks: the first, a middle and the last block.
  ASSERT_TRUE(Host().OpenFile(b));
  Refresh();
  Walk(QStringLiteral("a record in blocks, the first block"));
  Trigger(mnuViewBlockNext);
  Refresh();
  Walk(QStringLiteral("a record in blocks, the second block"));
  Trigger(mnuViewBlockLast);
  Refresh();
  Walk(QStringLiteral("a record in blocks, the last block"));

  // A measurement in memory and a recording to a file, while they run and
  // what each leaves.
  for (const int modeRec : {1, 0}) {
    recordkinds::MeasurementSetup(modeRec, data_.path());
    DataSave = true;
    SimModule sim(acqfixture::SimClock(4) + acqfixture::kCounter);
    ASSERT_TRUE(Trigger(mnuFileRecord));
    ASSERT_TRUE(acqfixture::TickUntil([] { return RecordPosition >= 1024 || RecordingActive == 0; }));
    Flush();
    Walk(modeRec ? QStringLiteral("a measurement running") : QStringLiteral("a recording to a file running"));
    acqfixture::EndAndStop();
    ASSERT_TRUE(acqfixture::TickUntil([] { return RecordingActive == 0; }));
    Refresh();
    Walk(modeRec ? QStringLiteral("a measurement stopped") : QStringLiteral("a recording stopped"));
  }

  std::printf("%d walks, %d actions met, %d greyed\n", walks_, seen_, greyed_);
  EXPECT_TRUE(offenders_.empty()) << "greyed without a reason:\n" << Offenders().toStdString();
}

}  // namespace
