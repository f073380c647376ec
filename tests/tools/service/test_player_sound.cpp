// The sound player: the rate list, the picture of the active channel, the
// WAVE file written at "Пуск" only (read back by the test's own parser), the
// playing through the sound seam and the cursor driven by a fake clock.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/PictureBox.h"
#include "core/modRefresh.h"
#include "core/modDialogs.h"
#include "model/modLog.h"
#include "core/modViewHooks.h"
#include "service_fixture.h"
#include "support/DrawingKit.h"
#include "tools/service/frmPlayerSound.h"

using namespace servicetest;

namespace {

const QColor kGreen(0, 255, 0);

// A WAVE file as this test reads it, field by field.
struct Wave {
  bool ok = false;
  std::uint32_t riffSize = 0, fmtSize = 0, sampleRate = 0, byteRate = 0, dataSize = 0;
  std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  std::vector<std::int16_t> samples;
  qint64 fileSize = 0;
};

Wave ReadWave(const QString& path) {
  Wave w;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return w;
  const QByteArray b = f.readAll();
  w.fileSize = b.size();
  if (b.size() < 44) return w;
  const auto u8 = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[i])); };
  const auto u16 = [&](int i) { return static_cast<std::uint16_t>(u8(i) | (u8(i + 1) << 8)); };
  const auto u32 = [&](int i) { return u8(i) | (u8(i + 1) << 8) | (u8(i + 2) << 16) | (u8(i + 3) << 24); };
  if (b.mid(0, 4) != "RIFF" || b.mid(8, 4) != "WAVE" || b.mid(12, 4) != "fmt " || b.mid(36, 4) != "data")
    return w;
  w.riffSize = u32(4);
  w.fmtSize = u32(16);
  w.format = u16(20);
  w.channels = u16(22);
  w.sampleRate = u32(24);
  w.byteRate = u32(28);
  w.blockAlign = u16(32);
  w.bits = u16(34);
  w.dataSize = u32(40);
  for (int i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<std::int16_t>(u16(i)));
  w.ok = true;
  return w;
}

class PlayerSound : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    QFile::remove(frmPlayerSound::SoundFilePath());
    ActiveChannel = 2;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = c <= 2 ? 1 : 0;
      ChannelType(c) = 5;
      ChannelVolume(c) = 0;
      ChannelKu(c) = 1.25f;  // one unit a code
      ChannelZero(c) = 0;
      ChannelZeroCode(c) = 0;
      ChannelYm(c) = 1000;
      ChannelMax(c) = 1000;  // 32 times louder in the file
    }
    FreqDesc = 2677;
    FreqDescWaveN = 0;  // 8000 Hz
    Fill(32768, 500);
  }
  void TearDown() override {
    frmPlayerSound::Unload();
    ServiceTest::TearDown();
    QFile::remove(frmPlayerSound::SoundFilePath());
  }

  static void Fill(std::int32_t n, std::int16_t code) {
    SignalDataN = n;
    for (std::int32_t f = 1; f <= n; ++f) {
      SignalData(1, f) = 7;
      SignalData(2, f) = code;
    }
    SetSignalDataNRecorded(n);  // as a loader states it
    SignalData.MarkAllChanged();
  }
  frmPlayerSound* Open() { return w = frmPlayerSound::Load(); }

  frmPlayerSound* w = nullptr;
};

TEST_F(PlayerSound, StoredRateOutsideTheListOpensAt44100) {
  for (std::int32_t stored : {9, -1}) {
    FreqDescWaveN = stored;
    Open();
    EXPECT_EQ(w->cmbFreqDescWave->count(), 9);
    EXPECT_EQ(w->cmbFreqDescWave->currentText(), QStringLiteral("44,100 кГц   705 кбит/с"));
    EXPECT_EQ(w->PlayRate, 44100);
    EXPECT_EQ(FreqDescWaveN, 7);
    EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("FreqDescWaveN")), QStringLiteral("7"));
    frmPlayerSound::Unload();
    FlushDeletes();
    EXPECT_FALSE(PlayerSoundLoaded);
  }
}

TEST_F(PlayerSound, OpeningDrawsTheChannelAndWritesNoFile) {
  Open();
  EXPECT_TRUE(PlayerSoundLoaded);
  EXPECT_EQ(w->txtInfo->text(), QStringLiteral("Частота дискретизации сигнала: 2677 Гц"));
  EXPECT_FALSE(QFileInfo::exists(frmPlayerSound::SoundFilePath()));
  EXPECT_FALSE(w->WaveReady);
  // 500 units at a scale of 1000: a quarter of the height above the middle
  // row 56 (113 / 2 to the even neighbour): 56 - 28.25, cut to row 27.
  const QImage& img = w->pctSignal->Buffer();
  ASSERT_EQ(img.width(), 369);
  ASSERT_EQ(img.height(), 113);
  EXPECT_TRUE(drawing::RowRun(img, 27, 0, 368, kGreen));
  EXPECT_EQ(drawing::CountColor(img, img.rect(), kGreen), 369);
}

TEST_F(PlayerSound, StartWritesTheChannelAndPlaysIt) {
  Open();
  for (std::int32_t f = 1; f <= 4; ++f) SignalData(2, f) = static_cast<std::int16_t>(f * 100 - 250);
  SignalData(2, 5) = 2000;  // beyond 32767 once amplified: limited
  ChannelZeroCode(2) = 50;
  w->cmdPlay->click();
  ASSERT_EQ(sounds.played.size(), 1u);
  EXPECT_EQ(sounds.played[0], frmPlayerSound::SoundFilePath());
  EXPECT_TRUE(sounds.played[0].endsWith(QStringLiteral("/Kelvora.wav")));
  EXPECT_TRUE(w->WaveReady);
  EXPECT_TRUE(w->Timer1->isActive());
  const Wave wave = ReadWave(sounds.played[0]);
  ASSERT_TRUE(wave.ok);
  EXPECT_EQ(wave.riffSize, 36u + 2 * 32768);
  EXPECT_EQ(wave.fmtSize, 16u);
  EXPECT_EQ(wave.format, 1);
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.sampleRate, 8000u);
  EXPECT_EQ(wave.byteRate, 16000u);
  EXPECT_EQ(wave.blockAlign, 2);
  EXPECT_EQ(wave.bits, 16);
  EXPECT_EQ(wave.dataSize, 2u * 32768);
  ASSERT_EQ(wave.samples.size(), 32768u);
  // (code - 50) x 32.
  EXPECT_EQ(wave.samples[0], (-150 - 50) * 32);
  EXPECT_EQ(wave.samples[3], (150 - 50) * 32);
  EXPECT_EQ(wave.samples[4], 32767);
  EXPECT_EQ(wave.samples[5], (500 - 50) * 32);
}

TEST_F(PlayerSound, StartWithoutASoundOutputSaysSo) {
  Open();
  sounds.device = false;
  dialogs::Script::ClearShown();
  QFile::remove(LogFilePath());
  w->cmdPlay->click();
  EXPECT_TRUE(sounds.played.empty());
  EXPECT_FALSE(w->Timer1->isActive());  // no cursor runs over a silence
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Нет устройства вывода звука")))
      << qPrintable(shown[0].text);
  EXPECT_EQ(shown[0].icon(), vbExclamation);
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("Player: no audio output device"));
}

TEST_F(PlayerSound, ShorterRecordLeavesNoTail) {
  Open();
  w->cmdPlay->click();
  EXPECT_EQ(QFileInfo(frmPlayerSound::SoundFilePath()).size(), 44 + 2 * 32768);
  Fill(1000, 300);
  w->cmdPlay->click();
  const Wave wave = ReadWave(frmPlayerSound::SoundFilePath());
  EXPECT_EQ(wave.fileSize, 44 + 2 * 1000);
  EXPECT_EQ(wave.dataSize, 2000u);
  EXPECT_EQ(wave.samples.back(), 300 * 32);
}

// A block of a continuous recording whose second half was never recorded
// (zero codes fill the arrays up): the picture and the sound hold the
// recorded frames only.
TEST_F(PlayerSound, FramesNotRecordedAreNeitherDrawnNorPlayed) {
  for (std::int32_t f = 16385; f <= 32768; ++f) SignalData(2, f) = 0;
  SetSignalDataNRecorded(16384);
  Open();
  const QImage& img = w->pctSignal->Buffer();
  // The 500 units across the whole width (row 27), no zero line of padding
  // at the middle row 56.
  EXPECT_TRUE(drawing::RowRun(img, 27, 0, 368, kGreen));
  EXPECT_EQ(drawing::CountColor(img, img.rect(), kGreen), 369);
  w->cmdPlay->click();
  const Wave wave = ReadWave(frmPlayerSound::SoundFilePath());
  EXPECT_EQ(wave.dataSize, 2u * 16384);
  EXPECT_EQ(wave.samples.back(), 500 * 32);
}

TEST_F(PlayerSound, RefreshesRedrawButWriteNothing) {
  Open();
  w->cmdPlay->click();
  const QString path = frmPlayerSound::SoundFilePath();
  const QByteArray before = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  Fill(32768, -500);
  AccountAllAndRefresh(0);
  AccountAllAndRefresh(0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  EXPECT_FALSE(w->WaveReady);  // written again at the next start
  // -500: a quarter of the height below the middle: 56 + 28.25, cut to 84.
  EXPECT_TRUE(drawing::RowRun(w->pctSignal->Buffer(), 84, 0, 368, kGreen));
  EXPECT_EQ(drawing::CountColor(w->pctSignal->Buffer(), w->pctSignal->Buffer().rect(), kGreen), 369);
  w->cmdPlay->click();
  EXPECT_EQ(ReadWave(path).samples[0], -500 * 32);
}

TEST_F(PlayerSound, CursorFollowsThePlayingTimeAndLeavesThePictureAsItWas) {
  Open();
  monotonic = 5000;
  w->cmdPlay->click();
  const QImage trace = w->pctSignal->grab().toImage();
  std::vector<std::int32_t> xs;
  for (int tick = 1; tick <= 50 && w->Timer1->isActive(); ++tick) {
    monotonic += frmPlayerSound::kCursorTickMs;
    w->Timer1_Timer();
    if (w->CursorX >= 0) xs.push_back(w->CursorX);
    if (tick == 20) {
      // 2.0 of 4.096 s: x 180; the line is the picture inverted.
      EXPECT_EQ(w->CursorX, 180);
      const QImage shown = w->pctSignal->grab().toImage();
      EXPECT_TRUE(drawing::ColorAt(shown, 180, 10, Qt::white));
      EXPECT_TRUE(drawing::ColorAt(shown, 180, 27, QColor(255, 0, 255)));  // green inverted
      EXPECT_TRUE(drawing::ColorAt(shown, 181, 10, Qt::black));
    }
  }
  // 4.096 s in steps of 0.1 s: the cursor stands at 40 places and is gone at
  // 4.1 s.
  ASSERT_EQ(xs.size(), 40u);
  EXPECT_EQ(xs.front(), 9);
  EXPECT_EQ(xs.back(), 360);
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_EQ(w->CursorX, -1);
  EXPECT_TRUE(drawing::ImagesEqual(w->pctSignal->grab().toImage(), trace));
}

TEST_F(PlayerSound, ChoosingARateStopsTheCursorAndWritesNothing) {
  Open();
  w->cmdPlay->click();
  monotonic += 300;
  w->Timer1_Timer();
  ASSERT_GE(w->CursorX, 0);
  const qint64 size = QFileInfo(frmPlayerSound::SoundFilePath()).size();
  w->cmbFreqDescWave->setCurrentIndex(3);
  w->cmbFreqDescWave_Click();
  EXPECT_FALSE(w->Timer1->isActive());
  EXPECT_EQ(w->CursorX, -1);
  EXPECT_EQ(w->PlayRate, 16000);
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("FreqDescWaveN")), QStringLiteral("3"));
  EXPECT_FALSE(w->WaveReady);
  EXPECT_EQ(ReadWave(frmPlayerSound::SoundFilePath()).sampleRate, 8000u);
  EXPECT_EQ(QFileInfo(frmPlayerSound::SoundFilePath()).size(), size);
  EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(PlayerSound, NothingToPlayWithoutData) {
  ChannelYm(2) = 0;
  Open();
  w->cmdPlay->click();
  EXPECT_TRUE(sounds.played.empty());
  EXPECT_FALSE(QFileInfo::exists(frmPlayerSound::SoundFilePath()));
  EXPECT_FALSE(w->Timer1->isActive());
  ChannelYm(2) = 1000;
  SignalDataN = 0;
  w->cmdPlay->click();
  EXPECT_TRUE(sounds.played.empty());
}

TEST_F(PlayerSound, ShortRecordJoinsTheColumnsThatHaveFrames) {
  // 4 frames over 369 columns: frames at x 0, 92, 184, 276.
  Fill(4, 500);
  SignalData(2, 3) = -500;
  Open();
  const QImage& img = w->pctSignal->Buffer();
  // No column without a frame reaches the top or bottom edge.
  EXPECT_EQ(drawing::CountColor(img, QRect(0, 0, 369, 1), kGreen), 0);
  EXPECT_EQ(drawing::CountColor(img, QRect(0, 112, 369, 1), kGreen), 0);
  EXPECT_TRUE(drawing::ColorAt(img, 50, 27, kGreen));
  EXPECT_TRUE(drawing::ColorAt(img, 185, 84, kGreen));
}

}  // namespace
