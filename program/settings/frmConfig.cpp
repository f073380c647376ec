#include "settings/frmConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

#include "compute/modAccount.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modSettingsFile.h"
#include "datafiles/modFile.h"
#include "model/SetupModeRec.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modSystemReason.h"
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

namespace {

// The record in memory apart from its samples and labels, as far as the
// configuration load sets it from the store.
struct RecordOwn {
  std::int32_t frames = 0, rate = 0, viewBegin = 0, viewEnd = 0, lines = 0, blockSizeFFT = 0,
               blockSizeFFTa = 0;
  double stepDesc = 0, timeRecord = 0, recordDateTime = 0;
  QString e140sn;
  // Its kind, rates, length, file name and planned durations, whose names
  // the set-up's share.
  RecordingSetup kind;

  static RecordOwn Take() {
    RecordOwn r;
    r.kind = RecordingSetup::FromGlobals();
    r.frames = SignalDataN;
    r.rate = FreqDesc;
    r.viewBegin = ViewBegin;
    r.viewEnd = ViewEnd;
    r.lines = SpectrLinesN;
    r.blockSizeFFT = BlockSizeFFT;
    r.blockSizeFFTa = BlockSizeFFTa;
    r.stepDesc = StepDesc;
    r.timeRecord = TimeRecord;
    r.recordDateTime = RecordDateTime;
    r.e140sn = E140SN;
    return r;
  }
  // The record's values back. The FFT block in force is the record's too (a
  // continuous recording's is the block it was recorded with), unless the
  // configuration brought another analysis block: that one is then in
  // force, and the frequency step follows it.
  void PutBack() const {
    if (BlockSizeFFTa == blockSizeFFTa) BlockSizeFFT = blockSizeFFT;
    kind.PutInGlobals();
    SignalDataN = frames;
    FreqDesc = rate;
    ViewBegin = viewBegin;
    ViewEnd = viewEnd;
    StepDesc = stepDesc;
    SpectrLinesN = lines;
    TimeRecord = timeRecord;
    RecordDateTime = recordDateTime;
    E140SN = e140sn;
    if (BlockSizeFFT != blockSizeFFT) AccountStepDesc(SignalDataN);
  }
};

// What says what the record's samples are (LoadRecordLabels reads it from
// the store): the channel table with the formulas and reference codes, the
// measurement object, the remarks, the input mode and the synchronisation.
// The store's kind, rates and length are the recording set-up, which a
// configuration sets whatever record is in memory.
auto LabelGlobals() {
  return std::tie(ChannelOn, ChannelType, ChannelPlace, ChannelDirect, ChannelKu, ChannelZero, ChannelVolume,
                  ChannelSensorName, ChannelF, ChannelKS, ChannelDifferential, Station, Agregat, Mode, Polus,
                  FreqSety, FreqRotorN, FreqOneGarmonic, NumberRotorRecord, Remark, InputMode, SynchroAdType,
                  SynchroAdMode, SynchroAdChannel, SynchroAdPorog);
}
// The analysis and view settings that the record's file header keeps
// beside its labels and a configuration holds: the FFT blocks for the
// analysis and for a measurement (not the block in force, which the
// record's state decides: RecordOwn), the probe frequencies, the filters,
// the shown and the active channel, the channel colours, the window
// arrangement, overlay and scanning. (The recording times and file name
// are the set-up's: the record keeps its own with its kind, RecordOwn.)
auto HeaderSettingGlobals() {
  return std::tie(BlockSizeFFTa, BlockSizeFFTr, ChannelProbeFreq, ChannelFilter, ChannelActive, ActiveChannel,
                  ChannelColor, ViewStyle, Imposition, ViewScan);
}
// The record's time markers.
auto MarkerGlobals() {
  return std::tie(MarkerN, MarkerDate, MarkerRemark, MarkerColor, MarkerOn, MarkerShift);
}

// Two values as the store holds them: a Single by the text it is stored as
// (at most 7 digits, so 1/3 and 0.3333333 are one value there), anything
// else as it is.
template <class T>
bool SameStored(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, float>)
    return a == b || SingleToText(a) == SingleToText(b);
  else
    return a == b;
}

template <class T>
bool SameValue(const T& a, const T& b) {
  if constexpr (requires { a.begin(); })
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return SameStored(x, y); });
  else
    return SameStored(a, b);
}

// A copy of the globals that Tie() names.
template <auto Tie>
class GlobalsCopy {
 public:
  static GlobalsCopy Take() { return GlobalsCopy(Tie()); }
  void PutBack() const { Tie() = values_; }
  // Whether the globals hold these values as the store would keep them.
  bool SameAsGlobals() const { return Same(Take(), std::make_index_sequence<std::tuple_size_v<Values>>{}); }

 private:
  template <class... T>
  static std::tuple<std::decay_t<T>...> Copies(const std::tuple<T...>&);
  using Values = decltype(Copies(Tie()));
  explicit GlobalsCopy(const Values& v) : values_(v) {}
  template <std::size_t... I>
  bool Same(const GlobalsCopy& o, std::index_sequence<I...>) const {
    return (SameValue(std::get<I>(values_), std::get<I>(o.values_)) && ...);
  }
  Values values_;
};
using RecordLabels = GlobalsCopy<LabelGlobals>;
using RecordHeaderSettings = GlobalsCopy<HeaderSettingGlobals>;
using RecordMarkers = GlobalsCopy<MarkerGlobals>;

// Whether the store's labels are those of the record (read, compared and
// put back).
bool StoreLabelsAre(const RecordLabels& labels) {
  LoadRecordLabels();
  const bool same = labels.SameAsGlobals();
  labels.PutBack();
  CountChannelsOn();
  return same;
}

// The store's marker section as `before` held it, whatever the
// configuration brought.
void KeepStoredMarkers(const QMap<QString, QString>& before) {
  const QString section = QStringLiteral("Marker/");
  QMap<QString, QString> now = AllSettings();
  bool changed = false;
  for (auto it = now.begin(); it != now.end();) {
    if (it.key().startsWith(section) && !before.contains(it.key())) {
      it = now.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    if (it.key().startsWith(section) && now.value(it.key()) != it.value()) {
      now.insert(it.key(), it.value());
      changed = true;
    }
  if (changed) ReplaceAllSettings(now);
}

// A record that a file, an import or a measurement put in memory (not the
// empty record of the start or of a restore).
bool RecordInMemory() { return !PathFileData.isEmpty() || !DataSave; }

}  // namespace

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
  // A running measurement is a record too, and a report reads the records'
  // labels: neither is relabelled under it.
  if (RefuseWhileHeld(kTitle)) return;
  const QString path = ConfigPath(name);
  if (!QFileInfo(path).isFile()) return;
  // The record keeps its length, rate, time, view, markers and labels; a configuration whose labels
  // differ clears it after a question or restores nothing. Header settings restored make it unsaved.
  const bool inMemory = RecordInMemory();
  const RecordOwn record = RecordOwn::Take();
  const RecordLabels labels = RecordLabels::Take();
  const RecordHeaderSettings settings = RecordHeaderSettings::Take();
  const RecordMarkers markers = RecordMarkers::Take();
  const QMap<QString, QString> before = AllSettings();
  // The file is checked whole before any setting is replaced.
  QString reason;
  if (!ImportSettings(path, &reason)) {
    WarnFailed("Не удалось загрузить конфигурацию", name, reason);
    return;
  }
  const bool keep = StoreLabelsAre(labels);
  if (!keep && inMemory &&
      AskToDiscard(
          QStringLiteral("Конфигурация описывает каналы, объект измерения, примечания, частоты, режим "
                         "регистрации или синхронизацию иначе, чем запись в памяти. Запись будет "
                         "очищена. Продолжить?"),
          kTitle) != vbYes) {
    ReplaceAllSettings(before);
    return;
  }
  // The configuration's recording set-up is the set-up from now on.
  LoadConfigReg();
  if (keep) {
    // The record keeps its own kind, rates and length.
    labels.PutBack();
    CountChannelsOn();
    if (settings.SameAsGlobals())
      settings.PutBack();  // every digit the record had
    else if (inMemory)
      SetDataSave(false);  // the record now differs from its file
    record.PutBack();
    // The record's markers stay its own; those the engineer set for the
    // next record stay too.
    markers.PutBack();
  } else {
    ClearRecordInMemory();  // an empty record of the restored settings
    // Markers set for the next record are no record's labels: they stay.
    if (!inMemory) markers.PutBack();
  }
  // Over the empty record, the store keeps the markers the marker window
  // wrote for the next record, not the configuration's.
  if (!inMemory) KeepStoredMarkers(before);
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
      AskToDiscard(QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"), kTitle,
                   vbOKCancel) != vbOK)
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
  if (AskToDiscard(QStringLiteral("Удалить конфигурацию: ") + name, kTitle, vbOKCancel) == vbOK) {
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
