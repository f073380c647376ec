// The per-channel grid without its window: which channels get rows, their
// labels and colours, the keys that edit a cell, how stored values are
// shown and read back per input type under a C and a Russian locale, the
// row "Все" and "Очистка".
#include <QLocale>
#include <cfloat>
#include <string>

#include "settings/ChannelGrid.h"
#include "analysis_fixture.h"

using namespace channelgrid;
using namespace analysistest;

namespace {

class Grid : public SettingsFixture {};

// Russian number texts: the locale's digit group separator between groups.
QString Ru(const char* text) {
  return QString::fromUtf8(text).replace(u'_', QLocale(QLocale::Russian, QLocale::Russia).groupSeparator());
}

void UseRussian() {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  ResetSettingsLocale();
}

}  // namespace

TEST_F(Grid, RowsLabelsAndColoursFollowTheChannelTable) {
  ChannelType(3) = 5;
  ChannelPlace(3) = QStringLiteral("Опора");
  ChannelDirect(3) = QStringLiteral("верт.");
  ColorTypeKit(5) = 9;
  constexpr std::int32_t kViolet = 0xCD00CD;  // palette entry 9, (205, 0, 205)
  const struct {
    bool visible, colorType;
    int rows;
    std::vector<int> channelOfRow;  // rows 2..
    int rowOf2, rowOf3;
    std::int32_t colorOf3, colorOf2;
  } cases[] = {
      {true, false, 5, {1, 3, 4}, 0, 3, 0, -1},
      {false, false, 34, {1, 2, 3, 4, 5}, 3, 4, 0, 0x808080},
      {true, true, 5, {1, 3, 4}, 0, 3, kViolet, -1},
      {false, true, 34, {1, 2, 3}, 3, 4, kViolet, 0x808080},
  };
  SwitchOn({1, 3, 4});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "visible " << c.visible << " colorType " << c.colorType);
    VisibleChannels = c.visible;
    ColorType = c.colorType;
    ChannelGrid grid(ProbeGridKind());
    grid.Build();
    EXPECT_EQ(grid.RowCount(), c.rows);
    EXPECT_EQ(grid.RowAt(1).channel, 0);
    EXPECT_EQ(grid.RowAt(1).label, QStringLiteral("Все"));
    for (std::size_t i = 0; i < c.channelOfRow.size(); ++i)
      EXPECT_EQ(grid.RowAt(static_cast<int>(i) + 2).channel, c.channelOfRow[i]);
    EXPECT_EQ(grid.RowOfChannel(2), c.rowOf2);
    EXPECT_EQ(grid.RowOfChannel(3), c.rowOf3);
    EXPECT_EQ(grid.RowAt(c.rowOf3).label, QStringLiteral("Канал №3 (Напряжение: Опора верт.)"));
    EXPECT_EQ(grid.RowAt(c.rowOf3).color, c.colorOf3);
    if (c.rowOf2) {
      EXPECT_EQ(grid.RowAt(c.rowOf2).color, c.colorOf2);
    }
  }
}

TEST_F(Grid, KeysEditTheCellAndOnlyDigitsEnterIt) {
  SwitchOn({1});
  const struct {
    std::vector<int> keys;  // -46 stands for the Delete key
    const char* text;
  } cases[] = {
      {{'1', '2', 8, '5'}, "15"},
      {{',', '.', '-', '+', ' ', 'a', 27}, ""},
      {{8}, ""},
      {{'7', 13, 1, 22, 26}, "7"},  // control codes pass the filter but are no part of a number
      {{'4', '0', -46}, ""},
      {{'9', -46, '3'}, "3"},
  };
  for (const auto& c : cases) {
    ChannelGrid grid(FilterGridKind());
    grid.Build();
    for (int k : c.keys) {
      if (k == -46)
        grid.Delete(2, 1);
      else
        grid.KeyPress(2, 1, static_cast<std::int16_t>(k));
    }
    EXPECT_EQ(grid.Text(2, 1), QString::fromUtf8(c.text)) << c.text;
  }
  ChannelGrid grid(FilterGridKind());
  grid.Build();
  EXPECT_EQ(grid.KeyPress(2, 1, ','), 0);
  EXPECT_EQ(grid.KeyPress(2, 1, 13), 13);
  EXPECT_EQ(grid.KeyPress(2, 1, '5'), '5');
}

// A stored value, how it shows, and what Apply reads back from the cell as
// shown and after one more digit was typed. Harmonic input at 83.3 rpm:
// harmonic n is n * 83.3 / 60 Hz.
TEST_F(Grid, ShownValuesReadBackPerInputTypeAndLocale) {
  SwitchOn({1});
  const struct {
    bool russian;
    InputType type;
    bool probe;
    float stored;
    QString shown;
    float unedited;
    int typed;  // the digit appended
    float edited;
  } cases[] = {
      // 2.5 Hz is harmonic 1.80, shown as 2; the cell untouched keeps 2.5 Hz.
      {false, InputType::Harmonic, true, 2.5f, "2", 2.5f, '0', static_cast<float>(20 * 83.3 / 60)},
      {true, InputType::Harmonic, true, 2.5f, "2", 2.5f, '1', static_cast<float>(21 * 83.3 / 60)},
      {false, InputType::Hertz, true, 1234.5f, "1,234.50", 1234.5f, '1', 1234.501f},
      {true, InputType::Hertz, true, 1234.5f, Ru("1_234,50"), 1234.5f, '1', 1234.501f},
      {true, InputType::Hertz, false, 25.0f, "25,00", 25.0f, '7', 25.007f},
      {false, InputType::Hertz, false, 0.0f, "0.00", 0.0f, '0', 0.0f},
      {false, InputType::Harmonic, false, 0.0f, "0", 0.0f, '0', 0.0f},
      {true, InputType::Hertz, true, -1.0f, "", -1.0f, '0', -1.0f},   // a typed 0 clears a probe
      {false, InputType::Hertz, false, -1.0f, "", -1.0f, '0', 0.0f},  // ... and is a filter value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown.toStdString() << " russian " << c.russian);
    if (c.russian)
      UseRussian();
    else {
      QLocale::setDefault(QLocale::c());
      ResetSettingsLocale();
    }
    const GridKind kind = c.probe ? ProbeGridKind() : FilterGridKind();
    kind.value(1, 1) = c.stored;
    ChannelGrid grid(kind);
    grid.Build();
    grid.OutData(c.type, 83.3);
    EXPECT_EQ(grid.Text(2, 1), c.shown);
    ChannelGrid::Reading r = grid.Read(c.type, 83.3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.Value(1, 1, grid.Columns()), c.unedited);
    grid.KeyPress(2, 1, static_cast<std::int16_t>(c.typed));
    r = grid.Read(c.type, 83.3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.Value(1, 1, grid.Columns()), c.edited);
  }
}

TEST_F(Grid, HarmonicInputWithoutRatedSpeedWritesNothing) {
  SwitchOn({1});
  ChannelFilter(2, 1) = 12.5f;
  ChannelGrid grid(FilterGridKind());
  grid.Build();
  grid.OutPlain();
  EXPECT_EQ(grid.Text(2, 2), QStringLiteral("12.5"));
  grid.OutData(InputType::Harmonic, 0.0);
  EXPECT_EQ(grid.Text(2, 2), QStringLiteral("12.5"));
  grid.OutData(InputType::Hertz, 0.0);
  EXPECT_EQ(grid.Text(2, 2), QStringLiteral("12.50"));
}

TEST_F(Grid, RowAllOverridesItsColumnForEveryListedChannel) {
  SwitchOn({1, 2, 5});
  ChannelProbeFreq(2, 3) = 7.0f;  // not listed: keeps its value
  ChannelProbeFreq(3, 1) = 4.0f;
  ChannelGrid grid(ProbeGridKind());
  grid.Build();
  grid.OutData(InputType::Harmonic, 60.0);
  grid.KeyPress(3, 2, '9');  // channel 2, column 2; "Все" overrides it
  grid.KeyPress(1, 2, '3');
  grid.KeyPress(1, 3, '0');  // 0 clears a probe column
  ChannelGrid::Reading r = grid.Read(InputType::Harmonic, 60.0);
  ASSERT_TRUE(r.ok);
  grid.Commit(r);
  for (int n : {1, 2, 5}) {
    EXPECT_EQ(ChannelProbeFreq(2, n), 3.0f);  // harmonic 3 at 60 rpm
    EXPECT_EQ(ChannelProbeFreq(3, n), -1.0f);
  }
  EXPECT_EQ(ChannelProbeFreq(2, 3), 7.0f);
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(grid.Text(row, 2), QStringLiteral("3"));
    EXPECT_EQ(grid.Text(row, 3), QString());
  }
  EXPECT_EQ(grid.Text(1, 2), QString());
  EXPECT_EQ(grid.Text(1, 3), QString());

  grid.Clear();
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(grid.Text(row, 2), QString());
  r = grid.Read(InputType::Hertz, 60.0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Value(2, 1, 64), -1.0f);
  EXPECT_EQ(r.Value(2, 3, 64), 7.0f);
}

TEST_F(Grid, ACellBeyondSinglePrecisionStopsTheReading) {
  SwitchOn({1, 2});
  ChannelGrid grid(FilterGridKind());
  grid.Build();
  grid.KeyPress(2, 1, '5');
  for (int i = 0; i < 40; ++i) grid.KeyPress(3, 1, '9');
  const ChannelGrid::Reading r = grid.Read(InputType::Hertz, 83.3);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("Канал №2"))) << r.error.toStdString();
  EXPECT_TRUE(r.error.contains(QStringLiteral("ФВЧ, Гц"))) << r.error.toStdString();
  EXPECT_EQ(ChannelFilter(1, 1), -1.0f);
}

TEST_F(Grid, CellReaderTakesTheLocaleFormAndPlainNumbers) {
  UseRussian();
  const struct {
    QString text;
    bool ok;
    double value;
  } cases[] = {
      {Ru("1_234,50"), true, 1234.5},
      {"12,5", true, 12.5},
      {"12.5", true, 12.5},
      {" 7 ", true, 7},
      {"", false, 0},
      {"abc", false, 0},
      {"1e39", false, 0},
      {"3,4,5", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ReadCellNumber(c.text, &v), c.ok) << c.text.toStdString();
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text.toStdString();
    }
  }
}
