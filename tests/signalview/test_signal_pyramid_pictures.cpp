// The view's pictures drawn through the min/max pyramid equal, pixel for
// pixel, those drawn from the library's AccountDataBuildSignal, over random
// windows, zooms and channel settings, and they follow edits and appended
// frames.
#include <QPainter>
#include <random>

#include "signal_fixture.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalScene.h"

using namespace signaltest;

namespace {

constexpr std::int32_t kFrames = 150000;

class PyramidPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel(32);
    SetChecked(mnuSignalScaleX, true);
    // A random walk per channel, with spikes: extremes anywhere in a column.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-60, 60), spike(0, 19999);
    std::array<int, 32> v{};
    WriteRecord(kFrames, 2000, 32, [&](int ch, std::int32_t) -> std::int16_t {
      int& x = v[static_cast<std::size_t>(ch - 1)];
      x = std::clamp(x + step(rng), -9000, 9000);
      const int s = spike(rng);
      return static_cast<std::int16_t>(s == 0 ? 32767 : s == 1 ? -32768 : x);
    });
  }

  // Random channel settings, picture size and compressed window.
  void Randomise(std::mt19937& rng) {
    const float kus[] = {0.0f, 1.0f, 2.5f, -1.5f, 0.37f};
    const float zeros[] = {0.0f, 3.7f, -12.25f, 150.0f};
    const std::int32_t codes[] = {0, 17, -40};
    const std::int32_t types[] = {5, 5, 0, 12, 1};
    auto pick = [&rng](auto& list) {
      return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
    };
    s.PictureWidth = std::uniform_int_distribution<int>(50, 700)(rng);
    s.PictureHeight = std::uniform_int_distribution<int>(50, 400)(rng);
    for (int n = 1; n <= 32; ++n) {
      ChannelType(n) = pick(types);
      ChannelKu(n) = pick(kus);
      ChannelZero(n) = pick(zeros);
      ChannelVolume(n) = std::uniform_int_distribution<int>(0, 3)(rng);
      ChannelZeroCode(n) = pick(codes);
      ChannelY(n) = std::uniform_int_distribution<int>(-50, s.PictureHeight + 50)(rng);
      ChannelYm(n) = ScaleSteps(std::uniform_int_distribution<int>(0, ScaleStepsN)(rng));
      ChannelActive(n) = std::uniform_int_distribution<int>(0, 3)(rng) != 0 ? 1 : 0;
    }
    ActiveChannel = 1;
    ChannelActive(1) = 1;
    // A zoom whose window holds more frames than the picture has columns.
    SetMaxValueMas(s);
    std::int32_t z = 0;
    do {
      z = std::uniform_int_distribution<int>(0, s.SliderH.Max)(rng);
    } while (signalgeo::PixelsPerSampleOf(z, s.PictureWidth, SignalDataN) >= 1.0);
    s.SliderH.Value = z;
    s.CenterSample = std::uniform_int_distribution<int>(1, SignalDataN)(rng);
    ConfigSliderH(s);
    s.HScroll1.Value = std::uniform_int_distribution<int>(s.HScroll1.Min, s.HScroll1.Max)(rng);
    ApplyHScroll(s);
  }

  QImage Render(ColumnSource source) {
    const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(), source);
    QImage image(std::max(s.PictureWidth, 1), std::max(s.PictureHeight, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintSignal(p, scene);
    return image;
  }

  ::testing::AssertionResult Same() {
    const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont());
    for (const ChannelScene& c : scene.channels)
      if (c.mode != TraceMode::Compressed) return ::testing::AssertionFailure() << "not compressed";
    return drawing::ImagesEqual(Render(ColumnSource::Pyramid), Render(ColumnSource::Library))
           << " width " << s.PictureWidth << " zoom " << s.SliderH.Value << " window " << ViewBegin << ".."
           << ViewEnd;
  }

  SignalViewState s;
};

TEST_F(PyramidPictures, EqualTheLibrarysOverRandomWindows) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 40; ++i) {
    Randomise(rng);
    ASSERT_TRUE(Same()) << "case " << i;
  }
}

TEST_F(PyramidPictures, FollowEditsAndAppendedFrames) {
  std::mt19937 rng(99);
  Randomise(rng);
  // Every trace on the picture, so that a stale column shows.
  for (int n = 1; n <= 32; ++n) {
    ChannelType(n) = 5;
    ChannelKu(n) = 1.0f;
    ChannelZero(n) = 0.0f;
    ChannelVolume(n) = 0;
    ChannelZeroCode(n) = 0;
    ChannelActive(n) = 1;
    ChannelY(n) = s.PictureHeight / 2;
    ChannelYm(n) = 20000;
  }
  // The whole record: hundreds of frames a column, taken from the blocks.
  s.SliderH.Value = 0;
  ConfigSliderH(s);
  ASSERT_TRUE(Same());
  const QImage before = Render(ColumnSource::Pyramid);
  // An edit across the window (as the editing commands make it): zeros.
  const std::int32_t from = ViewBegin + (ViewEnd - ViewBegin) / 4;
  const std::int32_t to = ViewBegin + (ViewEnd - ViewBegin) / 2;
  for (std::int32_t f = from; f <= to; ++f)
    for (int ch = 1; ch <= 32; ++ch) SignalData(ch, f) = 0;
  SignalData.MarkChanged(from, to);
  EXPECT_FALSE(drawing::ImagesEqual(before, Render(ColumnSource::Pyramid)));
  EXPECT_TRUE(Same());
  // Frames appended, as acquisition brings them.
  for (std::int32_t f = kFrames + 1; f <= kFrames + 5000; ++f)
    for (int ch = 1; ch <= 32; ++ch) SignalData(ch, f) = static_cast<std::int16_t>((f * ch) % 7000 - 3500);
  SignalData.MarkChanged(kFrames + 1, kFrames + 5000);
  SignalDataN = kFrames + 5000;
  s.SliderH.Value = 0;
  ConfigSliderH(s);
  EXPECT_TRUE(Same());
  // The whole buffer replaced (a file opened).
  WriteRecord(kFrames, 2000, 32, [](int ch, std::int32_t f) -> std::int16_t {
    return static_cast<std::int16_t>((f + ch) % 900);
  });
  EXPECT_TRUE(Same());
}

}  // namespace
