/*
 * Lists the files of one folder that match one extension pattern and opens the one double-clicked.
 * The folder follows InitDirOpen through InitialDir, the pattern is chosen when the window is
 * built, and Fill rebuilds the list from both. A double click passes the chosen path to the open
 * dispatch in PathFileData. The window's place is stored in twips on destruction and taken back at
 * the first resize event, while ApplyFileFilesMark and closeEvent keep the ViewFiles setting in
 * step with the menu's check mark.
 */
#include "datafiles/frmViewFiles.h"

#include <QDir>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "datafiles/modFileCommands.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modRegistry.h"
#include "model/twips.h"

frmViewFiles::frmViewFiles(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmViewFiles"));
  // A file opened while the list is shown moves it to the file's folder.
  SetFileListFollow([] { frmViewFiles::Instance()->InitialDir(); });
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Файлы"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  File1 = new QListWidget(this);
  File1->setObjectName(QStringLiteral("File1"));
  layout->addWidget(File1);
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });
  // The designed place: a narrow column at the left of the owner.
  resize(TwipsToPixelsLng(3000), TwipsToPixelsLng(4800));
  if (owner != nullptr) move(owner->geometry().topLeft() + QPoint(24, 120));

  // The pattern is still empty here, so the Fill inside InitialDir only clears the list; the files
  // are read by the Fill below, once the pattern is known.
  InitialDir();
  pattern_ = PatternFor(InitDirOpen);
  Fill();
  firstResize_ = true;
}

frmViewFiles::~frmViewFiles() {
  SaveSettingSingle(kConfig, QStringLiteral("ViewFilesL"), static_cast<float>(PixelsToTwips(x())));
  SaveSettingSingle(kConfig, QStringLiteral("ViewFilesT"), static_cast<float>(PixelsToTwips(y())));
  SaveSettingSingle(kConfig, QStringLiteral("ViewFilesW"), static_cast<float>(PixelsToTwips(width())));
  SaveSettingSingle(kConfig, QStringLiteral("ViewFilesH"), static_cast<float>(PixelsToTwips(height())));
}

QString frmViewFiles::PatternFor(const QString& initDirOpen) {
  const QString kind = FileKind(initDirOpen.trimmed());
  if (kind == QLatin1String("dor")) return QStringLiteral("*.dor");
  if (kind == QLatin1String("zen")) return QStringLiteral("*.zen");
  return QStringLiteral("*.klv");
}

QString frmViewFiles::JoinFolder(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool frmViewFiles::StoredPlaceFits(double left, double top, double width, double height, double screenWidth,
                                   double screenHeight) {
  // The limits themselves are refused: on a screen 15360 twips wide, left 12000 with width 3000
  // ends at 15000 and fits, while left 12360 ends at 15360 and does not.
  return screenWidth > left + width && screenHeight > top + height && width > 870 && height > 405 &&
         left >= 0 && top >= 0;
}

void frmViewFiles::InitialDir() {
  const QString path = InitDirOpen;
  const QFileInfo file(path);
  // A folder is listed as itself.
  if (!path.isEmpty() && file.isDir()) {
    folder_ = QDir::cleanPath(file.absoluteFilePath());
    Fill();
    return;
  }
  const qsizetype n = path.size();
  const qsizetype m = file.exists() && file.isFile() ? file.fileName().size() : 0;
  if (n <= m) return;
  // Cuts the file name and the separator before it: "/data/a.klv" has n = 11 and m = 5, which
  // leaves the 5 characters "/data". For "/a.klv" nothing is left, hence the root case below.
  QString folder = path.left(n - m - 1);
  // A file in the root folder: the root itself.
  if (folder.isEmpty() && path.startsWith(QLatin1Char('/'))) folder = QStringLiteral("/");
  const QFileInfo dir(folder);
  if (folder.isEmpty() || !dir.isDir()) return;
  folder_ = folder;
  Fill();
}

void frmViewFiles::Fill() {
  if (File1 == nullptr) return;
  // The rebuild starts from an empty list, so a selection does not survive it.
  File1->clear();
  if (folder_.isEmpty() || pattern_.isEmpty()) return;
  File1->addItems(QDir(folder_).entryList({pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmViewFiles::Form_Resize() {
  if (!firstResize_) return;
  // Cleared before the resize below, whose own resize event comes back here and must not apply the
  // stored place again.
  firstResize_ = false;
  // A missing setting reads as -1, which StoredPlaceFits refuses as a left or top, so the designed
  // place stays.
  const double left = GetSettingLong(kConfig, QStringLiteral("ViewFilesL"), -1);
  const double top = GetSettingLong(kConfig, QStringLiteral("ViewFilesT"), -1);
  const double width = GetSettingLong(kConfig, QStringLiteral("ViewFilesW"), -1);
  const double height = GetSettingLong(kConfig, QStringLiteral("ViewFilesH"), -1);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect s = screen->geometry();
  if (!StoredPlaceFits(left, top, width, height, PixelsToTwips(s.width()), PixelsToTwips(s.height()))) return;
  move(TwipsToPixelsLng(left), TwipsToPixelsLng(top));
  resize(TwipsToPixelsLng(width), TwipsToPixelsLng(height));
}

void frmViewFiles::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmViewFiles::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Files written meanwhile appear when the window is activated again.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Fill();
}

void frmViewFiles::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // A refused close leaves the window open, so its mark and setting must stay too.
  if (!event->isAccepted()) return;
  SetChecked(mnuFileFiles, false);
  SaveSetting(kConfig, QStringLiteral("ViewFiles"), BoolToText(false));
}

void frmViewFiles::File1_DblClick() {
  const QListWidgetItem* item = File1->currentItem();
  if (item == nullptr || folder_.isEmpty()) return;
  // Refused while a measurement or a report holds the record; over work no
  // file holds, asked first (No keeps it).
  if (!GiveUpRecordFor(windowTitle())) return;
  // Set only after the record may be given up: a refusal above leaves PathFileData naming the file
  // it named before.
  PathFileData = JoinFolder(folder_, item->text());
  OpenFile(EventTurn::WithoutUserInput, OpenEnd::InTurns);
}

void ApplyFileFilesMark() {
  const bool on = Checked(mnuFileFiles);
  if (on)
    frmViewFiles::Show(Host().Window());
  else
    frmViewFiles::Unload();
  SaveSetting(kConfig, QStringLiteral("ViewFiles"), BoolToText(on));
}

// For callers that have not touched the mark yet. The registered menu command runs
// ApplyFileFilesMark instead, because a second inversion would undo the click's own.
void mnuFileFiles_Click() {
  SetChecked(mnuFileFiles, !Checked(mnuFileFiles));
  ApplyFileFilesMark();
}
