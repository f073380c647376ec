#include "mainwindow/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "core/modDialogs.h"

namespace {
QPointer<frmMain> g_main;
}  // namespace

QString ProgramVersionText() {
#ifdef KELVORA_PROGRAM_VERSION
  return QStringLiteral(KELVORA_PROGRAM_VERSION);
#else
  return QCoreApplication::applicationVersion();
#endif
}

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

  mnuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuFileExit = mnuFile->addAction(QStringLiteral("Выход"));
  mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
  connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);

  // Message boxes and file dialogs are owned by this window from now on.
  SetDialogOwner(this);
}

frmMain::~frmMain() { SetDialogOwner(nullptr); }

void frmMain::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void frmMain::mnuFileExit_Click() { close(); }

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
