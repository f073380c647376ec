// The file list panel "Файлы": the data files of the current data folder,
// beside the main window.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QListWidget;

// A double click opens a file through the open dispatch; File > "Файлы"
// shows and hides it. It keeps its place on the screen in
// Config|ViewFilesL, ViewFilesT, ViewFilesW and ViewFilesH (twips). Owned by
// the main window; user-interface thread.
class frmViewFiles : public QWidget, public SingleForm<frmViewFiles, &ViewFilesLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewFiles, &ViewFilesLoaded>;

 public:
  // The list of files.
  QListWidget* File1 = nullptr;

  // Points the list at the folder of InitDirOpen (the path less its file
  // name and the separator before it); a folder that cannot be set leaves
  // the list where it was.
  void InitialDir();
  // The list fills the window; on the first resize the stored place is
  // taken when it lies on the screen and is large enough.
  void Form_Resize();
  // Opens the selected file as every open route does (GiveUpRecordFor):
  // refused with the hold's box while a measurement or a report holds the
  // record; over work that no file holds, the unsaved-data question first
  // (No, the default, keeps the record).
  void File1_DblClick();

  QString Folder() const { return folder_; }
  QString Pattern() const { return pattern_; }
  // The pattern chosen when the window loads: "*.dor" or "*.zen" by the
  // kind of InitDirOpen, "*.klv" for anything else.
  static QString PatternFor(const QString& initDirOpen);
  // The path of a file of the list's folder ("/" between them unless the
  // folder ends with one).
  static QString JoinFolder(const QString& folder, const QString& name);
  // Whether a stored place (twips) is taken on a screen of the given size
  // (twips).
  static bool StoredPlaceFits(double left, double top, double width, double height, double screenWidth,
                              double screenHeight);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The close box: File > "Файлы" loses its mark, and the window is not
  // opened again at the next start.
  void closeEvent(QCloseEvent* event) override;

 private:
  explicit frmViewFiles(QWidget* owner);  // loading
  ~frmViewFiles() override;               // unloading: the place is stored
  void Fill();

  QString folder_;
  QString pattern_;
  bool firstResize_ = true;
};

// File > "Файлы": inverts the check mark, then shows or unloads the file
// list and stores Config|ViewFiles.
void mnuFileFiles_Click();
// What "Файлы" does once its check mark is set: show or unload by the mark.
void ApplyFileFilesMark();
