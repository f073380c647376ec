#include "reports/frmReport01Files.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DataFolder.h"
#include "core/PathComboBox.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modGlobalReports.h"
#include "reports/modReportRun.h"
#include "reports/modReportValues.h"

namespace {

const QString kTitle = QStringLiteral("Мастер протокола");
constexpr int kMaxFiles = 101;

QStringList Drives() {
  QStringList out{QDir::rootPath(), QDir::homePath()};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
    if (v.isValid() && v.isReady() && !out.contains(v.rootPath())) out << v.rootPath();
  return out;
}

}  // namespace

frmReport01Files::frmReport01Files(QWidget* owner)
    : ReportStepWindow(owner, QStringLiteral("frmReport01Files"), QStringLiteral("Мастер протокола (Шаг 1)"),
                       1) {
  lblInfo->setText(
      QStringLiteral("Выберите папку содержащую файлы данных, предназначенных для формирования отчета."));
  cmdPrevious->hide();

  // The path box: first the folder the tree and the list show, then the
  // places to go to (root, home, volumes). A path may be longer than the
  // field.
  drvReport = new PathComboBox(this);
  drvReport->setObjectName(QStringLiteral("drvReport"));
  // Its width comes from the window, not from its longest path.
  drvReport->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  drvReport->setMinimumContentsLength(16);
  drvReport->addItem(QString());
  drvReport->addItems(Drives());

  dirs_ = new QFileSystemModel(this);
  dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirs_->setRootPath(QString());
  dirListReport = new QTreeView(this);
  dirListReport->setObjectName(QStringLiteral("dirListReport"));
  dirListReport->setModel(dirs_);
  for (int c = 1; c < dirs_->columnCount(); ++c) dirListReport->hideColumn(c);
  dirListReport->setHeaderHidden(true);

  filListReport = new QListWidget(this);
  filListReport->setObjectName(QStringLiteral("filListReport"));
  filListReport->setSelectionMode(QAbstractItemView::NoSelection);

  cmbTypeFiles = new QComboBox(this);
  cmbTypeFiles->setObjectName(QStringLiteral("cmbTypeFiles"));

  auto* left = new QVBoxLayout;
  left->addWidget(drvReport);
  left->addWidget(dirListReport, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(filListReport, 1);
  right->addWidget(cmbTypeFiles);
  auto* row = new QHBoxLayout;
  row->addLayout(left, 1);
  row->addLayout(right, 1);
  Content()->addLayout(row, 1);
  FixStepSize();

  connect(drvReport, &QComboBox::activated, this, [this] { drvReport_Change(); });
  connect(dirListReport->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            if (index.isValid() && QDir::cleanPath(dirs_->filePath(index)) != folder_)
              SetFolder(dirs_->filePath(index));
          });
  // The model reads the folders in the background: each folder on the way
  // to the one listed, once read (and sorted), moves the tree onto it
  // again, until the user scrolls the tree.
  connect(dirs_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    const QString path = QDir::cleanPath(loaded);
    if (path == folder_ || folder_.startsWith(path.endsWith(u'/') ? path : path + u'/')) ShowFolder();
  });
  connect(dirs_, &QAbstractItemModel::layoutChanged, this, [this] { ShowFolder(); });
  connect(dirListReport->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this] { following_ = false; });
  connect(cmbTypeFiles, &QComboBox::activated, this, [this] { cmbTypeFiles_Click(); });
  connect(cmbNext, &QPushButton::clicked, this, [this] { cmbNext_Click(); });

  // Load: the types, the first chosen; the lists on the data folder (where
  // records are opened from, else the default one), nothing of an earlier run.
  cmbTypeFiles->addItems({QStringLiteral("Файлы Kelvora (*.klv)"), QStringLiteral("Все файлы (*.*)")});
  cmbTypeFiles->setCurrentIndex(0);
  const QString data = QFileInfo(InitDirOpen).isDir() ? InitDirOpen : DefaultDataFolder();
  SetFolder(QFileInfo(data).isDir() ? data : QDir::homePath());
  cmbTypeFiles_Click();
}

void frmReport01Files::SetFolder(const QString& path) {
  folder_ = QDir::cleanPath(path);
  following_ = true;
  drvReport->setItemText(0, folder_);
  drvReport->setItemData(0, folder_, Qt::ToolTipRole);
  drvReport->setCurrentIndex(drive_ = 0);
  drvReport->setToolTip(folder_);
  ShowFolder();
  FillFiles();
}

void frmReport01Files::showEvent(QShowEvent* event) {
  ReportStepWindow::showEvent(event);
  ShowFolder();  // scrolled at the size the tree has now
}

void frmReport01Files::ShowFolder() {
  if (!following_) return;
  const QModelIndex index = dirs_->index(folder_);
  if (!index.isValid()) return;
  if (dirListReport->currentIndex() != index) dirListReport->setCurrentIndex(index);
  dirListReport->scrollTo(index);
}

void frmReport01Files::FillFiles() {
  filListReport->clear();
  filListReport->addItems(FolderFiles(
      folder_, cmbTypeFiles->currentIndex() == 0 ? QStringLiteral("*.klv") : QStringLiteral("*")));
}

void frmReport01Files::cmbTypeFiles_Click() { FillFiles(); }

void frmReport01Files::drvReport_Change() {
  const QString drive = drvReport->currentText();
  if (!QDir(drive).isReadable()) {
    MsgBox(QStringLiteral("Не удалось открыть выбранный диск."), vbExclamation, kTitle);
    drvReport->setCurrentIndex(drive_);
    return;
  }
  SetFolder(drive);
}

void frmReport01Files::cmbNext_Click() {
  const int n = filListReport->count();
  if (n == 0) {
    MsgBox(QStringLiteral("Отсутствуют файлы для формирования протокола!"), vbExclamation, kTitle);
    return;
  }
  if (n > kMaxFiles) {
    MsgBox(QStringLiteral("Количество файлов превышает допустимый предел (") + QString::number(kMaxFiles) +
               QStringLiteral(")."),
           vbExclamation, kTitle);
    return;
  }
  // The protocol goes into this folder: one that takes no files is refused
  // here, before a file of it is read.
  if (!ReportFolderWritable(folder_, QDir(folder_).filePath(QStringLiteral("Report.xlsx")), kTitle)) return;
  for (int i = 0; i < n; ++i) ReportFiles(i) = filListReport->item(i)->text();
  ReportFilesN = n;
  ReportPath = folder_;
  LeaveNext();
}
