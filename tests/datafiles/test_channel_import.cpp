// The channel import window: a source accepted only after all its checks,
// one channel with its settings and samples copied into the record, and
// every refusal leaving the record in memory and the window's state as the
// rules say.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/modDialogs.h"
#include "datafiles/frmImport.h"
#include "klv_fixture.h"
#include "model/channelImport.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "record_snapshot.h"
#include "support/DrawingKit.h"

namespace {

// Drives the import window through its own handlers, with source files built in a temporary
// directory and the record held in globals. Answers to dialogs are queued before the call that
// raises them, and the dialogs shown are read back afterwards. A test opens a source with
// OpenWith, selects a row in each list, and calls cmdOK_Click to copy a channel. Refusals are
// checked by comparing a RecordSnapshot taken before the step with one taken after it. Source and
// record share this frame count, because a source of another length is refused.
constexpr int kFrames = 8192;
// Must name the same channels as the flags set in SourceBytes; otherwise the header would describe
// other samples than those that follow it.
const std::vector<int> kSourceChannels = {2, 5, 7};

// Builds a whole record file in memory: a header of distinct values, then the samples of channels
// 2, 5 and 7, one channel after another. With 8,192 frames that is 3 x 16,384 bytes behind the
// header.
std::vector<std::uint8_t> SourceBytes(int version, int frames,
                                      const std::function<void(fx::Values&)>& edit = {}) {
  fx::Values x = fx::Distinct(version);
  // The fixture's values count channels from 0, so indices 1, 4 and 6 are channels 2, 5 and 7.
  for (int c = 0; c < 32; ++c)
    x.num["ChannelOn"][static_cast<std::size_t>(c)] = c == 1 || c == 4 || c == 6 ? 1 : 0;
  x.num["SignalDataN"] = {static_cast<double>(frames)};
  // Runs after the defaults and before encoding, so a test can overrule any header value. The
  // samples appended below still follow `frames`, not the edited header.
  if (edit) edit(x);
  auto b = fx::Header(version, x);
  fx::AppendChannelMajor(b, kSourceChannels, frames);
  return b;
}

// The record, the settings and the dialog script are global and outlive a test, so SetUp sets them
// again each time. The directory and the source file belong to one test, which may therefore
// overwrite them.
class ChannelImport : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    FillRecognisableRecord();
    // Must follow FillRecognisableRecord, which sets 4,096; without this the 8,192-frame source
    // would be refused for its length.
    SignalDataN = kFrames;
    DataSave = true;
    // With both off, an import takes the probe frequencies and filters from the source; a test
    // that wants the record's own kept turns the flag on.
    SaveProbe = SaveFilter = false;
    source = Write("source.klv", SourceBytes(20, kFrames));
  }
  void TearDown() override { frmImport::Unload(); }
  QString Write(const char* name, const std::vector<std::uint8_t>& b) {
    const QString p = dir.filePath(QString::fromLatin1(name));
    fx::WriteFile(p.toStdString(), b);
    return p;
  }
  // Opens the window choosing `path`; answers the settings question with
  // `answer` when it comes.
  frmImport* OpenWith(const QString& path, int answer = vbYes) {
    // Both answers are queued before Form_Load, which itself opens the file dialog and then asks
    // about differing settings.
    dialogs::Script::PushText(path);
    dialogs::Script::Push(answer);
    frmImport* w = frmImport::Show();
    w->Form_Load();
    return w;
  }
  // Returns an empty string when nothing was shown, so a missing message fails the comparison
  // instead of reading the back of an empty list.
  QString LastText() const {
    const auto& s = dialogs::Script::ShownDialogs();
    return s.empty() ? QString() : s.back().text;
  }
  QTemporaryDir dir;
  QString source;
};

TEST_F(ChannelImport, SourceIsAcceptedAndListsBothRecords) {
  ChannelOn(7) = 0;
  // Gives the record the source's unit, so the question must leave that line out; the fill's value
  // of 7 is replaced.
  Agregat = static_cast<std::int32_t>(fx::Distinct(20).N("Agregat"));
  frmImport* w = OpenWith(source);
  ASSERT_TRUE(w->HasSource());
  EXPECT_TRUE(w->lstSource->isEnabled());
  EXPECT_TRUE(w->cmdOK->isEnabled());
  // The source list holds only enabled channels, while the destination list holds all 32, so a
  // source row is not a channel number. Row 2 carries channel 7 in its user data.
  ASSERT_EQ(w->lstSource->count(), 3);
  const fx::Values x = fx::Distinct(20);
  const QString expected2 = QStringLiteral("Канал №02 ") + ChannelTypeNames(1) + " " +
                            QString::fromStdString(x.Tx("ChannelPlace", 1)) + " " +
                            QString::fromStdString(x.Tx("ChannelDirect", 1));
  EXPECT_EQ(w->lstSource->item(0)->text(), expected2);
  EXPECT_EQ(w->lstSource->item(2)->data(Qt::UserRole).toInt(), 7);
  ASSERT_EQ(w->lstDestination->count(), 32);
  // A channel that is off shows its number alone; one that is on adds type, place and direction.
  EXPECT_EQ(w->lstDestination->item(6)->text(), "Канал №07");
  EXPECT_EQ(w->lstDestination->item(0)->text(), "Канал №01 " + ChannelTypeNames(5) + " место 1 напр 1");
  EXPECT_EQ(InitDirOpen, source);
  EXPECT_EQ(GetSetting("Config", "InitDirOpen"), source);
  // The settings that differ were listed in the question.
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 2u);  // the file dialog, then the question
  EXPECT_EQ(shown[1].title, "Импорт");
  EXPECT_TRUE(shown[1].text.startsWith("Источник отличается от приемника!\r\n\r\n"));
  EXPECT_TRUE(shown[1].text.endsWith("\r\nПродолжить?"));
  // Each line gives the source's value first and the record's second: 50 is what
  // FillRecognisableRecord set, as is 72 for the poles below.
  EXPECT_TRUE(shown[1].text.contains(QStringLiteral("Частота сети (Гц): %1/50\r\n").arg(x.N("FreqSety"))));
  EXPECT_TRUE(shown[1].text.contains(QStringLiteral("Станция: Саяно-Шушенская/Станция до импорта\r\n")));
  EXPECT_TRUE(shown[1].text.contains("Количество полюсов ротора генератора: 48/72\r\n"));
  EXPECT_FALSE(shown[1].text.contains("Агрегат"));  // the same unit in both
}

TEST_F(ChannelImport, ChannelSevenIntoAnOffChannelAsksNothing) {
  ChannelOn(7) = 0;
  CountChannelsOn();
  SaveProbe = true;  // the destination keeps its probe frequencies
  frmImport* w = OpenWith(source);
  w->lstSource->setCurrentRow(2);       // channel 7 of the source
  w->lstDestination->setCurrentRow(6);  // channel 7 of the record
  dialogs::Script::ClearShown();
  // Read before the import as the value to be kept; the fill made it 1 + 7 = 8.
  const float probe = ChannelProbeFreq(1, 7);
  w->cmdOK_Click();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  const fx::Values x = fx::Distinct(20);
  EXPECT_EQ(ChannelOn(7), 1);
  // The three channels the fill turned on, plus channel 7.
  EXPECT_EQ(ChannelsOnCount, 4);
  EXPECT_EQ(ChannelType(7), x.N("ChannelType", 6));
  EXPECT_FLOAT_EQ(ChannelKu(7), static_cast<float>(x.N("ChannelKu", 6)));
  EXPECT_FLOAT_EQ(ChannelZero(7), static_cast<float>(x.N("ChannelZero", 6)));
  EXPECT_EQ(ChannelPlace(7), QString::fromStdString(x.Tx("ChannelPlace", 6)));
  EXPECT_EQ(ChannelSensorName(7), QString::fromStdString(x.Tx("ChannelSensorName", 6)));
  // The mask covers the low two bits of each of the three colour bytes. Those bits carry the
  // channel number, so the stored colour is compared only outside them. For channel 7 = 3 + 1 x 4
  // the pairs are 3, 1 and 0, from the lowest byte up.
  EXPECT_EQ(ChannelColor(7) & ~0x030303, static_cast<std::int32_t>(x.N("ChannelColor", 6)) & ~0x030303);
  EXPECT_EQ(ChannelColor(7) & 0x030303, 3 | (1 << 8));  // channel 7 in the low bits
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 7), probe);
  // Four filter values per channel, counted from 0: index 25 is the second one of channel 7.
  EXPECT_FLOAT_EQ(ChannelFilter(2, 7), static_cast<float>(x.N("ChannelFilter", 6 * 4 + 1)));
  EXPECT_EQ(ChannelActive(7), 0);  // not shown by the import
  // The samples of the third enabled channel: from byte 23,100 + 2 x 2 x 8,192.
  for (int f = 1; f <= kFrames; ++f) ASSERT_EQ(SignalData(7, f), fx::Code(7, f)) << f;
  // The other channels keep their codes.
  EXPECT_EQ(SignalData(6, 10), static_cast<std::int16_t>(30 - 6));
  // The destination list shows the new channel.
  EXPECT_TRUE(w->lstDestination->item(6)->text().startsWith("Канал №07 "));
}

TEST_F(ChannelImport, AnEnabledDestinationAsksFirst) {
  frmImport* w = OpenWith(source);
  w->lstSource->setCurrentRow(0);       // channel 2
  w->lstDestination->setCurrentRow(2);  // channel 3, on
  const RecordSnapshot before = RecordSnapshot::Take(kFrames);
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  w->cmdOK_Click();
  EXPECT_EQ(LastText(), "Импортировать данные в канал №3");
  EXPECT_TRUE(before == RecordSnapshot::Take(kFrames));
  // The same window and selection are used again, so a declined question must leave both ready for
  // another try.
  dialogs::Script::Push(vbYes);
  w->cmdOK_Click();
  // Samples follow the source channel, so channel 3 now holds the codes of channel 2.
  for (int f = 1; f <= kFrames; ++f) ASSERT_EQ(SignalData(3, f), fx::Code(2, f));
}

// Each case first has a good source accepted and then opens the case's file, so the refusal has
// something to drop. An empty text with an icon means that only the message's ending is checked;
// icon 0 means that the last dialog is the settings question itself.
TEST_F(ChannelImport, RefusalsLeaveTheRecordAndDropTheSource) {
  struct Case {
    const char* name;
    QString path;
    int answer;
    QString text;  // the last message, exactly
    int icon;
  };
  const QString older = Write("v19.klv", [] {
    fx::Values x = fx::Distinct(19);
    auto b = fx::Header(19, x);
    fx::AppendChannelMajor(b, {1, 2, 5}, 64);
    return b;
  }());
  auto bytes = SourceBytes(20, kFrames);
  bytes[0] = 'X';
  const QString notKlv = Write("notklv.klv", bytes);
  // Header and samples agree on 4,096 frames, so the file is whole and only its length against the
  // record's 8,192 is wrong.
  const QString shorter = Write("short.klv", SourceBytes(20, kFrames / 2));
  const QString continuous =
      Write("cont.klv", SourceBytes(20, kFrames, [](fx::Values& x) { x.num["ModeRec"] = {0}; }));
  const QString noRate =
      Write("rate.klv", SourceBytes(20, kFrames, [](fx::Values& x) { x.num["FreqDesc"] = {0}; }));
  auto cut = SourceBytes(20, kFrames);
  // Takes away one 16-bit code while the header still promises 8,192 frames.
  cut.resize(cut.size() - 2);
  const QString truncated = Write("cut.klv", cut);
  // The same bytes as the good source; only the file name can refuse it.
  const QString text = Write("data.txt", SourceBytes(20, kFrames));
  const Case cases[] = {
      {"not a klv name", text, vbYes, "Файл неподдерживаемого формата для импорта.", vbExclamation},
      {"no signature", notKlv, vbYes, "Указанный файл не является файлом данных Kelvora!", vbCritical},
      {"older version", older, vbYes,
       "Файл данных сформирован в младшей версии (v1.19) программы, чем текущая.\r\nИмпорт невозможен.",
       vbCritical},
      {"other length", shorter, vbYes,
       "Размерность данных источника отличается от приемника.\r\nИмпорт невозможен.", vbCritical},
      {"declined settings", source, vbNo, QString(), 0},
      {"continuous", continuous, vbYes, QString(), vbCritical},
      {"no rate", noRate, vbYes, QString(), vbCritical},
      {"truncated", truncated, vbYes, QString(), vbCritical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmImport* w = OpenWith(source);
    ASSERT_TRUE(w->HasSource());
    const RecordSnapshot before = RecordSnapshot::Take(kFrames);
    const QString init = InitDirOpen;
    // Drops what the first opening left queued or shown, so that the answers and messages below
    // belong to this case alone.
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    dialogs::Script::PushText(c.path);
    dialogs::Script::Push(c.answer);
    w->cmdOpen_Click();
    EXPECT_FALSE(w->HasSource());
    EXPECT_FALSE(w->lstSource->isEnabled());
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_EQ(w->lstSource->count(), 0);
    EXPECT_TRUE(before == RecordSnapshot::Take(kFrames));
    EXPECT_EQ(InitDirOpen, init);
    const auto& shown = dialogs::Script::ShownDialogs();
    ASSERT_FALSE(shown.empty());
    if (c.icon != 0) {
      EXPECT_EQ(shown.back().title, "Импорт");
      EXPECT_EQ(shown.back().icon(), c.icon);
      if (!c.text.isEmpty()) {
        EXPECT_EQ(shown.back().text, c.text);
      } else {
        EXPECT_TRUE(shown.back().text.endsWith("Импорт невозможен.")) << shown.back().text.toStdString();
      }
    } else {
      EXPECT_TRUE(shown.back().text.startsWith("Источник отличается"));
    }
    // Unloads inside the loop, so the next case does not start from this case's window.
    frmImport::Unload();
  }
}

TEST_F(ChannelImport, ASourceChangedAfterItWasAcceptedIsNotRead) {
  frmImport* w = OpenWith(source);
  w->lstSource->setCurrentRow(2);
  // Row 9 is channel 10, which is off, so no question comes before the read.
  w->lstDestination->setCurrentRow(9);
  auto b = SourceBytes(20, kFrames);
  // Channel 7 is stored last, so the 100 bytes cut are its final 50 codes, frames 8,143 to 8,192.
  // The import must notice this without having written the frames before them.
  b.resize(b.size() - 100);
  fx::WriteFile(source.toStdString(), b);
  const RecordSnapshot before = RecordSnapshot::Take(kFrames);
  dialogs::Script::ClearShown();
  w->cmdOK_Click();
  EXPECT_EQ(LastText(), "Ошибка импорта данных.");
  EXPECT_TRUE(before == RecordSnapshot::Take(kFrames));
  // A record of another length meanwhile: the same.
  fx::WriteFile(source.toStdString(), SourceBytes(20, kFrames));
  // The file is whole again; now the record's length no longer matches the one the source was
  // accepted for.
  SignalDataN = 4096;
  w->cmdOK_Click();
  EXPECT_EQ(LastText(), "Ошибка импорта данных.");
}

TEST_F(ChannelImport, CancelledDialogKeepsTheWindowAsItWas) {
  frmImport* w = OpenWith(source);
  ASSERT_TRUE(w->HasSource());
  // An empty path stands for a cancelled file dialog. Unlike a refused file, it keeps the source
  // already accepted.
  dialogs::Script::PushText(QString());
  w->cmdOpen_Click();
  EXPECT_TRUE(w->HasSource());
  EXPECT_TRUE(w->cmdOK->isEnabled());
}

TEST_F(ChannelImport, Screenshot) {
  drawing::UsePinnedFont();
  frmImport* w = OpenWith(source);
  w->lstSource->setCurrentRow(1);
  w->lstDestination->setCurrentRow(4);
  // Lets pending layout and paint events run before the window is captured.
  QCoreApplication::processEvents();
  drawing::SaveScreenshot(w, "frmImport");
}

// Writes files only when the variable names a directory, and is otherwise reported as skipped. It
// stands outside the fixture because it needs neither the record nor the window. The frame counts
// are small, 64 and 16, which keeps the seeds short.
TEST(ChannelImportFixtures, WriteFuzzSeeds) {
  const char* dir = std::getenv("KELVORA_FUZZ_SEED_DIR");
  if (dir == nullptr) GTEST_SKIP() << "KELVORA_FUZZ_SEED_DIR not set";
  const std::string d(dir);
  fx::WriteFile(d + "/source.klv", SourceBytes(20, 64));
  fx::WriteFile(d + "/v19.klv", [] {
    auto b = fx::Header(19, fx::Distinct(19));
    fx::AppendChannelMajor(b, {1, 2, 5}, 16);
    return b;
  }());
}

}  // namespace
