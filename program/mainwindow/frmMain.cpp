/*
 * Creates the main window and answers core's requests to it through the MainHost interface.
 * InstallMainWindowHost registers the host; LoadMainForm starts the work that can run ahead,
 * constructs the window and then runs its load step. Both the host and the free functions reach
 * the window through g_main, which is null before the window exists and again after it is
 * destroyed, so they test it first. The constructor builds the menus from the command table, then
 * the toolbars, status bar and Window menu.
 */
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QTimer>

#include "core/KeyedStatusBar.h"
#include "core/MenuReasons.h"
#include "core/ProgramIcons.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modStart.h"
#include "model/modVersion.h"
#include "model/modGlobalCore.h"
#include "datafiles/modFileCommands.h"
#include "mainwindow/ViewFrameStyle.h"
#include "mainwindow/frmMain_internal.h"

namespace {

// The window deletes itself on close; a QPointer turns null then, where a plain pointer would
// dangle.
QPointer<frmMain> g_main;

// What core asks of the main window, answered whether or not the window
// exists yet.
class MainWindowHost : public MainHost {
 public:
  QWidget* Window() override { return g_main; }
  void DrawMainPicturesAhead() override {
    DrawProgramIconAhead();
    DrawToolbarPicturesAhead();
  }
  void LoadMain() override { LoadMainForm(); }
  void BringToFront() override {
    if (g_main) g_main->BringToFront();
  }
  void CloseMain() override {
    if (g_main) g_main->close();
  }
  QWidget* ActiveView() override {
    if (!g_main) return nullptr;
    QMdiSubWindow* sub = g_main->mdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
  }
  // Empty when no view is active, and also when the active view carries no "Tag" property.
  QString ActiveViewTag() override {
    QWidget* v = ActiveView();
    return v ? v->property("Tag").toString() : QString();
  }
  // The area wraps the view in a sub-window that becomes its parent. False means the view was not
  // taken, so it still belongs to the caller.
  bool AddView(QWidget* view) override {
    if (!g_main || !view) return false;
    QMdiSubWindow* sub = g_main->mdiArea->addSubWindow(view);
    // setStyle does not take ownership: the sub-windows share one style object, which must outlive
    // them.
    sub->setStyle(g_main->viewFrameStyle);
    ShowReasonsInSystemMenu(sub);
    // Placed before show(), so the view does not appear in one spot and then jump to another.
    PlaceNewView(sub);
    view->show();
    return true;
  }

  void StatusText(const QString& text) override {
    if (g_main && g_main->StatusBar) g_main->StatusBar->ShowMessage(text);
  }
  // The leading :: matters in these forwards: without it each method would call itself without
  // end.
  void RefreshToolbarChannels() override { ::RefreshToolbarChannels(); }
  void RefreshStatusBar() override { ::RefreshStatusBar(); }
  void RefreshToolbarMainMenu() override { ::RefreshToolbarMainMenu(); }
  void SetViewStyle() override { ::SetViewStyle(); }
  void BeginViewStyle() override { ::BeginViewStyle(); }
  bool ViewStyleStep() override { return ::ViewStyleStep(); }
  void SelectActiveChannel(std::int32_t channel) override { ::SelectActiveChannel(channel); }
  bool OpenFile(const QString& path) override {
    // OpenFile takes no path and goes by PathFileData, so this must be set first.
    PathFileData = path;
    return ::OpenFile();
  }
  bool OpenFileInTurns(const QString& path) override {
    PathFileData = path;
    return ::OpenFile(EventTurn::WithoutUserInput, OpenEnd::InTurns);
  }
  void RefreshBars() override {
    if (!g_main) return;
    if (g_main->ToolbarMain) g_main->ToolbarMain->setVisible(Checked(mnuViewToolbarMain));
    if (g_main->ToolbarChannels) g_main->ToolbarChannels->setVisible(Checked(mnuViewToolbarChannels));
    if (g_main->StatusBar) g_main->StatusBar->setVisible(Checked(mnuViewStatusBar));
  }
};

}  // namespace

QString BuildMainCaption() {
  return QStringLiteral("Kelvora v") + ProgramVersionText() +
         QStringLiteral(" (Турбинный виброрегистратор ТВР-12)");
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(BuildMainCaption());
  resize(kFirstSize);

  mdiArea = new QMdiArea(this);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setBackground(QColor(128, 128, 128));
  setCentralWidget(mdiArea);
  // After the area: the view windows' frames go before their style does.
  viewFrameStyle = new ViewFrameStyle;
  viewFrameStyle->setParent(this);
  KeepChildWindowsInside(mdiArea);

  BuildMenus();
  // Every menu says why a greyed item cannot run, as the toolbar does.
  ShowReasonsInMenus(this);
  BuildToolbars();
  BuildStatusBar();
  BuildWindowMenu();

  // Only created and connected here; the timer is not started.
  TimerScan = new QTimer(this);
  TimerScan->setObjectName(QStringLiteral("TimerScan"));
  connect(TimerScan, &QTimer::timeout, this, [] { TimerScan_Timer(); });

  // Message boxes and file dialogs are owned by this window from now on.
  SetDialogOwner(this);
}

// Stops later message boxes and file dialogs from being given a destroyed window as owner.
frmMain::~frmMain() { SetDialogOwner(nullptr); }

QMdiSubWindow* frmMain::SubWindowOf(const QWidget* view) const {
  if (!view) return nullptr;
  for (QMdiSubWindow* sub : mdiArea->subWindowList())
    if (sub->widget() == view) return sub;
  return nullptr;
}

void frmMain::BuildMenus() {
  CreateCommands();
  OnCommand(mnuFileExit, mnuFileExit_Click);
  // Every menu of the command table becomes a QMenu carried by its own action (its Enabled and
  // Visible apply to the menu); bar menus in table order, submenus at their row, pop-ups off the bar.
  QHash<QString, QMenu*> menus;
  // One pass is enough only while a menu's row stands before the rows that name it as parent.
  // Otherwise the lookup gives null: a submenu would land on the menu bar, and an item or
  // separator would be left out.
  for (const CommandDef& d : CommandTable()) {
    QMenu* owner = menus.value(QString::fromUtf8(d.parent));
    switch (d.kind) {
      case CommandKind::Menu: {
        auto* m = new QMenu(QString::fromUtf8(d.caption), this);
        m->setObjectName(QString::fromUtf8(d.name));
        QAction* a = Action(d.id);
        a->setMenu(m);
        menus.insert(m->objectName(), m);
        // Leaves after the menu went into menus, so a pop-up stays off the bar but its items still
        // find it.
        if (d.flags & kCmdPopup) break;
        if (owner)
          owner->addAction(a);
        else
          menuBar()->addAction(a);
        break;
      }
      case CommandKind::Separator:
        if (owner) owner->addSeparator();
        break;
      case CommandKind::Item:
      case CommandKind::Element:
        if (owner) owner->addAction(Action(d.id, d.index));
        break;
      case CommandKind::Array:
      case CommandKind::Button:
        break;
    }
  }
}

void frmMain::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// Asks the window to close instead of deleting it, so that closeEvent can still refuse.
void mnuFileExit_Click() {
  if (g_main) g_main->close();
}

frmMain* MainForm() { return g_main; }

frmMain* LoadMainForm() {
  if (g_main) return g_main;
  return LoadMainForm(CommandLineText(QCoreApplication::arguments()));
}

frmMain* LoadMainForm(const QString& commandLine) {
  if (g_main) return g_main;
  // The start file, the run mark and the pictures are begun before the constructor, so that they
  // proceed while the window is built.
  ReadStartFileAheadOf(commandLine);
  MarkRunUnderWay();
  DrawProgramIconAhead();
  DrawToolbarPicturesAhead();
  // g_main is set only once the constructor has returned, so MainForm gives nullptr during
  // construction. The load step comes after the assignment and can be reached through the host.
  g_main = new frmMain;
  g_main->MDIForm_Load(commandLine);
  return g_main;
}

void InstallMainWindowHost() {
  // Static, because core keeps using the host through the pointer after this function returns.
  static MainWindowHost host;
  SetMainHost(&host);
}
