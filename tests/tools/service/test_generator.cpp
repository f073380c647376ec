// The test-signal generator: stored values corrected at opening, the frame
// captions, waves added to both signal buffers, clearing, the refusals, and
// the refresh step without its notice.
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "core/modViewHooks.h"
#include "service_fixture.h"
#include "support/WindowFit.h"
#include "tools/service/frmGenerator.h"

using namespace servicetest;

namespace {

const QString kSection = QStringLiteral("Generator");
const QChar kGroup(0x00A0);  // the Russian digit group separator

class Generator : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (int c = 1; c <= 32; ++c) ChannelOn(c) = c <= 2 ? 1 : 0;
    SignalDataN = 8;
    FreqDesc = 1000;
    for (std::int32_t f = 1; f <= 8; ++f)
      for (int c = 1; c <= 32; ++c) {
        SignalData(c, f) = 0;
        SignalDataR8(c, f) = 0;
      }
    DataSave = false;
    // A window of the refresh step, to see that the step ran and whether
    // its notice was up meanwhile.
    PlayerSoundLoaded = true;
    RegisterViewHook(ViewHook::PlayerSoundBuildWaveFile, &view,
                     [this](int) { noticeDuringRefresh.push_back(WarningLoaded); });
  }
  void TearDown() override {
    frmGenerator::Unload();
    UnregisterViewHooksOf(&view);
    PlayerSoundLoaded = false;
    ServiceTest::TearDown();
  }
  frmGenerator* Open() { return w = frmGenerator::Load(); }
  static std::vector<std::int16_t> Channel(int c) {
    std::vector<std::int16_t> v;
    for (std::int32_t f = 1; f <= SignalDataN; ++f) {
      EXPECT_EQ(SignalDataR8(c, f), SignalData(c, f)) << "frame " << f;
      v.push_back(SignalData(c, f));
    }
    return v;
  }

  frmGenerator* w = nullptr;
  QObject view;
  std::vector<bool> noticeDuringRefresh;
};

using Codes = std::vector<std::int16_t>;

TEST_F(Generator, StoredValuesAreTakenIntoTheSliderRanges) {
  SaveSetting(kSection, QStringLiteral("N"), QStringLiteral("40"));
  SaveSetting(kSection, QStringLiteral("A"), QStringLiteral("-5"));
  SaveSetting(kSection, QStringLiteral("Type"), QStringLiteral("5"));
  SaveSetting(kSection, QStringLiteral("S"), QStringLiteral("400"));
  Open();
  EXPECT_EQ(w->sldN->value(), 32);
  EXPECT_EQ(w->N, 32);
  EXPECT_EQ(w->sldA->value(), 0);
  EXPECT_EQ(w->sldS->value(), 359);
  EXPECT_TRUE(w->optType[0]->isChecked());
  EXPECT_EQ(w->W.Type, 0);
  EXPECT_EQ(w->fraN->title(), QStringLiteral("Канал: 32"));
  EXPECT_EQ(w->fraS->title(), QStringLiteral("Фаза: 359°"));
}

TEST_F(Generator, FrameCaptions) {
  Open();
  EXPECT_EQ(w->fraN->title(), QStringLiteral("Канал: 1"));
  EXPECT_EQ(w->fraA->title(), QStringLiteral("Амплитуда: 1 000 мВ"));
  EXPECT_EQ(w->fraF->title(), QStringLiteral("Частота: 2,00 Гц"));
  EXPECT_EQ(w->fraS->title(), QStringLiteral("Фаза: 0°"));
  EXPECT_EQ(w->FrameC->title(), QStringLiteral("Постоянная составляющая: 0 мВ"));
  w->sldF2->setValue(5);
  EXPECT_EQ(w->fraF->title(), QStringLiteral("Частота: 2,05 Гц"));
  w->SliderC->setValue(10000);
  EXPECT_EQ(w->FrameC->title(), QStringLiteral("Постоянная составляющая: 10 000 мВ"));
  // The coarse slider at its end: the fine one off and at 0.
  w->sldF1->setValue(1000);
  EXPECT_FALSE(w->sldF2->isEnabled());
  EXPECT_EQ(w->sldF2->value(), 0);
  EXPECT_EQ(w->W.F2, 0);
  EXPECT_EQ(w->fraF->title(), QStringLiteral("Частота: 1") + kGroup + QStringLiteral("000,00 Гц"));
  w->sldF1->setValue(999);
  EXPECT_TRUE(w->sldF2->isEnabled());
}

// Shown, the window gives every frame the height of its sliders (the two
// frequency sliders included) and every title its width, also after the
// titles grew.
TEST_F(Generator, FramesAndTitlesKeepTheirSizeWhenShown) {
  Open();
  w->show();
  QCoreApplication::processEvents();
  std::vector<fit::Offender> cut = fit::Check(w, QStringLiteral("frmGenerator"));
  EXPECT_TRUE(cut.empty()) << fit::Describe(cut);
  for (QSlider* s : {w->sldF1, w->sldF2}) EXPECT_GE(s->height(), s->minimumSizeHint().height());
  w->SliderC->setValue(10000);
  w->sldF1->setValue(999);
  QCoreApplication::processEvents();
  cut = fit::Check(w, QStringLiteral("frmGenerator"));
  EXPECT_TRUE(cut.empty()) << fit::Describe(cut);
}

TEST_F(Generator, AddStacksWavesInBothBuffersAndStoresTheValues) {
  Open();
  w->sldN->setValue(3);     // a channel that is off: it stays off
  w->sldF1->setValue(250);  // a quarter of the sampling rate
  w->cmdAdd->click();
  EXPECT_EQ(Channel(3), (Codes{0, 800, 0, -800, 0, 800, 0, -800}));
  EXPECT_EQ(Channel(2), Codes(8, 0));
  EXPECT_EQ(ChannelOn(3), 0);
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(noticeDuringRefresh, (std::vector<bool>{false}));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("N")), QStringLiteral("3"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("A")), QStringLiteral("1000"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("F1")), QStringLiteral("250"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("F2")), QStringLiteral("0"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("Type")), QStringLiteral("0"));

  // A square wave at an eighth of the rate on top, with 1000 mV more.
  w->optType[1]->click();
  w->sldF1->setValue(125);
  w->SliderC->setValue(1000);
  w->cmdAdd->click();
  EXPECT_EQ(Channel(3), (Codes{1600, 2400, 1600, 800, 800, 1600, 800, 0}));

  // Clear: zeros, nothing stored.
  w->sldA->setValue(10);
  w->cmdClear->click();
  EXPECT_EQ(Channel(3), Codes(8, 0));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("A")), QStringLiteral("1000"));
  EXPECT_EQ(noticeDuringRefresh.size(), 3u);
}

// A record whose last frames were never recorded (5 of 8): the wave and the
// clearing cover the recorded frames; the others keep what they held.
TEST_F(Generator, AddAndClearCoverTheRecordedFramesOnly) {
  for (std::int32_t f = 6; f <= 8; ++f) SignalData(3, f) = SignalDataR8(3, f) = 77;
  SetSignalDataNRecorded(5);
  Open();
  w->sldN->setValue(3);
  w->sldF1->setValue(250);
  w->cmdAdd->click();
  EXPECT_EQ(Channel(3), (Codes{0, 800, 0, -800, 0, 77, 77, 77}));
  w->cmdClear->click();
  EXPECT_EQ(Channel(3), (Codes{0, 0, 0, 0, 0, 77, 77, 77}));
  SetSignalDataNRecorded(8);  // the next test's record is recorded throughout
}

TEST_F(Generator, RefusedWithoutAFrequencyOrASamplingRate) {
  Open();
  for (std::int32_t f = 1; f <= 8; ++f) SignalData(1, f) = SignalDataR8(1, f) = 7;
  w->sldF1->setValue(0);
  w->cmdAdd->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Значение частоты должно быть больше нуля."));
  EXPECT_EQ(Boxes()[0].title, QStringLiteral("Внимание"));
  EXPECT_EQ(Boxes()[0].icon(), vbExclamation);

  w->sldF1->setValue(10);
  FreqDesc = 0;
  w->cmdAdd->click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, QStringLiteral("Частота дискретизации записи должна быть больше нуля."));
  EXPECT_EQ(Boxes()[1].title, QStringLiteral("Внимание"));
  EXPECT_EQ(Channel(1), Codes(8, 7));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("F1")), QString());
  EXPECT_TRUE(noticeDuringRefresh.empty());
}

TEST_F(Generator, EmptyRecordOnlyRefreshes) {
  SignalDataN = 0;
  Open();
  w->cmdAdd->click();
  w->cmdClear->click();
  EXPECT_EQ(noticeDuringRefresh.size(), 2u);
  EXPECT_EQ(SignalData(1, 1), 0);
}

}  // namespace
