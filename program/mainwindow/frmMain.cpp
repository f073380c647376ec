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

#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modVersion.h"

namespace {

QPointer<frmMain> g_main;

// What core asks of the main window, answered whether or not the window
// exists yet.
class MainWindowHost : public MainHost {
 public:
  QWidget* Window() override { return g_main; }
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
  QString ActiveViewTag() override {
    QWidget* v = ActiveView();
    return v ? v->property("Tag").toString() : QString();
  }
  bool AddView(QWidget* view) override {
    if (!g_main || !view) return false;
    g_main->mdiArea->addSubWindow(view);
    view->show();
    return true;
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
  resize(1024, 720);

  mdiArea = new QMdiArea(this);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setBackground(QColor(128, 128, 128));
  setCentralWidget(mdiArea);

  BuildMenus();

  // Message boxes and file dialogs are owned by this window from now on.
  SetDialogOwner(this);
}

frmMain::~frmMain() { SetDialogOwner(nullptr); }

void frmMain::BuildMenus() {
  CreateCommands();
  OnCommand(mnuFileExit, mnuFileExit_Click);
  // The menu bar from the command table: its menus in table order, each
  // with its items and separators; the pop-up menus stay off the bar.
  QHash<QString, QMenu*> menus;
  for (const CommandDef& d : CommandTable()) {
    const QString parent = QString::fromUtf8(d.parent);
    switch (d.kind) {
      case CommandKind::Menu: {
        if (d.flags & kCmdPopup) {
          auto* m = new QMenu(this);
          m->setObjectName(QString::fromUtf8(d.name));
          menus.insert(m->objectName(), m);
          break;
        }
        QMenu* owner = menus.value(parent);
        QMenu* m = owner ? owner->addMenu(QString::fromUtf8(d.caption))
                         : menuBar()->addMenu(QString::fromUtf8(d.caption));
        m->setObjectName(QString::fromUtf8(d.name));
        menus.insert(m->objectName(), m);
        break;
      }
      case CommandKind::Item:
      case CommandKind::Element:
      case CommandKind::Separator:
        if (QMenu* m = menus.value(parent)) {
          if (d.kind == CommandKind::Separator)
            m->addSeparator();
          else
            m->addAction(Action(d.id, d.index));
        }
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

void mnuFileExit_Click() {
  if (g_main) g_main->close();
}

void frmMain::closeEvent(QCloseEvent* event) {
  event->accept();
  // The program ends with its main window (nothing happens when no event
  // loop runs, as in tests).
  QCoreApplication::quit();
}

frmMain* MainForm() { return g_main; }

frmMain* LoadMainForm() {
  if (g_main) return g_main;
  g_main = new frmMain;
  g_main->show();
  return g_main;
}

void InstallMainWindowHost() {
  static MainWindowHost host;
  SetMainHost(&host);
}
