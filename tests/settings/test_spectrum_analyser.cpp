// The spectrum analyser dialog: the lists and what loading shows, the spin
// bars and their fields, the eleven checks of Apply, the block size in
// force by the measurement state, and the smoothing window multiplied into
// the record in memory once.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <cmath>

#include "settings/frmSetupSpectrumAnalyser.h"
#include "analysis_fixture.h"

using namespace analysistest;

namespace {

const QString kConfig = QStringLiteral("Config");
using QSetup = frmSetupSpectrumAnalyser;

QString Stored(const char* key) { return GetSetting(kConfig, QString::fromLatin1(key), QStringLiteral("-")); }

void UseRussian() {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  ResetSettingsLocale();
}

class Analyser : public SettingsFixture {
 protected:
  void TearDown() override {
    frmSetupSpectrumAnalyser::Unload();
    SettingsFixture::TearDown();
  }
  static frmSetupSpectrumAnalyser* Open() {
    frmSetupSpectrumAnalyser::Unload();
    FlushDeletes();
    return frmSetupSpectrumAnalyser::Show();
  }
};

// Clicks the upper arrow of a spin bar.
void ClickUpperArrow(QScrollBar* bar) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  opt.subControls = QStyle::SC_All;
  const QRect sub =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar);
  const QRect add =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar);
  const QRect upper = sub.top() < add.top() ? sub : add;
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, upper.center());
}

}  // namespace

TEST_F(Analyser, ListsAndStoredValues) {
  BlockSizeFFTr = 0;
  BlockSizeFFTa = 65536;
  frmSetupSpectrumAnalyser* d = Open();
  EXPECT_TRUE(SetupSpectrumAnalyserLoaded);
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Спектральный анализ"));
  const QStringList sizes = {"Нет",   "512",   "1024",   "2048",   "4096",   "8192",   "16384",
                             "32768", "65536", "131072", "262144", "524288", "1048576"};
  ASSERT_EQ(d->cmbBlockSizeFFTr->count(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(d->cmbBlockSizeFFTr->itemText(i), sizes[i]);
    EXPECT_EQ(d->cmbBlockSizeFFTa->itemText(i), sizes[i]);
  }
  EXPECT_EQ(d->cmbSmoothingWindow->count(), 10);
  EXPECT_EQ(d->cmbSmoothingWindow->itemText(4), QStringLiteral("Barlette"));
  EXPECT_EQ(d->cmbSmoothingWindow->itemText(9), QStringLiteral("Kelvora"));
  EXPECT_EQ(d->cmbBlockSizeFFTr->currentText(), QStringLiteral("Нет"));
  EXPECT_EQ(d->cmbBlockSizeFFTa->currentText(), QStringLiteral("65536"));
  EXPECT_EQ(d->cmbSmoothingWindow->currentIndex(), 0);
  EXPECT_EQ(d->txtAlphaParametr->text(), QStringLiteral("0"));
  EXPECT_EQ(d->txtOverlapping->text(), QStringLiteral("50"));
  EXPECT_EQ(d->vscOverlapping->value(), 50);
  EXPECT_FALSE(d->txtAlphaParametr->isEnabled());
  EXPECT_FALSE(d->txtOverlapping->isEnabled());
}

TEST_F(Analyser, LoadTakesOnlyUsableStoredValues) {
  const struct {
    const char *window, *overlap;
    int shownWindow;
    const char* shownOverlap;
    int bar;
  } cases[] = {
      {"3", "42", 3, "42", 42},   {"12", "150", 0, "99", 99}, {"abc", "-5", 0, "0", 0},
      {"-1", "abc", 0, "abc", 0}, {"2,5", "7,5", 2, "8", 8},  {"3,5", "98,5", 4, "98", 98},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window << " " << c.overlap);
    SaveSetting(kConfig, QStringLiteral("SmoothingWindow"), QString::fromLatin1(c.window));
    SaveSetting(kConfig, QStringLiteral("Overlapping"), QString::fromLatin1(c.overlap));
    frmSetupSpectrumAnalyser* d = Open();
    EXPECT_EQ(d->cmbSmoothingWindow->currentIndex(), c.shownWindow);
    EXPECT_EQ(d->txtOverlapping->text(), QString::fromLatin1(c.shownOverlap));
    EXPECT_EQ(d->vscOverlapping->value(), c.bar);
  }
}

// A stored size that is no list item (from a data file, say) shows as an
// item of its own, among the sizes; Apply keeps it when it is in range.
TEST_F(Analyser, StoredBlockSizeOutsideTheListShowsAsAnItem) {
  BlockSizeFFTa = 3000;
  BlockSizeFFTr = 2097152;
  frmSetupSpectrumAnalyser* d = Open();
  EXPECT_EQ(d->cmbBlockSizeFFTa->count(), 14);
  EXPECT_EQ(d->cmbBlockSizeFFTa->currentIndex(), 4);
  EXPECT_EQ(d->cmbBlockSizeFFTa->currentText(), QStringLiteral("3000"));
  EXPECT_EQ(d->cmbBlockSizeFFTr->currentIndex(), 13);
  dialogs::Script::ClearShown();
  EXPECT_FALSE(d->ApplySpectrumAnalyser());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Размер блока БПФ для записи задан неверно!"));
  d->cmbBlockSizeFFTr->setCurrentText(QStringLiteral("4096"));
  EXPECT_TRUE(d->ApplySpectrumAnalyser());
  EXPECT_EQ(BlockSizeFFTa, 3000);
  EXPECT_EQ(Stored("BlockSizeFFTa"), QStringLiteral("3000"));
}

TEST_F(Analyser, SpinBarsWriteTheirFields) {
  UseRussian();
  SaveSetting(kConfig, QStringLiteral("AlphaParametr"), QStringLiteral("3"));
  frmSetupSpectrumAnalyser* d = Open();
  EXPECT_EQ(d->txtAlphaParametr->text(), QStringLiteral("3"));
  EXPECT_EQ(d->vscAlphaParametr->value(), 0);
  ClickUpperArrow(d->vscAlphaParametr);
  EXPECT_EQ(d->vscAlphaParametr->value(), 1);
  EXPECT_EQ(d->txtAlphaParametr->text(), QStringLiteral("1,0000"));
  ClickUpperArrow(d->vscOverlapping);
  EXPECT_EQ(d->txtOverlapping->text(), QStringLiteral("51"));
  d->vscOverlapping->setValue(30);
  EXPECT_EQ(d->txtOverlapping->text(), QStringLiteral("30"));
  EXPECT_TRUE(d->ApplySpectrumAnalyser());
  EXPECT_EQ(Stored("AlphaParametr"), QStringLiteral("1"));
  EXPECT_EQ(Stored("Overlapping"), QStringLiteral("30"));
}

// The checks in screen order: the first that fails shows its box and puts
// the focus on its control (a greyed field takes none).
TEST_F(Analyser, ElevenChecks) {
  const QString analysis = QStringLiteral("Спектральный анализ");
  const struct {
    int window;
    const char *alpha, *overlap, *recording, *analysing;
    const char *title, *text;
    const char* focus;  // object name, "" for where it was
  } cases[] = {
      {-1, "0", "50", "1024", "1024", "Настройка спектроанализатора", "Не выбрано окно сглаживания!",
       "cmbSmoothingWindow"},
      {0, "a", "50", "1024", "1024", "", "Параметр Alpha должен быть числовым значением!", ""},
      {0, "-1", "50", "1024", "1024", "", "Параметр Alpha не может быть отрицательным значением!", ""},
      {0, "9,5", "50", "1024", "1024", "", "Параметр Alpha не может быть больше 9!", ""},
      {0, "9", "", "1024", "1024", "", "Перекрытие должно быть числовым значением!", ""},
      {0, "9", "-0,6", "1024", "1024", "", "Перекрытие не может быть отрицательным значением!", ""},
      {0, "9", "99,5", "1024", "1024", "", "Перекрытие не может быть больше 99%!", ""},
      {0, "9", "99", "x", "1024", "", "Размер блока БПФ для записи должен быть числовым значением!",
       "cmbBlockSizeFFTr"},
      {0, "9", "99", "-512", "1024", "", "Размер блока БПФ для записи задан неверно!", "cmbBlockSizeFFTr"},
      {0, "9", "99", "Нет", "x", "", "Размер блока БПФ для анализа должен быть числовым значением!",
       "cmbBlockSizeFFTa"},
      {0, "9", "99", "Нет", "1048577", "", "Размер блока БПФ для анализа задан неверно!", "cmbBlockSizeFFTa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    frmSetupSpectrumAnalyser* d = Open();
    d->cmdApply->setFocus();
    d->cmbSmoothingWindow->setCurrentIndex(c.window);
    d->txtAlphaParametr->setText(QString::fromUtf8(c.alpha));
    {
      // The text as it stands: the field would pull a number into 0..99.
      QSignalBlocker raw(d->txtOverlapping);
      d->txtOverlapping->setText(QString::fromUtf8(c.overlap));
    }
    d->cmbBlockSizeFFTr->setItemText(d->cmbBlockSizeFFTr->currentIndex(), QString::fromUtf8(c.recording));
    d->cmbBlockSizeFFTa->setItemText(d->cmbBlockSizeFFTa->currentIndex(), QString::fromUtf8(c.analysing));
    dialogs::Script::ClearShown();
    d->cmdOK->click();
    EXPECT_TRUE(SetupSpectrumAnalyserLoaded);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].style, vbOKOnly + vbExclamation);
    EXPECT_EQ(Shown()[0].title, *c.title ? QString::fromUtf8(c.title) : analysis);
    EXPECT_EQ(Shown()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(d->focusWidget()->objectName(),
              *c.focus ? QString::fromLatin1(c.focus) : QStringLiteral("cmdApply"));
    // Nothing is stored or changed by a refused Apply.
    EXPECT_EQ(BlockSizeFFTr, kFrames);
    EXPECT_EQ(BlockSizeFFTa, kFrames);
    EXPECT_EQ(Stored("BlockSizeFFTa"), QStringLiteral("-"));
  }
  EXPECT_EQ(refreshes, 0);
}

// The block in force is the acquisition block while a measurement runs and
// the analysis block otherwise. The blocks themselves are the record's (its
// file carries them): a block changed during a measurement is refused with
// a message, and the window stays with the choice.
TEST_F(Analyser, BlockSizeInForceFollowsTheMeasurementState) {
  FreqDesc = 8192;
  SignalDataN = 65536;
  frmSetupSpectrumAnalyser* d = Open();
  d->cmbBlockSizeFFTr->setCurrentText(QStringLiteral("4096"));
  d->cmbBlockSizeFFTa->setCurrentText(QStringLiteral("16384"));
  d->cmdApply->click();
  const struct {
    bool measuring;
    std::int32_t inForce;
    double step;
  } cases[] = {{true, 4096, 2.0}, {false, 16384, 0.5}};
  for (const auto& c : cases) {
    SetChecked(mnuFileRecord, c.measuring);
    Open()->cmdApply->click();
    EXPECT_EQ(BlockSizeFFT, c.inForce);
    EXPECT_DOUBLE_EQ(StepDesc, c.step);
    EXPECT_EQ(SpectrLinesN, c.inForce / 2);
  }
  SetChecked(mnuFileRecord, true);
  for (QComboBox* QSetup::*list : {&QSetup::cmbBlockSizeFFTr, &QSetup::cmbBlockSizeFFTa}) {
    d = Open();
    (d->*list)->setCurrentText(QStringLiteral("8192"));
    dialogs::Script::ClearShown();
    d->cmdOK->click();
    EXPECT_TRUE(SetupSpectrumAnalyserLoaded);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown()[0].text.startsWith(QStringLiteral("Идет измерение")));
    EXPECT_EQ((d->*list)->currentText(), QStringLiteral("8192"));
    EXPECT_EQ(BlockSizeFFTr, 4096);
    EXPECT_EQ(BlockSizeFFTa, 16384);
    EXPECT_EQ(Stored("BlockSizeFFTr"), QStringLiteral("4096"));
  }
  SetChecked(mnuFileRecord, false);
  d = Open();
  d->cmbBlockSizeFFTa->setCurrentIndex(0);
  d->cmdOK->click();
  EXPECT_FALSE(SetupSpectrumAnalyserLoaded);
  EXPECT_EQ(BlockSizeFFTa, 0);
  EXPECT_EQ(Stored("BlockSizeFFTa"), QStringLiteral("0"));
  EXPECT_EQ(Open()->cmbBlockSizeFFTa->currentText(), QStringLiteral("Нет"));
}

// A record's samples take the smoothing window once: every code is the
// constant times w(i) = 0.5 (1 - cos(2 pi i / N)) of Hanning, less what the
// truncation drops, whatever is applied after it over the same record ("Нет",
// Hanning again, another window, which is refused with a message). The Apply
// that windows marks the record changed; one that changes no sample leaves
// the flag. While a measurement runs no sample is windowed (a message says
// so); the first Apply after it windows them. Each case starts on another
// record in memory, which takes the window again.
TEST_F(Analyser, TheSamplesOfARecordTakeTheWindowOnce) {
  const struct {
    const char* name;
    std::vector<int> applied;  // the window chosen at each Apply
    int windowedAt;            // the Apply that windows the samples, -1: none
    int refused;               // Applies refused with a message
    int measuring;             // the first Applies, during a measurement
  } cases[] = {
      {"Hanning, Apply twice", {1, 1}, 0, 0, 0},
      {"Hanning, none, Hanning", {1, 0, 1}, 0, 0, 0},
      {"Hanning, then Hamming", {1, 2}, 0, 1, 0},
      {"none", {0, 0}, -1, 0, 0},
      {"Hanning during a measurement", {1}, -1, 0, 1},
      {"Hanning during a measurement, then after it", {1, 1}, 1, 0, 1},
  };
  SwitchOn({1, 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      SignalData(1, f) = 10000;
      SignalData(2, f) = -6175;
    }
    SignalData.MarkAllChanged();
    RecordReplaced(DataSaveAfter::Held);           // another record in memory
    PathFileData = QStringLiteral("/data/a.klv");  // the record of a file: windowing marks it changed
    ASSERT_TRUE(DataSave);
    dialogs::Script::ClearShown();
    frmSetupSpectrumAnalyser* d = Open();
    std::vector<bool> saved;
    for (int window : c.applied) {
      SetChecked(mnuFileRecord, static_cast<int>(saved.size()) < c.measuring);
      d->cmbSmoothingWindow->setCurrentIndex(window);
      d->cmdApply->click();
      saved.push_back(DataSave);
      DataSave = true;
    }
    SetChecked(mnuFileRecord, false);
    const bool windowed = c.windowedAt >= 0;
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      const double w = windowed ? 0.5 * (1 - std::cos(2 * M_PI * (f - 1) / kFrames)) : 1.0;
      const double one = 10000 * w, two = -6175 * w;
      ASSERT_LE(SignalData(1, f), one + 1e-9) << f;
      ASSERT_GT(SignalData(1, f), one - 1) << f;
      ASSERT_GE(SignalData(2, f), two - 1e-9) << f;
      ASSERT_LT(SignalData(2, f), two + 1) << f;
      ASSERT_EQ(SignalDataR8(1, f), SignalData(1, f)) << f;
    }
    // A quarter in, Hanning is 1/2: -6,175 becomes -3,087 and stays so.
    EXPECT_EQ(SignalData(2, kFrames / 4 + 1), windowed ? -3087 : -6175);
    for (std::size_t i = 0; i < saved.size(); ++i)
      EXPECT_EQ(saved[i], static_cast<int>(i) != c.windowedAt) << i;
    int refusals = 0, measuring = 0;
    for (const dialogs::Shown& box : Shown()) {
      refusals += box.text.contains(QStringLiteral("уже сглажен окном \"Hanning\"")) ? 1 : 0;
      measuring += box.text.startsWith(QStringLiteral("Идет измерение")) ? 1 : 0;
    }
    EXPECT_EQ(refusals, c.refused);
    EXPECT_EQ(measuring, c.measuring);
    EXPECT_EQ(Stored("SmoothingWindow"), QString::number(c.applied.back()));
  }
}

// A record whose last frames were never recorded (a continuous recording's
// last block: 250 of 1,024) takes the window over its recorded frames:
// w(i) = 0.5 (1 - cos(2 pi i / R)) over R recorded frames, so a sine of
// whole cycles there keeps its crest in the middle and its RMS falls by
// sqrt(3/8), Hanning's own; the frames never recorded are left as they are.
TEST_F(Analyser, TheWindowSpansTheRecordedFramesOnly) {
  constexpr std::int32_t kRecorded = 250;
  constexpr std::int16_t kUnrecorded = 1234;  // marks frames that must stay
  SwitchOn({1});
  auto input = [](std::int32_t f) { return 10000.0 * std::sin(2 * M_PI * 5 * (f - 1) / kRecorded); };
  for (std::int32_t f = 1; f <= kFrames; ++f)
    SignalData(1, f) = f <= kRecorded ? static_cast<std::int16_t>(std::lround(input(f))) : kUnrecorded;
  SignalData.MarkAllChanged();
  RecordReplaced(DataSaveAfter::Held);
  SetSignalDataNRecorded(kRecorded);
  struct Restore {  // the next test's record is recorded throughout
    ~Restore() { SetSignalDataNRecorded(kFrames); }
  } restore;
  ASSERT_EQ(RecordedFrameCount(), kRecorded);
  frmSetupSpectrumAnalyser* d = Open();
  d->cmbSmoothingWindow->setCurrentIndex(1);  // Hanning
  d->cmdApply->click();

  double before = 0, after = 0, crest = 0;
  for (std::int32_t f = 1; f <= kRecorded; ++f) {
    const double x = std::lround(input(f));
    const double w = 0.5 * (1 - std::cos(2 * M_PI * (f - 1) / kRecorded));
    ASSERT_NEAR(SignalData(1, f), x * w, 1.0) << f;
    before += x * x;
    after += static_cast<double>(SignalData(1, f)) * SignalData(1, f);
    crest = std::max(crest, std::abs(static_cast<double>(SignalData(1, f))));
  }
  // The crest nearest the middle (a quarter of a cycle before it) keeps
  // w = 0.5 (1 + cos(pi / 10)) of 10,000, to within the sampling of the
  // sine (its crests fall between frames).
  EXPECT_NEAR(crest, 10000 * 0.5 * (1 + std::cos(M_PI / 10)), 60.0);
  EXPECT_NEAR(std::sqrt(after / before), std::sqrt(3.0 / 8.0), 0.005);
  for (std::int32_t f = kRecorded + 1; f <= kFrames; ++f) ASSERT_EQ(SignalData(1, f), kUnrecorded) << f;
}

TEST_F(Analyser, Screenshot) {
  UseRussian();
  SaveSetting(kConfig, QStringLiteral("SmoothingWindow"), QStringLiteral("1"));
  frmSetupSpectrumAnalyser* d = Open();
  drawing::SaveScreenshot(d, QStringLiteral("frmSetupSpectrumAnalyser"));
}
