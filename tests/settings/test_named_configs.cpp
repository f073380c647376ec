// The named configurations: the folder beside the settings file, save,
// change and open again (every key and global back), the name rule, replacing,
// renaming, deleting, and the failures: a refused file, a failed save that
// keeps the old copy, a failed delete.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <csignal>
#include <functional>
#include <tuple>
#include <vector>
#include <sys/resource.h>

#include "compute/modAccount.h"
#include "core/modConfig.h"
#include "core/modSettingsFile.h"
#include "datafiles/record_snapshot.h"
#include "settings/frmConfig.h"
#include "settings/modSettingsInput.h"
#include "settings_fixture.h"
#include "support/DrawingKit.h"
#include "model/SetupModeRec.h"
#include "model/modFormat.h"

using namespace settingstest;

namespace {

class NamedConfigs : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
    QFile::remove(frmConfig::DefaultConfigFolder());
  }
  void TearDown() override {
    frmConfig::Unload();
    SettingsTest::TearDown();
    QFile::remove(frmConfig::DefaultConfigFolder());
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
  }
  frmConfig* Open() {
    frmConfig* d = frmConfig::Show();
    QCoreApplication::processEvents();
    return d;
  }
  static QStringList Listed(const frmConfig* d) {
    QStringList names;
    for (int i = 0; i < d->lstConfig->count(); ++i) names << d->lstConfig->item(i)->text();
    return names;
  }
  static void Select(frmConfig* d, const QString& name) {
    const auto found = d->lstConfig->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    d->lstConfig->setCurrentItem(found.front());
  }
  void Save(frmConfig* d, const QString& name) {
    dialogs::Script::PushText(name);
    d->cmdSave->click();
  }
  static QByteArray Content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // One configuration per case, named after it: the store with the case's
  // one key changed (the store is put back after each).
  template <class Cases>
  void SaveOneKeyChanged(frmConfig* d, const Cases& cases, const QMap<QString, QString>& store) {
    for (const auto& c : cases) {
      SaveSetting(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromUtf8(c.value));
      Save(d, QString::fromUtf8(c.name));
      ReplaceAllSettings(store);
    }
  }
  // The store and the settings back to `store`, and the record that
  // `describe` makes in memory, as its saved file holds it.
  static void RecordOfStore(const QMap<QString, QString>& store, const std::function<void()>& describe) {
    ReplaceAllSettings(store);
    LoadConfigReg();
    describe();
    PathFileData = QStringLiteral("/data/a.klv");
    DataSave = true;
  }
};

TEST_F(NamedConfigs, FreshFolderBesideTheSettingsFile) {
  frmConfig* d = Open();
  EXPECT_EQ(d->ConfigFolder, QFileInfo(SettingsFilePath()).absolutePath() + QStringLiteral("/Configs"));
  EXPECT_TRUE(QFileInfo(d->ConfigFolder).isDir());
  EXPECT_EQ(d->lstConfig->count(), 0);
  EXPECT_FALSE(d->cmdOpen->isEnabled());
  EXPECT_FALSE(d->cmdRename->isEnabled());
  EXPECT_FALSE(d->cmdDelete->isEnabled());
  EXPECT_TRUE(d->cmdSave->isEnabled());
  EXPECT_TRUE(d->cmdClose->isEnabled());
  // Open with nothing listed does nothing.
  d->cmdOpen->click();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(host.toolbarMainMenu, 0);
}

TEST_F(NamedConfigs, SaveChangeAndOpenRestoresEveryKeyAndGlobal) {
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Саяно-Шушенская ГЭС"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewStyle"), QStringLiteral("3"));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("ScanTime"), QStringLiteral("750"));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("ReminderOverload"), QStringLiteral("False"));
  SaveSetting(QStringLiteral("Color"), QStringLiteral("ColorGrid"), QStringLiteral("255"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Type3"), QStringLiteral("12"));
  SaveSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("LenM"), QStringLiteral("12,5"));
  LoadConfigReg();
  const QMap<QString, QString> before = AllSettings();

  frmConfig* d = Open();
  Save(d, QStringLiteral("Зима"));
  EXPECT_TRUE(Shown().size() == 1 && Shown()[0].kind == dialogs::Kind::InputBox);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Введите название сохраняемой конфигурации:"));
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Конфигурации"));
  EXPECT_EQ(Listed(d), QStringList{QStringLiteral("Зима")});
  EXPECT_TRUE(d->lstConfig->selectedItems().isEmpty());
  EXPECT_TRUE(d->cmdOpen->isEnabled());

  // Changes of every kind: a value, a deleted key, a new key, a section.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Братская ГЭС"));
  DeleteSetting(QStringLiteral("Parameters"), QStringLiteral("ScanTime"));
  SaveSetting(QStringLiteral("Color"), QStringLiteral("ColorText"), QStringLiteral("65280"));
  DeleteSetting(QStringLiteral("Channel"));
  LoadConfigReg();
  ASSERT_NE(Station, QStringLiteral("Саяно-Шушенская ГЭС"));
  ASSERT_NE(ScanTime, 750);
  host.Reset();
  refreshes = 0;

  Select(d, QStringLiteral("Зима"));
  d->lstConfig_DblClick();
  EXPECT_EQ(AllSettings(), before);
  EXPECT_EQ(Station, QStringLiteral("Саяно-Шушенская ГЭС"));
  EXPECT_EQ(ViewStyle, 3);
  EXPECT_EQ(ScanTime, 750);
  EXPECT_FALSE(ReminderOverload);
  EXPECT_EQ(ColorGrid, 255);
  EXPECT_EQ(ColorText, 0x3F3F3F);
  EXPECT_EQ(ChannelType(3), 12);
  // The main window rebuilt from them, and the views refreshed.
  EXPECT_EQ(host.toolbarMainMenu, 1);
  EXPECT_EQ(host.toolbarChannels, 1);
  EXPECT_EQ(host.bars, 1);  // by the reload of the settings
  EXPECT_EQ(host.statusBar, 1);
  EXPECT_EQ(host.viewStyle, 1);
  EXPECT_EQ(refreshes, 1);
  // The dialog stays, its list as it was.
  EXPECT_TRUE(ConfigLoaded);
  EXPECT_EQ(d->lstConfig->selectedItems().size(), 1);
}

namespace {

// A record no configuration describes: codes and doubles of a formula over
// the whole buffer, and its own length, rate, time and view.
std::int16_t CodeAt(int ch, std::int32_t f) {
  return static_cast<std::int16_t>((ch * 7919 + f * 13) % 30011 - 15000);
}
void MakeRecord(std::int32_t filled = DataNGlobal) {
  for (std::int32_t f = 1; f <= filled; ++f)
    for (int ch = 1; ch <= 32; ++ch) {
      SignalData(ch, f) = CodeAt(ch, f);
      SignalDataR8(ch, f) = CodeAt(ch, f) * 0.5;
    }
  SignalData.MarkAllChanged();
  SignalDataR8.MarkAllChanged();
  SignalDataN = 4096;
  FreqDesc = 786;
  StepDesc = 0.19189453125;
  SpectrLinesN = 2048;
  TimeRecord = 5.2112;
  RecordDateTime = 45000.25;
  ViewBegin = 1025;
  ViewEnd = 2048;
  ModeRec = 1;
  PathFileData = QStringLiteral("/data/a.klv");
}
// Frames of the buffer (up to `filled`) that differ from the record (codes
// and doubles).
std::int64_t ChangedFrames(std::int32_t filled = DataNGlobal) {
  std::int64_t changed = 0;
  for (std::int32_t f = 1; f <= filled; ++f)
    for (int ch = 1; ch <= 32; ++ch)
      if (SignalData(ch, f) != CodeAt(ch, f) || SignalDataR8(ch, f) != CodeAt(ch, f) * 0.5) {
        ++changed;
        break;
      }
  return changed;
}

}  // namespace

// A configuration carries settings: restored over a record whose
// description (channel table, object, remarks, rates, modes) it shares, it leaves every
// global of the record, its markers and every sample as they were. (One
// saved at 65,536 frames once showed 61,440 stale frames and the time of
// 65,536 frames.)
TEST_F(NamedConfigs, OpenLeavesTheRecordInMemoryAsItWas) {
  SaveSetting(QStringLiteral("Config"), QStringLiteral("SignalDataN"), QStringLiteral("65536"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("FreqDesc"), QStringLiteral("3125"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("StepDesc"), QStringLiteral("0.5"));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("ScanTime"), QStringLiteral("750"));
  frmConfig* d = Open();
  Save(d, QStringLiteral("Большая"));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("ScanTime"), QStringLiteral("900"));
  LoadConfigReg();

  MakeRecord();
  MarkerN = 2;
  MarkerRemark(2) = QStringLiteral("пуск");
  DataSave = false;
  const std::int32_t blockSizeFFT = BlockSizeFFT;
  dialogs::Script::ClearShown();
  Select(d, QStringLiteral("Большая"));
  d->cmdOpen->click();
  EXPECT_TRUE(Shown().empty());  // no question: the record stays
  // The settings are the configuration's.
  EXPECT_EQ(ScanTime, 750);
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(BlockSizeFFT, blockSizeFFT);
  // The record is its own.
  EXPECT_EQ(SignalDataN, 4096);
  EXPECT_EQ(FreqDesc, 786);
  EXPECT_DOUBLE_EQ(StepDesc, 0.19189453125);
  EXPECT_EQ(SpectrLinesN, 2048);
  EXPECT_DOUBLE_EQ(TimeRecord, 5.2112);
  EXPECT_DOUBLE_EQ(RecordDateTime, 45000.25);
  EXPECT_EQ(ViewBegin, 1025);
  EXPECT_EQ(ViewEnd, 2048);
  EXPECT_EQ(PathFileData, QStringLiteral("/data/a.klv"));
  EXPECT_EQ(MarkerN, 2);
  EXPECT_EQ(MarkerRemark(2).Trimmed(), QStringLiteral("пуск"));
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(ChangedFrames(), 0);
  EXPECT_EQ(refreshes, 1);
}

// A configuration that describes the record's samples, or how they were
// acquired, otherwise (another channel table, formula, reference code,
// object, remark, rate, recording mode, input or synchronisation) asks
// first: No leaves the store, the settings and the record as they were;
// Yes clears the record.
TEST_F(NamedConfigs, ARestoreThatRelabelsTheRecordAsksThenClearsIt) {
  const struct {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Канал выключен", "Channel", "Channel2", "0"},
      {"Канал включён", "Channel", "Channel5", "1"},
      {"Ку", "Channel", "Ku1", "100"},
      {"Тип", "Channel", "Type3", "12"},
      {"Ноль", "Channel", "Zero1", "4,5"},
      {"Диапазон", "Channel", "Volume2", "3"},
      {"Место", "Channel", "Place3", "Верхний генераторный подшипник"},
      {"Направление", "Channel", "Direct1", "+X"},
      {"Датчик", "Channel", "SensorName2", "ДВ-17"},
      {"Дифференциальные", "Channel", "ChannelDifferential", "1"},
      {"Станция", "Config", "Station", "Братская ГЭС"},
      {"Агрегат", "Config", "Agregat", "12"},
      {"Режим", "Config", "Mode", "Холостой ход"},
      {"Полюса", "Config", "Polus", "40"},
      {"Обороты", "Config", "FreqRotorN", "150"},
      {"Примечание", "Remark", "Remark5", "после ремонта"},
      {"Формула", "Channel", "F2", "K1*2"},
      {"Опорный код", "Channel", "KS1", "3000"},
      {"Вход", "Synchro", "InputMode", "1"},
      {"Тип синхронизации", "Synchro", "SynchroAdType", "1"},
      {"Режим синхронизации", "Synchro", "SynchroAdMode", "1"},
      {"Канал синхронизации", "Synchro", "SynchroAdChannel", "5"},
      {"Порог синхронизации", "Synchro", "SynchroAdPorog", "2000"},
  };
  // The acquisition fields that the snapshot does not hold.
  const auto acquisition = [] {
    return std::make_tuple(ChannelF(2), ChannelKS(1), FreqADC, InputMode, SynchroAdType, SynchroAdMode,
                           SynchroAdChannel, SynchroAdPorog);
  };
  frmConfig* d = Open();
  const auto describe = [] {
    FillRecognisableRecord();
    ChannelKu(1) = 30.5f;
    ChannelKS(1) = 1000.0f;
  };
  describe();
  SaveConfigReg();  // the store describes the record
  const QMap<QString, QString> store = AllSettings();
  SaveOneKeyChanged(d, cases, store);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordOfStore(store, describe);
    const RecordSnapshot record = RecordSnapshot::Take();
    const auto acquired = acquisition();
    refreshes = 0;
    Select(d, QString::fromUtf8(c.name));
    dialogs::Script::ClearShown();
    dialogs::Script::Push(vbNo);
    d->cmdOpen->click();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].title, QStringLiteral("Конфигурации"));
    EXPECT_TRUE(AllSettings() == store);
    EXPECT_TRUE(record == RecordSnapshot::Take());
    EXPECT_TRUE(acquired == acquisition());
    EXPECT_TRUE(DataSave);
    EXPECT_EQ(refreshes, 0);

    dialogs::Script::Push(vbYes);
    d->cmdOpen->click();
    EXPECT_TRUE(PathFileData.isEmpty());
    EXPECT_EQ(GetSetting(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString()),
              QString::fromUtf8(c.value));
    EXPECT_EQ(SignalData(1, 100), 0);
  }
}

namespace {

// What says what the record is: its samples, labels, rates, length and file.
auto RecordItself() {
  std::vector<std::int16_t> samples(SignalData.data(), SignalData.data() + 4096 * 32);
  std::vector<double> numbers = {static_cast<double>(Polus),
                                 static_cast<double>(FreqDesc),
                                 static_cast<double>(FreqDescR),
                                 static_cast<double>(FreqADC),
                                 static_cast<double>(ModeRec),
                                 static_cast<double>(SignalDataN),
                                 TimeRecord,
                                 FreqRotorN,
                                 static_cast<double>(InputMode)};
  for (int c = 1; c <= 32; ++c)
    for (double v : {static_cast<double>(ChannelOn(c)), static_cast<double>(ChannelType(c)),
                     static_cast<double>(ChannelKu(c)), static_cast<double>(ChannelZero(c)),
                     static_cast<double>(ChannelKS(c))})
      numbers.push_back(v);
  // The record's name and planned lengths, which its file states.
  for (const std::int32_t t :
       {RecTimeHour, RecTimeMin, RecTimeSec, RecTimeHourCycle, RecTimeMinCycle, RecTimeSecCycle})
    numbers.push_back(t);
  return std::make_tuple(samples, numbers, Station, Remark(5), ChannelPlace(2), ChannelF(1), PathFileData,
                         SolidFileName);
}

}  // namespace

// Analysis and view settings that the record's file keeps too are restored
// over the record without a question; the record keeps its samples and
// labels but now differs from its file: it counts as unsaved.
TEST_F(NamedConfigs, ARestoreOfAnalysisSettingsKeepsTheRecordButMarksItUnsaved) {
  const struct {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    std::function<bool()> restored;
  } cases[] = {
      {"Блок БПФ", "Config", "BlockSizeFFTa", "4096",
       [] { return BlockSizeFFTa == 4096 && BlockSizeFFT == 4096; }},
      {"Блок БПФ реального времени", "Config", "BlockSizeFFTr", "2048", [] { return BlockSizeFFTr == 2048; }},
      {"Пробная частота", "ProbeFreq", "ProbeFreq3N2", "12,5",
       [] { return ChannelProbeFreq(3, 2) == 12.5f; }},
      {"Фильтр", "Filter", "Filter2N1", "40", [] { return ChannelFilter(2, 1) == 40.0f; }},
      {"Показанный канал", "Channel", "Active1", "1", [] { return ChannelActive(1) == 1; }},
      {"Активный канал", "Config", "FirstChannelActive", "2", [] { return ActiveChannel == 2; }},
      {"Цвет", "Channel", "ChannelColor2", "255", [] { return ChannelColor(2) == ColorWithChannel(255, 2); }},
      {"Окна", "Config", "ViewStyle", "2", [] { return ViewStyle == 2; }},
      {"Наложение", "Config", "Imposition", "False", [] { return !Imposition; }},
      {"Обзор", "Config", "ViewScan", "True", [] { return ViewScan; }},
  };
  frmConfig* d = Open();
  const auto describe = [] {
    FillRecognisableRecord();
    ChannelKu(1) = 30.5f;
    ViewScan = false;
  };
  describe();
  SaveConfigReg();
  SaveSettingBool(QStringLiteral("Config"), QStringLiteral("ViewScan"), false);
  const QMap<QString, QString> store = AllSettings();
  SaveOneKeyChanged(d, cases, store);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordOfStore(store, describe);
    const auto record = RecordItself();
    ASSERT_FALSE(c.restored());
    Select(d, QString::fromUtf8(c.name));
    dialogs::Script::ClearShown();
    d->cmdOpen->click();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(c.restored());
    EXPECT_TRUE(record == RecordItself());
    EXPECT_FALSE(DataSave);
  }
}

// The record's own configuration restores without a question and without a
// change: when a Ku, a zero, a reference code or a probe frequency needs more
// than the store's 7 digits (an import's Ku 1/3), in either number locale,
// and over a continuous recording, whose block in force is the one it was
// recorded with (8,192 against 1,048,576 for the analysis). The record keeps
// every digit and stays saved.
TEST_F(NamedConfigs, TheRecordsOwnConfigurationRestoresWithoutAQuestion) {
  const struct {
    const char* name;
    std::function<void()> describe;
  } records[] = {
      {"thirds",
       [] {
         ChannelKu(1) = 1.0f / 3.0f;
         ChannelZero(2) = 2.0f / 3.0f;
         ChannelKS(3) = 1000.0f / 3.0f;
         ChannelProbeFreq(1, 1) = 50.0f / 3.0f;
       }},
      {"continuous recording",
       [] {
         ModeRec = 0;
         BlockSizeFFTa = 1048576;
         BlockSizeFFT = BlockSizeFFTr = 8192;
         SignalDataN = 65536;
         AccountStepDesc(SignalDataN);
       }},
  };
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)})
    for (const auto& r : records) {
      SCOPED_TRACE(locale.name().toStdString() + ", " + r.name);
      QLocale::setDefault(locale);
      frmConfig* d = Open();
      FillRecognisableRecord();
      r.describe();
      SaveConfigReg();
      dialogs::Script::ClearShown();
      Save(d, QStringLiteral("Своя"));
      PathFileData = QStringLiteral("/data/own.klv");
      DataSave = true;
      const auto record = RecordItself();
      const auto blocks = std::make_tuple(BlockSizeFFT, BlockSizeFFTa, BlockSizeFFTr, StepDesc, SpectrLinesN);
      const float ku = ChannelKu(1), probe = ChannelProbeFreq(1, 1);
      Select(d, QStringLiteral("Своя"));
      dialogs::Script::ClearShown();
      d->cmdOpen->click();
      EXPECT_TRUE(Shown().empty());
      EXPECT_TRUE(record == RecordItself());
      EXPECT_EQ(ChannelKu(1), ku);
      EXPECT_EQ(ChannelProbeFreq(1, 1), probe);
      EXPECT_TRUE(blocks ==
                  std::make_tuple(BlockSizeFFT, BlockSizeFFTa, BlockSizeFFTr, StepDesc, SpectrLinesN))
          << "block in force " << BlockSizeFFT;
      EXPECT_TRUE(DataSave);
      frmConfig::Unload();
      FlushDeletes();
      QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
    }
}

// The recording set-up a configuration holds (the kind, the rates, the
// length of a cycle, the name and planned lengths of a recording) is the
// set-up's, not the record's: restored over a
// record of a file, saved or unsaved, it asks nothing and leaves the record
// as it is, and "Настройка измерений", the store and the next start take it.
TEST_F(NamedConfigs, ARestoredRecordingSetUpLeavesTheRecordAsItIs) {
  const struct {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    std::int32_t RecordingSetup::*field;  // nullptr: the recording's name
  } cases[] = {
      {"Частота записи", "Config", "FreqDescR", "2000", &RecordingSetup::freqDescR},
      {"Режим записи", "Config", "ModeRec", "2", &RecordingSetup::modeRec},
      {"Непрерывная запись", "Config", "ModeRec", "0", &RecordingSetup::modeRec},
      {"Частота АЦП", "Config", "FreqADC", "16000", &RecordingSetup::freqADC},
      {"Длина цикла", "Config", "SignalDataN", "65536", &RecordingSetup::signalDataN},
      {"Время записи", "Config", "RecTimeSec", "30", &RecordingSetup::recTimeSec},
      {"Цикл", "Config", "RecTimeMinCycle", "3", &RecordingSetup::recTimeMinCycle},
      {"Имя файла записи", "Config", "SolidFileName", "Пуск", nullptr},
  };
  frmConfig* d = Open();
  const auto describe = [] { FillRecognisableRecord(); };
  describe();
  SaveConfigReg();
  const QMap<QString, QString> store = AllSettings();
  SaveOneKeyChanged(d, cases, store);
  for (const bool saved : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (saved ? ", saved" : ", unsaved"));
      RecordOfStore(store, describe);
      MakeRecord();
      DataSave = saved;
      const RecordingSetup before = ::Setup();
      const auto record = RecordItself();
      Select(d, QString::fromUtf8(c.name));
      dialogs::Script::ClearShown();
      d->cmdOpen->click();
      EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown()[0].text.toStdString());
      EXPECT_TRUE(record == RecordItself());
      EXPECT_EQ(DataSave, saved);
      // The refresh block is the one the configuration was saved with.
      RecordingSetup expected = before;
      if (c.field)
        expected.*c.field = QString::fromLatin1(c.value).toInt();
      else
        expected.solidFileName = QString::fromUtf8(c.value);
      EXPECT_TRUE(::Setup() == expected)
          << ::Setup().freqDescR << " " << ::Setup().modeRec << " " << ::Setup().freqADC << " "
          << ::Setup().signalDataN << " " << ::Setup().blockSizeRealTime;
      SaveConfigReg();
      EXPECT_EQ(GetSetting(QStringLiteral("Config"), QString::fromLatin1(c.key)), QString::fromUtf8(c.value));
    }
}

// A configuration of a continuous recording cannot apply to a record in
// memory (nor the reverse): the record is asked about, unsaved or saved; No
// leaves store, settings and record as they were, Yes clears the record.
TEST_F(NamedConfigs, OpenOfAnotherRecordingKindAsksThenClearsTheRecord) {
  SaveSetting(QStringLiteral("Config"), QStringLiteral("SignalDataN"), QStringLiteral("65536"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("FreqDescR"), QStringLiteral("3125"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ModeRec"), QStringLiteral("0"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Зейская ГЭС"));
  frmConfig* d = Open();
  Save(d, QStringLiteral("Непрерывная"));
  DeleteSetting(QStringLiteral("Config"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("другая"));
  LoadConfigReg();
  const QMap<QString, QString> store = AllSettings();
  ReminderFileSave = true;

  MakeRecord();
  DataSave = false;
  Select(d, QStringLiteral("Непрерывная"));
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  d->cmdOpen->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].text.endsWith(QStringLiteral("Запись будет очищена. Продолжить?")));
  EXPECT_EQ(AllSettings(), store);
  EXPECT_EQ(Station, QStringLiteral("другая"));
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(SignalDataN, 4096);
  EXPECT_EQ(FreqDesc, 786);
  EXPECT_EQ(ChangedFrames(), 0);
  EXPECT_EQ(refreshes, 0);

  dialogs::Script::Push(vbYes);
  d->cmdOpen->click();
  EXPECT_EQ(Station, QStringLiteral("Зейская ГЭС"));
  EXPECT_EQ(ModeRec, 0);
  EXPECT_EQ(SignalDataN, 65536);
  EXPECT_EQ(FreqDesc, 3125);
  EXPECT_DOUBLE_EQ(TimeRecord, 65536.0 / 3125);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 65536);
  EXPECT_TRUE(PathFileData.isEmpty());
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(ChangedFrames(), DataNGlobal);
  EXPECT_EQ(SignalData(5, 100), 0);
  EXPECT_EQ(SignalDataR8(5, 100), 0.0);
  EXPECT_EQ(refreshes, 1);
}

// A continuous record is read from its file block by block with the
// module's rate of its header and the channels recorded: a configuration
// of another rate sets the set-up and leaves the record, one that changes
// the channels clears it after a question.
TEST_F(NamedConfigs, AContinuousRecordStaysOnlyWhileItsBlocksReadAsRecorded) {
  const struct {
    const char* name;
    const char* freqADC;
    const char* channel3;  // Channel|Channel3
    bool kept;
  } cases[] = {
      {"Та же", "32000", "1", true}, {"Частота", "16000", "1", true}, {"Каналы", "32000", "0", false}};
  constexpr std::int32_t kFilled = 70000;  // beyond either length
  frmConfig* d = Open();
  for (const auto& c : cases) {
    SaveSetting(QStringLiteral("Config"), QStringLiteral("ModeRec"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Config"), QStringLiteral("FreqADC"), QString::fromLatin1(c.freqADC));
    SaveSetting(QStringLiteral("Config"), QStringLiteral("SignalDataN"), QStringLiteral("65536"));
    SaveSetting(QStringLiteral("Channel"), QStringLiteral("Channel3"), QString::fromLatin1(c.channel3));
    Save(d, QString::fromUtf8(c.name));
  }
  for (const auto& c : cases) {
    DeleteSetting();
    LoadConfigReg();  // every channel on, FreqADC 32000
    MakeRecord(kFilled);
    ModeRec = 0;
    DataSave = true;
    dialogs::Script::ClearShown();
    Select(d, QString::fromUtf8(c.name));
    if (!c.kept) dialogs::Script::Push(vbYes);
    d->cmdOpen->click();
    EXPECT_EQ(Shown().size(), c.kept ? 0u : 1u) << c.name;
    EXPECT_EQ(SignalDataN, c.kept ? 4096 : 65536) << c.name;
    EXPECT_EQ(ChangedFrames(kFilled), c.kept ? 0 : kFilled) << c.name;
    EXPECT_EQ(PathFileData.isEmpty(), !c.kept) << c.name;
  }
}

// A record cleared by a restored configuration is an empty record of the
// configuration's length, every frame of it the record's, also when the
// length is that of the record before, whose last frames were never
// recorded (a continuous recording's short block).
TEST_F(NamedConfigs, AClearedRecordIsWholeAtTheSameLength) {
  frmConfig* d = Open();
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ModeRec"), QStringLiteral("0"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("FreqADC"), QStringLiteral("16000"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("SignalDataN"), QStringLiteral("65536"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Channel3"), QStringLiteral("0"));
  Save(d, QStringLiteral("Частота"));
  DeleteSetting();
  LoadConfigReg();  // FreqADC 32000, every channel on
  MakeRecord(65536);
  ModeRec = 0;
  DataSave = true;
  SignalDataN = 65536;
  SetSignalDataNRecorded(30000);
  Select(d, QStringLiteral("Частота"));
  dialogs::Script::Push(vbYes);
  d->cmdOpen->click();
  EXPECT_TRUE(PathFileData.isEmpty());  // cleared
  EXPECT_EQ(SignalDataN, 65536);
  EXPECT_EQ(RecordedFrameCount(), 65536);
  EXPECT_EQ(ViewEnd, 65536);
}

TEST_F(NamedConfigs, NameRule) {
  struct Case {
    QString typed;
    const char* saved;  // nullptr: refused
  };
  const Case cases[] = {
      {QStringLiteral("  Лето  "), "Лето"},
      {QStringLiteral("v1.2 (осень)"), "v1.2 (осень)"},
      {QString(), nullptr},
      {QStringLiteral("   "), nullptr},
      {QStringLiteral("a/b"), nullptr},
      {QStringLiteral("a\\b"), nullptr},
      {QStringLiteral("что?"), nullptr},
      {QStringLiteral("c:"), nullptr},
      {QStringLiteral("*"), nullptr},
      {QStringLiteral("\"x\""), nullptr},
      {QStringLiteral("<x>"), nullptr},
      {QStringLiteral("a|b"), nullptr},
      {QStringLiteral("."), nullptr},
      {QStringLiteral(".."), nullptr},
      {QStringLiteral(" .. "), nullptr},
      {QStringLiteral("a\tb"), nullptr},
      {QStringLiteral("a\nb"), nullptr},
      {QString(QChar(0x7f)) + QStringLiteral("x"), nullptr},
      {QString(255, QLatin1Char('z')), "255z"},
      {QString(256, QLatin1Char('z')), nullptr},
      {QString(127, QChar(0x0416)), "127Ж"},   // 254 bytes in UTF-8
      {QString(128, QChar(0x0416)), nullptr},  // 256 bytes
  };
  frmConfig* d = Open();
  for (const Case& c : cases) {
    dialogs::Script::ClearShown();
    const QStringList before =
        QDir(d->ConfigFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    Save(d, c.typed);
    const QStringList after =
        QDir(d->ConfigFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    SCOPED_TRACE(c.typed.toStdString());
    if (!c.saved) {
      ASSERT_EQ(Shown().size(), 2u);
      EXPECT_EQ(Shown()[1].text, QStringLiteral("Недопустимое имя конфигурации."));
      EXPECT_EQ(Shown()[1].style, vbOKOnly + vbExclamation);
      EXPECT_EQ(Shown()[1].title, QStringLiteral("Конфигурации"));
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(Shown().size(), 1u);
      EXPECT_EQ(after.size(), before.size() + 1);
      const QString name = TrimBlanks(c.typed);
      EXPECT_TRUE(QFileInfo(d->ConfigFolder + QLatin1Char('/') + name).isFile());
    }
  }
}

TEST_F(NamedConfigs, ReplacingAskedFirstAndDoneWhole) {
  frmConfig* d = Open();
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Первая"));
  Save(d, QStringLiteral("A"));
  const QString path = d->ConfigPath(QStringLiteral("A"));
  const QByteArray first = Content(path);
  ASSERT_TRUE(first.contains("Первая"));

  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Вторая"));
  dialogs::Script::ClearShown();
  dialogs::Script::PushText(QStringLiteral("A"));
  dialogs::Script::Push(vbCancel);
  d->cmdSave->click();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1].text, QStringLiteral("Конфигурация с таким названием уже существует, заменить её?"));
  EXPECT_EQ(Shown()[1].style, vbOKCancel + vbExclamation + vbDefaultButton2);
  EXPECT_EQ(Content(path), first);

  dialogs::Script::PushText(QStringLiteral("A"));
  dialogs::Script::Push(vbOK);
  d->cmdSave->click();
  EXPECT_TRUE(Content(path).contains("Вторая"));
  EXPECT_EQ(Listed(d), QStringList{QStringLiteral("A")});
}

// A file that cannot be written whole (the process may write no file larger
// than a few kilobytes) leaves the old copy as it was, and says so.
TEST_F(NamedConfigs, FailedSaveKeepsTheOldCopyAndWarns) {
  frmConfig* d = Open();
  Save(d, QStringLiteral("A"));
  const QString path = d->ConfigPath(QStringLiteral("A"));
  const QByteArray old = Content(path);
  ASSERT_LT(old.size(), 4096);
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Big"), QString(50000, QLatin1Char('x')));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16384;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  dialogs::Script::ClearShown();
  dialogs::Script::PushText(QStringLiteral("A"));
  dialogs::Script::Push(vbOK);
  d->cmdSave->click();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(Content(path), old);
  ASSERT_EQ(Shown().size(), 3u);
  EXPECT_TRUE(Shown()[2].text.startsWith(QStringLiteral("Не удалось сохранить конфигурацию \"A\".")))
      << Shown()[2].text.toStdString();
  EXPECT_EQ(Shown()[2].title, QStringLiteral("Конфигурации"));
  EXPECT_EQ(Shown()[2].style, vbOKOnly + vbExclamation);
  EXPECT_EQ(Listed(d), QStringList{QStringLiteral("A")});
}

TEST_F(NamedConfigs, AForeignFileIsRefusedAndChangesNothing) {
  frmConfig* d = Open();
  Write(d->ConfigPath(QStringLiteral("чужой")), "[Config]\nStation=X\n");
  Write(d->ConfigPath(QStringLiteral("раздел")),
        (kSettingsFileSignature + QStringLiteral("\n[Unknown]\nA=1\n")).toUtf8());
  d->RefreshConfigList();
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("Своя"));
  Station = QStringLiteral("В памяти");
  const QMap<QString, QString> before = AllSettings();
  for (const QString& name : {QStringLiteral("чужой"), QStringLiteral("раздел")}) {
    dialogs::Script::ClearShown();
    Select(d, name);
    d->cmdOpen->click();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].text.startsWith(QStringLiteral("Не удалось загрузить конфигурацию \"") + name))
        << Shown()[0].text.toStdString();
    EXPECT_EQ(Shown()[0].title, QStringLiteral("Конфигурации"));
    EXPECT_EQ(AllSettings(), before);
    EXPECT_EQ(Station, QStringLiteral("В памяти"));
    EXPECT_EQ(host.toolbarMainMenu + host.toolbarChannels + host.statusBar + host.viewStyle, 0);
    EXPECT_EQ(refreshes, 0);
  }
  // A listed file that has gone: nothing, no message.
  Select(d, QStringLiteral("чужой"));
  QFile::remove(d->ConfigPath(QStringLiteral("чужой")));
  dialogs::Script::ClearShown();
  d->cmdOpen->click();
  EXPECT_TRUE(Shown().empty());
}

TEST_F(NamedConfigs, RenameAndDelete) {
  frmConfig* d = Open();
  Save(d, QStringLiteral("A"));
  Save(d, QStringLiteral("B"));
  const QByteArray a = Content(d->ConfigPath(QStringLiteral("A")));

  // Nothing selected: nothing asked.
  dialogs::Script::ClearShown();
  d->cmdRename->click();
  d->cmdDelete->click();
  EXPECT_TRUE(Shown().empty());

  struct Case {
    const char* answer;
    const char* message;  // nullptr: none
    QStringList listed;
  };
  const Case cases[] = {
      {"B", "Конфигурация с таким названием уже существует.", {"A", "B"}},
      {"A", nullptr, {"A", "B"}},  // its own name
      {"", "Недопустимое имя конфигурации.", {"A", "B"}},
      {"a/c", "Недопустимое имя конфигурации.", {"A", "B"}},
      {"  C  ", nullptr, {"B", "C"}},
  };
  for (const Case& c : cases) {
    Select(d, QStringLiteral("A"));
    dialogs::Script::ClearShown();
    dialogs::Script::PushText(QString::fromUtf8(c.answer));
    d->cmdRename->click();
    SCOPED_TRACE(c.answer);
    ASSERT_GE(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, QStringLiteral("Введите новое название конфигурации:"));
    EXPECT_EQ(Shown()[0].defaultText, QStringLiteral("A"));
    if (c.message) {
      ASSERT_EQ(Shown().size(), 2u);
      EXPECT_EQ(Shown()[1].text, QString::fromUtf8(c.message));
    } else {
      EXPECT_EQ(Shown().size(), 1u);
    }
    EXPECT_EQ(Listed(d), c.listed);
    if (c.listed.contains(QStringLiteral("C"))) break;
  }
  EXPECT_EQ(Content(d->ConfigPath(QStringLiteral("C"))), a);
  EXPECT_TRUE(d->lstConfig->selectedItems().isEmpty());

  // Delete: Cancel keeps the file, OK removes it; the list is refilled with
  // nothing selected either way.
  Select(d, QStringLiteral("C"));
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbCancel);
  d->cmdDelete->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Удалить конфигурацию: C"));
  EXPECT_EQ(Shown()[0].style, vbOKCancel + vbExclamation + vbDefaultButton2);
  EXPECT_TRUE(QFileInfo::exists(d->ConfigPath(QStringLiteral("C"))));
  EXPECT_TRUE(d->lstConfig->selectedItems().isEmpty());
  Select(d, QStringLiteral("C"));
  dialogs::Script::Push(vbOK);
  d->cmdDelete->click();
  EXPECT_FALSE(QFileInfo::exists(d->ConfigPath(QStringLiteral("C"))));
  EXPECT_EQ(Listed(d), QStringList{QStringLiteral("B")});

  // A file that cannot be deleted (it turned into a folder meanwhile) is
  // reported.
  Select(d, QStringLiteral("B"));
  QFile::remove(d->ConfigPath(QStringLiteral("B")));
  QDir(d->ConfigFolder).mkpath(QStringLiteral("B/inner"));
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbOK);
  d->cmdDelete->click();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_TRUE(Shown()[1].text.startsWith(QStringLiteral("Не удалось удалить конфигурацию \"B\".")));
  EXPECT_EQ(Shown()[1].title, QStringLiteral("Конфигурации"));
}

TEST_F(NamedConfigs, AFolderThatCannotBeMadeLeavesTheListEmpty) {
  Write(frmConfig::DefaultConfigFolder(), "not a folder");
  frmConfig* d = Open();
  EXPECT_EQ(d->lstConfig->count(), 0);
  EXPECT_FALSE(d->cmdOpen->isEnabled());
  Save(d, QStringLiteral("A"));
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_TRUE(Shown()[1].text.startsWith(QStringLiteral("Не удалось сохранить конфигурацию \"A\".")));
}

TEST_F(NamedConfigs, Screenshot) {
  drawing::UsePinnedFont();
  frmConfig* d = Open();
  Save(d, QStringLiteral("Зима 2023"));
  Save(d, QStringLiteral("Лето"));
  Select(d, QStringLiteral("Лето"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmConfig")).isEmpty());
}

}  // namespace
