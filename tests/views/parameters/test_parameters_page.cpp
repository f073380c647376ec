// The parameters page: its text for every type from hand-set results, the
// physical values scaled by the input range, the rotation speed from phase
// marks of a known period, the current meters' columns, the pages that stay
// as they are, the clipboard's header, and the printing (fitting size,
// centring, lines after the first at the left edge).
#include <QFontMetrics>
#include <QPainter>
#include <functional>

#include "core/PictureBox.h"
#include "model/modFormat.h"
#include "parameters_fixture.h"
#include "views/parameters/ParametersPage.h"
#include "views/parameters/ParametersPainter.h"

namespace {

using namespace paramtest;

class ParametersPage : public ParametersFixture {};

TEST_F(ParametersPage, TextOfEachTypeFromItsResults) {
  const struct {
    const char* what;
    std::function<void()> set;
    bool toBuffer;
    const char* text;
  } cases[] = {
      {"runout, mean 0",
       [] {
         ChannelType(1) = 0;
         VolumeFieldMax(1) = 57;
         VolumeFieldMean(1) = 0;
       },
       false, "57 мкм"},
      {"runout, mean below 0",
       [] {
         ChannelType(1) = 0;
         VolumeFieldMax(1) = 57;
         VolumeFieldMean(1) = -3;
       },
       false, "57 мкм"},
      {"runout, mean above 0",
       [] {
         ChannelType(1) = 0;
         VolumeFieldMax(1) = 57;
         VolumeFieldMean(1) = 42;
       },
       false, "57 / 42 мкм"},
      {"displacement",
       [] {
         ChannelType(1) = 1;
         VolumeFieldMean(0) = 12;
       },
       false, "12 мкм"},
      {"velocity",
       [] {
         ChannelType(1) = 14;
         VolumeFieldMean(0) = 7;
       },
       false, "7 мм/с"},
      {"acceleration",
       [] {
         ChannelType(1) = 15;
         VolumeFieldMean(0) = 3;
       },
       false, "3 м/с2"},
      // 800 codes are 1000 mV at range 0; divided by the divider 1000.
      {"voltage",
       [] {
         ChannelType(1) = 5;
         ChannelLast(1) = 800;
         DimensionDivider = 1000;
         NameValScaleY = "В";
       },
       false, "1,00 В"},
      // At range 2 the code is divided by 16: 800 · 1.25 / 16 = 62.5 mV.
      {"voltage, range 2",
       [] {
         ChannelType(1) = 5;
         ChannelVolume(1) = 2;
         ChannelLast(1) = 800;
       },
       false, "62,50 мВ"},
      // The peak: (400 · 1.25 / 4 − 100) / 2 = 12.5.
      {"turn coil, range 1",
       [] {
         ChannelType(1) = 4;
         ChannelVolume(1) = 1;
         ChannelMax(1) = 400;
         ChannelZero(1) = 100;
         ChannelKu(1) = 2;
         NameValScaleY = "В";
       },
       false, "12,50 В"},
      // A peak is a size: a coefficient of −2 gives the same 12.5.
      {"turn coil, negative Ku",
       [] {
         ChannelType(1) = 4;
         ChannelVolume(1) = 1;
         ChannelMax(1) = 400;
         ChannelZero(1) = 100;
         ChannelKu(1) = -2;
         NameValScaleY = "В";
       },
       false, "12,50 В"},
      // (−400 · 1.25 − 10) / 2 = −255 g, in kg.
      {"strain",
       [] {
         ChannelType(1) = 2;
         ChannelLast(1) = -400;
         ChannelZero(1) = 10;
         ChannelKu(1) = 2;
         DimensionDivider = 1000;
         NameValScaleY = "кг";
       },
       false, "-0,26 кг"},
      // A coefficient of 0 counts as 1: 400 · 1.25 = 500.
      {"pressure, Ku 0",
       [] {
         ChannelType(1) = 6;
         ChannelLast(1) = 400;
         ChannelKu(1) = 0;
         NameValScaleY = "гс/см2";
       },
       false, "500,00 гс/см2"},
      {"turn coil, Ku 0",
       [] {
         ChannelType(1) = 4;
         ChannelMax(1) = 400;
         ChannelKu(1) = 0;
       },
       false, "500,00 мВ"},
      {"phase marker",
       [] {
         ChannelType(1) = 3;
         RotationText = "83,30 об/мин (100%) ";
       },
       false, "83,30 об/мин (100%) "},
      {"parameters", [] { ChannelType(1) = 13; }, false, ""},
      {"accelerometer", [] { ChannelType(1) = 16; }, true, ""},
      {"current meter",
       [] {
         ChannelType(1) = 12;
         VertuschkaImpulse(1) = 10;
         VertuschkaRpm(1) = 600;
         VertuschkaSpeed(1) = 1.5f;
       },
       false, "10 имп - 600,00 об/мин - (10,00 Гц) - 1,500 м/с"},
      {"current meter, clipboard",
       [] {
         ChannelType(1) = 12;
         VertuschkaImpulse(1) = 10;
         VertuschkaRpm(1) = 600;
         VertuschkaSpeed(1) = 1.5f;
       },
       true, "10\timp\t600,00\trpm (10,00 Hz) - \t1,500\tm/s"},
  };
  for (const auto& c : cases) {
    SetUp();
    c.set();
    const std::optional<QString> text = ParametersPageText(c.toBuffer);
    ASSERT_TRUE(text.has_value()) << c.what;
    EXPECT_EQ(*text, QString::fromUtf8(c.text)) << c.what;
  }
}

// The number goes with its printed unit: the unit and the divider the view's
// scale chose (the signal view's rule), below and above a scale of 5,000,
// for every type whose page shows a value. 400 codes at range 0 with a
// coefficient of 2 are 250 units of the type's base unit; the displacement
// type (8) prints millimetres of its micrometres on every scale.
TEST_F(ParametersPage, ValueGoesWithItsUnitOnEveryScale) {
  const struct {
    std::int32_t type;
    const char* below;  // at a scale of 1,000
    const char* above;  // at a scale of 10,000
  } cases[] = {
      {2, "250,00 г", "0,25 кг"},
      {4, "250,00 мВ", "0,25 В"},
      {5, "250,00 мВ", "0,25 В"},
      {6, "250,00 гс/см2", "0,25 кгс/см2"},
      {8, "0,25 мм", "0,25 мм"},
      {9, "250,00 кВт", "0,25 МВт"},
      {10, "250,00 мА", "0,25 А"},
      {11, "250,00 Ом", "0,25 кОм"},
      {7, "Канал № 1\t250 °C E-03\r\n", "Канал № 1\t0 °C\r\n"},
  };
  for (const auto& c : cases)
    for (const std::int32_t scale : {1000, 10000}) {
      SetUp();
      EmptyRecord(16, 1000);
      for (std::int32_t f = 1; f <= 16; ++f) SignalData(1, f) = 400;
      SignalData.MarkAllChanged();
      // The mean kept: the channel's own zero code is 0.
      StatusFilterConst = false;
      ChannelType(1) = c.type;
      ChannelKu(1) = 2;
      ChannelLast(1) = ChannelMax(1) = 400;
      SetDimensionByScale(scale);
      const QString want = QString::fromUtf8(scale < 5000 ? c.below : c.above);
      // The clipboard's copy (the page's values computed afresh) carries the
      // same pair.
      frmViewParameters::Load()->CopyToBuffer();
      EXPECT_TRUE(Clipboard().endsWith(want))
          << c.type << " at " << scale << ": " << Clipboard().toStdString();
      EXPECT_EQ(ParametersPageText(false).value_or(QString()), want) << c.type << " at " << scale;
    }
}

// −2.5 units on every input range lists as −3: the code that gives −2.5 is
// −2 · 4^range. Every switched-on, shown channel with a coefficient is
// listed, whatever its type; the unit is the active channel's.
TEST_F(ParametersPage, TemperatureListFloorsTheValueOnEveryRange) {
  NameValScaleY = QStringLiteral("°C");
  for (int r = 0; r <= 3; ++r) {
    const int c = r + 1;
    ChannelOn(c) = ChannelActive(c) = 1;
    ChannelType(c) = 7;
    ChannelVolume(c) = r;
    ChannelLast(c) = -2 * (1 << (2 * r));
  }
  ChannelOn(5) = ChannelActive(5) = 1;  // a voltage channel: 8 codes = 10
  ChannelLast(5) = 8;
  ChannelOn(6) = ChannelActive(6) = 1;  // a coefficient of 0 counts as 1
  ChannelType(6) = 7;
  ChannelKu(6) = 0;
  ChannelLast(6) = 4;
  ChannelOn(7) = 1;  // not shown
  ChannelType(7) = 7;
  ChannelOn(8) = 0;  // off
  ChannelActive(8) = 1;
  ChannelType(8) = 7;
  EXPECT_EQ(ParametersPageText(false).value(),
            QStringLiteral("Канал № 1\t-3 °C\r\nКанал № 2\t-3 °C\r\nКанал № 3\t-3 °C\r\nКанал № 4\t-3 °C\r\n"
                           "Канал № 5\t10 °C\r\nКанал № 6\t5 °C\r\n"));
  DimensionDivider = 1000;  // 10 / 1000 rounds down to 0, −2.5 / 1000 to −1
  EXPECT_EQ(ParametersPageText(false).value().section(QStringLiteral("\r\n"), 0, 0),
            QStringLiteral("Канал № 1\t-1 °C"));
}

// The list holds the record's values at the view's last frame, whatever an
// earlier computation left: 800 codes at frame 4,000 are 1,000 °C, and
// 1,600 at frame 2,000 once the view ends there.
TEST_F(ParametersPage, TemperatureListIsOfTheViewsLastFrame) {
  EmptyRecord(4000, 1000);
  ChannelType(1) = 7;
  NameValScaleY = QStringLiteral("°C");
  SignalData(1, 2000) = 1600;
  SignalData(1, 4000) = 800;
  SignalData.MarkAllChanged();
  ChannelLast(1) = 7;
  frmViewParameters* w = frmViewParameters::Load();
  for (const auto& [viewEnd, want] : {std::pair{4000, "1000"}, std::pair{2000, "2000"}}) {
    ViewEnd = viewEnd;
    w->OutData(1, 1);
    EXPECT_TRUE(Clipboard().endsWith(QStringLiteral("Канал № 1\t") + QString::fromUtf8(want) +
                                     QStringLiteral(" °C\r\n")))
        << Clipboard().toStdString();
  }
}

// Counts 5 and 123, speeds 60 and 1234.5 rpm, velocities 0.5 and 12.25 m/s:
// the columns are 3, 7, 5 and 6 characters wide.
TEST_F(ParametersPage, CurrentMetersInTheOverlayLineUpTheirColumns) {
  Imposition = true;
  for (int c = 1; c <= 3; ++c) {
    ChannelOn(c) = ChannelActive(c) = 1;
    ChannelType(c) = 12;
  }
  ChannelActive(3) = 0;  // not shown: not listed
  VertuschkaImpulse(3) = 99999;
  VertuschkaImpulse(1) = 5;
  VertuschkaRpm(1) = 60;
  VertuschkaSpeed(1) = 0.5f;
  VertuschkaImpulse(2) = 123;
  VertuschkaRpm(2) = 1234.5f;
  VertuschkaSpeed(2) = 12.25f;
  EXPECT_EQ(ParametersPageText(false).value(),
            QStringLiteral("Канал №01 -   5 имп -   60,00 об/мин ( 1,00 Гц) -  0,500 м/с\r\n"
                           "Канал №02 - 123 имп - 1234,50 об/мин (20,58 Гц) - 12,250 м/с"));
  EXPECT_EQ(ParametersPageText(true).value(),
            QStringLiteral("Channel N01   5 imp   60,00 rpm ( 1,00 Hz) -  0,500 m/s\r\n"
                           "Channel N02 123 imp 1234,50 rpm (20,58 Hz) - 12,250 m/s"));
}

TEST_F(ParametersPage, RotationTextGivesOneOrBothSpeeds) {
  EXPECT_EQ(PageRotationText(120, 120, 100, 100), QStringLiteral("120,00 об/мин (100%) "));
  EXPECT_EQ(PageRotationText(120, 150, 100, 125), QStringLiteral("120,00-150,00 об/мин (100-125%) "));
}

// Phase marks: pulses of 2000 codes, 50 frames long, starting every P
// frames at 1000 Hz: 60 · 1000 / P rpm.
void PulseRecord(const std::vector<std::int32_t>& starts, std::int32_t frames) {
  for (std::int32_t f = 1; f <= frames; ++f) SignalData(1, f) = 0;
  for (std::int32_t s : starts)
    for (std::int32_t f = s; f < s + 50 && f <= frames; ++f) SignalData(1, f) = 2000;
  SignalData.MarkAllChanged();
  SignalDataN = frames;
  FreqDesc = FreqDescR = 1000;
  ViewBegin = 1;
  ViewEnd = frames;
  OtmetchickAuto = 1;
  OtmetchickNoise = 100;
  OtmetchickDrebezg = 10;
  FreqRotorN = 120;
}

TEST_F(ParametersPage, RotationSpeedFromMarksEveryPFrames) {
  ChannelType(1) = 3;
  frmViewParameters* w = frmViewParameters::Load();
  PulseRecord({101, 601, 1101, 1601, 2101}, 2500);
  w->OutData(1, 0);
  EXPECT_EQ(RotationText, QStringLiteral("120,00 об/мин (100%) "));
  // The last revolution 400 frames: 150 rpm, 125 % (cut).
  PulseRecord({101, 601, 1101, 1601, 2001}, 2500);
  w->OutData(0, 1);
  EXPECT_EQ(RotationText, QStringLiteral("120,00-150,00 об/мин (100-125%) "));
  EXPECT_TRUE(Clipboard().endsWith(QStringLiteral("\r\n120,00-150,00 об/мин (100-125%) ")));
}

// A number outside the channels, a turn coil without a coefficient,
// voltage and temperature without a divider: page and clipboard as before.
TEST_F(ParametersPage, PagesThatStayAsTheyAre) {
  ChannelLast(1) = 800;
  frmViewParameters* w = frmViewParameters::Load();
  w->resize(400, 150);
  w->OutData(0, 0);
  const QImage page = w->pctOut->Buffer().copy();
  ASSERT_GT(drawing::CountColor(page, page.rect(), w->pctOut->palette().color(QPalette::WindowText)), 0);
  const struct {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"channel 0", [] { ActiveChannel = 0; }},
      {"channel 33", [] { ActiveChannel = 33; }},
      {"voltage, divider 0",
       [] {
         ChannelType(1) = 5;
         DimensionDivider = 0;
       }},
      {"temperature, divider 0",
       [] {
         ChannelType(1) = 7;
         DimensionDivider = 0;
       }},
  };
  for (const auto& c : cases) {
    ActiveChannel = 1;
    ChannelType(1) = 5;
    ChannelKu(1) = 1;
    DimensionDivider = 1;
    c.set();
    QApplication::clipboard()->setText(QStringLiteral("keep"));
    w->OutData(1, 0);
    w->OutData(1, 1);
    EXPECT_TRUE(drawing::ImagesEqual(w->pctOut->Buffer(), page)) << c.what;
    EXPECT_EQ(Clipboard(), QStringLiteral("keep")) << c.what;
  }
}

TEST_F(ParametersPage, TheClipboardHoldsTheFourHeaderLinesBeforeThePage) {
  ChannelType(1) = 16;  // an empty page
  Station = QStringLiteral("Волжская");
  Agregat = 5;
  Mode = QStringLiteral("Холостой ход");
  RecordDateTime = DayCountOf(QDateTime(QDate(2024, 3, 12), QTime(10, 20, 30)));
  frmViewParameters* w = frmViewParameters::Load();
  w->CopyToBuffer();
  EXPECT_EQ(Clipboard(),
            QStringLiteral("Дата, время: 12.03.2024 10:20:30\r\nСтанция: Волжская\r\nг/а ст. №5\r\n"
                           "Режим: Холостой ход\r\n"));
  RecordDateTime = DayCountOf(QDateTime(QDate(2024, 3, 12), QTime(0, 0)));
  ChannelType(1) = 5;
  StatusFilterConst = false;  // the mean kept: the channel's zero code is 0
  EmptyRecord(16, 16);        // the current value: the last code of the view, 8
  SignalData(1, 16) = 8;
  SignalData.MarkAllChanged();
  w->CopyToBuffer();
  EXPECT_EQ(Clipboard(), QStringLiteral("Дата, время: 12.03.2024\r\nСтанция: Волжская\r\nг/а ст. №5\r\n"
                                        "Режим: Холостой ход\r\n10,00 мВ"));
}

// The size is the largest from 200 points down at which the text fits: it
// fits, one point more does not (measured here in the page's font).
TEST_F(ParametersPage, TheFontIsTheLargestThatFits) {
  QImage device(10, 10, QImage::Format_RGB32);
  auto fits = [&](const QString& text, int points, QSize outer) {
    QFont f(QStringLiteral("Liberation Mono"));
    f.setPointSize(points);
    const QFontMetrics fm(f, &device);
    int w = 0;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    return w < outer.width() && fm.height() * lines.size() < outer.height();
  };
  const struct {
    const char* text;
    QSize outer;
  } cases[] = {{"57 / 42 мкм", {600, 200}},
               {"Канал № 1\r\nКанал № 2\r\nКанал № 3", {300, 400}},
               {"1,00 В", {900, 600}}};
  for (const auto& c : cases) {
    const QString t = QString::fromUtf8(c.text);
    const int size = PageFontSize(t, c.outer, &device);
    EXPECT_TRUE(fits(t, size, c.outer)) << c.text;
    EXPECT_FALSE(fits(t, size + 1, c.outer)) << c.text;
    EXPECT_GT(size, 8);
    EXPECT_LT(size, 200);
  }
  EXPECT_EQ(PageFontSize(QStringLiteral("1"), {3000, 3000}, &device), 200);
  EXPECT_EQ(PageFontSize(QStringLiteral("57 / 42 мкм"), {40, 10}, &device), 8);
  EXPECT_EQ(ExpandTabs(QStringLiteral("Канал № 1\t-3\r\nab\tc")),
            QStringLiteral("Канал № 1       -3\r\nab      c"));
}

// The page on a 500 × 200 picture: one line centred; of two lines the
// first starts at the centred point and the second at the left edge.
TEST_F(ParametersPage, ThePageIsCentredAndFurtherLinesStartAtTheLeftEdge) {
  auto inkColumns = [](const QImage& img, int y0, int y1) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = y0; y < y1; ++y)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::pair(first, last);
  };
  QImage img(500, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintParametersPage(p, img.size(), QStringLiteral("57 / 42 мкм"), false);
  }
  const auto [l, r] = inkColumns(img, 0, 200);
  EXPECT_NEAR(l, 500 - 1 - r, 4);  // as much room on the left as on the right
  drawing::SaveScreenshot(img, QStringLiteral("frmViewParameters_page"));

  img.fill(Qt::white);
  const QString two = QStringLiteral("Канал № 1\t25 °C\r\nКанал № 2\t26 °C\r\n");
  {
    QPainter p(&img);
    PaintParametersPage(p, img.size(), two, false);
  }
  // Three lines (the last empty) at the fitting size, centred vertically.
  QFont f = PageFont(PageFontSize(QLatin1Char(' ') + ExpandTabs(two) + QLatin1Char(' '), img.size(), &img));
  const QFontMetrics fm(f, &img);
  const int top = (200 - 3 * fm.height()) / 2;
  const auto first = inkColumns(img, top, top + fm.height());
  const auto second = inkColumns(img, top + fm.height(), top + 2 * fm.height());
  EXPECT_GT(first.first, 10);
  EXPECT_LE(second.first, 3);
}

// A centred page is drawn with a blank at either end; its size is chosen
// for the text so drawn, so that it never runs over the picture's edges
// (at any width).
TEST_F(ParametersPage, ACentredPageStaysInsideThePicture) {
  for (int width = 60; width <= 600; width += 3) {
    QImage img(width, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      PaintParametersPage(p, img.size(), QStringLiteral("1043 мкм"), false);
    }
    EXPECT_EQ(drawing::CountColor(img, QRect(0, 0, 1, 120), Qt::white), 120) << width;
    EXPECT_EQ(drawing::CountColor(img, QRect(width - 1, 0, 1, 120), Qt::white), 120) << width;
  }
}

}  // namespace
