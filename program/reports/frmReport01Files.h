// Report wizard, step 1: the folder whose files make the protocol (drive,
// folder tree, the folder's files by type).
#pragma once

#include "core/FormHost.h"
#include "reports/ReportStepWindow.h"

class QComboBox;
class QFileSystemModel;
class QListWidget;
class QTreeView;

class frmReport01Files : public ReportStepWindow, public SingleForm<frmReport01Files> {
  friend class SingleForm<frmReport01Files>;

 public:
  QComboBox* drvReport = nullptr;      // the folder shown; root, home folder, mounted volumes
  QTreeView* dirListReport = nullptr;  // folders
  QListWidget* filListReport = nullptr;
  QComboBox* cmbTypeFiles = nullptr;

  // The folder the folder list stands on.
  QString FolderPath() const { return folder_; }
  // Moves the folder list (and with it the file list) to a folder; the
  // path box shows that folder.
  void SetFolder(const QString& path);

  void cmbTypeFiles_Click();
  void drvReport_Change();
  void cmbNext_Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  explicit frmReport01Files(QWidget* owner);
  void FillFiles();
  // Shows the listed folder: its item in the tree selected and scrolled
  // into view.
  void ShowFolder();

  QFileSystemModel* dirs_ = nullptr;
  QString folder_;
  int drive_ = 0;
  bool following_ = true;  // the tree is kept on the folder until the user scrolls it
};
