#include "settings/frmConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modRegistry.h"
#include "core/modSettingsFile.h"
#include "core/modSystemReason.h"
#include "settings/modSettingsInput.h"

namespace {

const QString kTitle = QStringLiteral("Конфигурации");

void Warn(const QString& text) { MsgBox(text, vbOKOnly + vbExclamation, kTitle); }

// A failed operation on a configuration, with the reason when there is one.
void WarnFailed(const char* operation, const QString& name, const QString& reason) {
  QString text = QString::fromUtf8(operation) + QStringLiteral(" \"") + name + QStringLiteral("\".");
  if (!reason.isEmpty()) text += QStringLiteral("\r\n") + reason;
  Warn(text);
}

}  // namespace

frmConfig::frmConfig(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(kTitle);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  UseFormFont(this);
  setFixedSize(TwipsRect(0, 0, 5655, 2835).size());

  lstConfig = new QListWidget(this);
  lstConfig->setObjectName(QStringLiteral("lstConfig"));
  lstConfig->setGeometry(TwipsRect(120, 120, 4215, 2595));
  lstConfig->setSelectionMode(QAbstractItemView::SingleSelection);
  auto button = [this](const char* name, const char* text, int top) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(TwipsRect(4440, top, 1095, 375));
    b->setAutoDefault(false);
    return b;
  };
  cmdOpen = button("cmdOpen", "Открыть", 120);
  cmdSave = button("cmdSave", "Сохранить", 600);
  cmdRename = button("cmdRename", "Изменить", 1080);
  cmdDelete = button("cmdDelete", "Удалить", 1560);
  cmdClose = button("cmdClose", "Закрыть", 2400);
  cmdOpen->setDefault(true);
  connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  connect(lstConfig, &QListWidget::itemDoubleClicked, this, [this] { lstConfig_DblClick(); });

  ConfigFolder = DefaultConfigFolder();
  RefreshConfigList();
}

QString frmConfig::DefaultConfigFolder() {
  // Beside the settings file: the program's own folder may be read-only.
  return QFileInfo(SettingsFilePath()).absoluteDir().filePath(QStringLiteral("Configs"));
}

QString frmConfig::ConfigPath(const QString& name) const { return QDir(ConfigFolder).filePath(name); }

bool frmConfig::IsValidConfigName(const QString& name) const {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
  for (const QChar c : name)
    if (kForbidden.contains(c) || c.category() == QChar::Other_Control) return false;
  if (name.toUtf8().size() > 255) return false;
  // The file lies directly in the folder.
  const QFileInfo file(ConfigPath(name));
  return file.fileName() == name &&
         QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(ConfigFolder).absolutePath());
}

void frmConfig::RefreshConfigList() {
  QDir().mkpath(ConfigFolder);  // usually there already; a failure leaves the list empty
  const QStringList names =
      QDir(ConfigFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  const bool any = !names.isEmpty();
  cmdOpen->setEnabled(any);
  cmdDelete->setEnabled(any);
  cmdRename->setEnabled(any);
  lstConfig->clear();
  lstConfig->addItems(names);
  lstConfig->setCurrentRow(-1);
  lstConfig->clearSelection();
}

QString frmConfig::SelectedName() const {
  const QList<QListWidgetItem*> chosen = lstConfig->selectedItems();
  return chosen.isEmpty() ? QString() : chosen.front()->text();
}

void frmConfig::cmdOpen_Click() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  const QString path = ConfigPath(name);
  if (!QFileInfo(path).isFile()) return;
  // The file is checked whole before any setting is replaced.
  QString reason;
  if (!ImportSettings(path, &reason)) {
    WarnFailed("Не удалось загрузить конфигурацию", name, reason);
    return;
  }
  LoadConfigReg();
  Host().RefreshToolbarMainMenu();
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();
  Host().SetViewStyle();
  AccountAllAndRefresh(1);
}

void frmConfig::lstConfig_DblClick() { cmdOpen_Click(); }

void frmConfig::cmdSave_Click() {
  const QString name =
      TrimBlanks(InputBox(QStringLiteral("Введите название сохраняемой конфигурации:"), kTitle, QString()));
  if (!IsValidConfigName(name)) {
    Warn(QStringLiteral("Недопустимое имя конфигурации."));
    return;
  }
  const QString path = ConfigPath(name);
  if (QFileInfo::exists(path) &&
      MsgBox(QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"),
             vbOKCancel + vbExclamation, kTitle) != vbOK)
    return;
  // The new copy is written beside the old one and takes its place only
  // when complete.
  QString reason;
  if (!ExportSettings(path, &reason)) WarnFailed("Не удалось сохранить конфигурацию", name, reason);
  RefreshConfigList();
}

void frmConfig::cmdDelete_Click() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  if (MsgBox(QStringLiteral("Удалить конфигурацию: ") + name, vbOKCancel + vbExclamation, kTitle) == vbOK) {
    QFile file(ConfigPath(name));
    if (file.exists() && !file.remove())
      WarnFailed("Не удалось удалить конфигурацию", name, SystemReason(file.errorString(), file.fileName()));
  }
  RefreshConfigList();
}

void frmConfig::cmdRename_Click() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  const QString newName =
      TrimBlanks(InputBox(QStringLiteral("Введите новое название конфигурации:"), kTitle, name));
  if (!IsValidConfigName(newName)) {
    Warn(QStringLiteral("Недопустимое имя конфигурации."));
    return;
  }
  if (newName == name) return;
  if (QFileInfo::exists(ConfigPath(newName))) {
    Warn(QStringLiteral("Конфигурация с таким названием уже существует."));
    return;
  }
  QFile file(ConfigPath(name));
  if (!file.exists()) return;
  if (!file.rename(ConfigPath(newName)))
    WarnFailed("Не удалось переименовать конфигурацию", name,
               SystemReason(file.errorString(), file.fileName()));
  RefreshConfigList();
}

void frmConfig::cmdClose_Click() { Unload(); }

// Esc and the close box.
void frmConfig::reject() { Unload(); }
