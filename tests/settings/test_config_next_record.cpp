// A named configuration restored over the empty record: the markers the
// engineer set for the next record stay (in memory and in the store), with
// no question; and the recording set-up comes back as it was saved, its
// refresh block included.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "core/modConfig.h"
#include "datafiles/modFile.h"
#include "model/SetupModeRec.h"
#include "model/modFormat.h"
#include "settings/frmConfig.h"
#include "settings_fixture.h"

using namespace settingstest;

namespace {

// A measurement in memory at 4,000 Hz a channel (32,000 in all) over 32,768 frames, refreshed
// every `block` frames.
RecordingSetup InMemoryAt4000(std::int32_t block) {
  RecordingSetup s;
  s.modeRec = 1;
  s.freqADC = 32000;
  s.freqDescR = 4000;
  s.signalDataN = 32768;
  s.blockSizeRealTime = block;
  return s;
}

class ConfigNextRecord : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
    ClearRecordInMemory();
    DataSave = true;
  }
  void TearDown() override {
    frmConfig::Unload();
    SettingsTest::TearDown();
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
  }
  static frmConfig* Open() {
    frmConfig* d = frmConfig::Show();
    QCoreApplication::processEvents();
    return d;
  }
  static void Save(frmConfig* d, const QString& name) {
    dialogs::Script::PushText(name);
    d->cmdSave->click();
  }
  static void Restore(frmConfig* d, const QString& name) {
    const auto found = d->lstConfig->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    d->lstConfig->setCurrentItem(found.front());
    d->cmdOpen->click();
  }
  // A marker set for the next record, as the marker window sets it: in
  // memory and in the store.
  static void MarkerForTheNextRecord() {
    MarkerN = 1;
    MarkerDate(1) = 46000.5;
    MarkerRemark(1) = QStringLiteral("Пуск агрегата");
    MarkerColor(1) = 255;
    MarkerOn(1) = 1;
    MarkerShift(1) = 12;
    SaveSettingLong(QStringLiteral("Marker"), QStringLiteral("MarkerN"), 1);
    SaveSettingDate(QStringLiteral("Marker"), QStringLiteral("MarkerDate1"), MarkerDate(1));
    SaveSetting(QStringLiteral("Marker"), QStringLiteral("MarkerRemark1"), MarkerRemark(1).str());
    SaveSettingLong(QStringLiteral("Marker"), QStringLiteral("MarkerColor1"), 255);
    SaveSettingLong(QStringLiteral("Marker"), QStringLiteral("MarkerOn1"), 1);
    SaveSettingLong(QStringLiteral("Marker"), QStringLiteral("MarkerShift1"), 12);
  }
  static void ExpectTheMarker() {
    ASSERT_EQ(MarkerN, 1);
    EXPECT_EQ(MarkerDate(1), 46000.5);
    EXPECT_EQ(MarkerRemark(1).Trimmed(), QStringLiteral("Пуск агрегата"));
    EXPECT_EQ(MarkerShift(1), 12);
  }
};

TEST_F(ConfigNextRecord, AMarkerSetForTheNextRecordOutlivesARestoreOverTheEmptyRecord) {
  frmConfig* d = Open();
  // Configurations without markers: one describing the record as it is, one
  // describing its channels otherwise.
  SaveSettingLong(QStringLiteral("Marker"), QStringLiteral("MarkerN"), 0);
  SaveConfigReg();
  Save(d, QStringLiteral("Та же"));
  const QString place = GetSetting(QStringLiteral("Channel"), QStringLiteral("Place1"), QString());
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Place1"), QStringLiteral("Подпятник"));
  Save(d, QStringLiteral("Другие каналы"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Place1"), place);
  LoadConfigReg();
  ClearRecordInMemory();

  for (const char* name : {"Та же", "Другие каналы"}) {
    SCOPED_TRACE(name);
    MarkerForTheNextRecord();
    ASSERT_TRUE(PathFileData.isEmpty());
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    Restore(d, QString::fromUtf8(name));
    EXPECT_TRUE(Shown().empty()) << Shown()[0].text.toStdString();
    ExpectTheMarker();
    // The store keeps it too: the next start reads it.
    EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerN"), QString()), QStringLiteral("1"));
    LoadConfigReg();
    ExpectTheMarker();
  }
  EXPECT_EQ(ChannelPlace(1), QStringLiteral("Подпятник"));
}

TEST_F(ConfigNextRecord, ARestoredConfigurationBringsTheRefreshBlockItWasSavedWith) {
  frmConfig* d = Open();
  TimeRefresh = 0.25f;
  // The set-up as "Настройка измерений" applied it: a refresh block of
  // 8,192 frames where a quarter second at 4,000 Hz would give 512.
  SetSetup(InMemoryAt4000(8192));
  ASSERT_EQ(BlockSizeRealTimeFor(TimeRefresh, 4000), 512);
  SaveConfigReg();
  Save(d, QStringLiteral("Блок 8192"));
  // One saved by a program that kept no refresh block.
  DeleteSetting(QStringLiteral("Config"), QStringLiteral("BlockSizeRealTime"));
  Save(d, QStringLiteral("Без блока"));

  SetSetup(InMemoryAt4000(1024));
  SaveConfigReg();
  Restore(d, QStringLiteral("Блок 8192"));
  EXPECT_EQ(::Setup().blockSizeRealTime, 8192);
  // And the next start reads it so.
  LoadConfigReg();
  EXPECT_EQ(::Setup().blockSizeRealTime, 8192);

  Restore(d, QStringLiteral("Без блока"));
  EXPECT_EQ(::Setup().blockSizeRealTime, 512);
}

}  // namespace
