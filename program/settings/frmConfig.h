// "Конфигурации" (Setup menu): named copies of all the program's settings.
// Each configuration is one settings file (the whole store, as settings
// export writes it) in the folder ConfigFolder, "Configs" beside the
// settings file; its file name is the configuration's name. Modeless, owned
// by the main window, one at a time (ConfigLoaded); it stays open after each
// command.
//
// Open checks the chosen file whole and only then replaces every setting,
// reloads them into the program and rebuilds the main window and the views;
// a refused or unreadable file changes nothing. A record in memory keeps its
// samples and labels: a configuration that describes them, or how they were
// acquired, otherwise clears the record after a question (or restores
// nothing), compared as the store keeps each value; analysis settings that
// the record's file keeps too are restored over it, and it is then unsaved. Save writes the store under
// a name (a name in use is replaced only when the user agrees, and only once
// the new copy is complete). Rename and Delete work on the chosen file. Every
// failure is told in a warning titled "Конфигурации" naming the operation
// and the configuration.
//
//   frmConfig* d = frmConfig::Show();
//   dialogs::Script::PushText("Лето");   // the name asked for
//   d->cmdSave->click();
#pragma once

#include <QDialog>
#include <QString>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QListWidget;
class QPushButton;

class frmConfig : public QDialog, public SingleForm<frmConfig, &ConfigLoaded> {
  Q_OBJECT
  friend class SingleForm<frmConfig, &ConfigLoaded>;

 public:
  QListWidget* lstConfig = nullptr;
  QPushButton* cmdOpen = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdRename = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdClose = nullptr;

  // The folder of the configurations (set when the dialog loads).
  QString ConfigFolder;
  // The folder the dialog uses: "Configs" beside the settings file.
  static QString DefaultConfigFolder();

  // A name (already trimmed) that may name a configuration: not empty, not
  // "." or "..", none of \ / : * ? " < > |, no control character, at most
  // 255 bytes in UTF-8, and a file of that name lies directly in
  // ConfigFolder.
  bool IsValidConfigName(const QString& name) const;
  // The file of a configuration.
  QString ConfigPath(const QString& name) const;

  // Creates the folder when needed, lists its files sorted by name with
  // none selected, and enables Open, Rename and Delete when there is one.
  void RefreshConfigList();

  void cmdOpen_Click();
  void lstConfig_DblClick();
  void cmdSave_Click();
  void cmdDelete_Click();
  void cmdRename_Click();
  void cmdClose_Click();

 protected:
  void reject() override;

 private:
  explicit frmConfig(QWidget* owner);
  // The selected configuration's name, empty when none is selected.
  QString SelectedName() const;
};
