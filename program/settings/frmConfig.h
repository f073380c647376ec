// "Конфигурации" (Setup menu): named copies of all the program's settings, one settings file each
// in ConfigFolder ("Configs" beside the settings file), named as the configuration.
#pragma once

#include <QDialog>
#include <QString>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QListWidget;
class QPushButton;

// Modeless, one at a time. Open checks the whole file first (a refused one changes nothing) and
// clears a record its labels contradict after a question, else restores nothing. Save replaces a
// name in use only when agreed, once the copy is complete. Failures warn, titled "Конфигурации".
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
