// The parameter table over a large record: its rows' results come from a
// kept worker while the interface keeps answering, every row then reads
// what the table computed on the interface thread reads, and a record
// changed while the rows are computed never shows the older record's values.
#include <QTableWidget>
#include <QTimer>
#include <cmath>
#include <vector>

#include "compute/ChannelResultsAhead.h"
#include "model/RecordWritePath.h"
#include "parameters_fixture.h"
#include "support/TestWaits.h"
#include "views/parameters/ParameterTable.h"

namespace {

using namespace paramtest;

constexpr std::int32_t kFrames = 32768;  // 32 rows of it: a run for a worker
constexpr std::int32_t kRate = 4096;

class TableRowsAhead : public ParametersFixture {
 protected:
  void SetUp() override {
    ParametersFixture::SetUp();
    ASSERT_TRUE(ChannelResultsAhead::WorthAWorker(kFrames, 32));
    EmptyRecord(kFrames, kRate);
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = ChannelActive(c) = 1;
      ChannelType(c) = 1;  // vibration: bands, spread, first harmonic
    }
  }
  void TearDown() override {
    ChannelResultsAhead::SetFramesInline(0);
    ParametersFixture::TearDown();
  }
  // Channel c: a tone of c + 2 Hz of `scale` × (100 + 10 c) codes.
  static void Tones(double scale) {
    for (int c = 1; c <= 32; ++c)
      for (std::int32_t f = 1; f <= kFrames; ++f)
        SignalData(c, f) = static_cast<std::int16_t>(
            std::lround(scale * (100 + 10 * c) * std::sin(2 * M_PI * (c + 2) * (f - 1) / double(kRate))));
    RecordChanged(1, kFrames, DataSaveAfter::Changed);
  }
  static std::vector<QString> Texts(const frmViewTable* w) {
    std::vector<QString> out;
    for (int r = 1; r < w->GridRows; ++r)
      for (int k = 0; k < w->GridCols; ++k) out.push_back(w->CellText(r, k));
    return out;
  }
  // Whether column k of the shown set reads the rows' results.
  static bool ReadsResults(int k) {
    const table::ColumnSet* set = table::ColumnSetOf(1);
    return table::ReadsResults(set->columns[static_cast<std::size_t>(k)].cell, 1);
  }
  // The texts the table shows when it computes its rows itself.
  // (Rows pending over the record as it is are not computed again.)
  static std::vector<QString> InlineTexts(frmViewTable* w) {
    ChannelResultsAhead::SetFramesInline(std::int64_t{1} << 40);
    w->BuildData();
    ChannelResultsAhead::SetFramesInline(0);
    EXPECT_FALSE(w->RowsPending());
    return Texts(w);
  }
  static frmViewTable* Open(bool inlineRows = false) {
    if (inlineRows) ChannelResultsAhead::SetFramesInline(std::int64_t{1} << 40);
    frmViewTable* w = frmViewTable::Load();
    w->resize(900, 400);
    // Built once: a second build could take rows the worker has finished.
    if (!w->RowsPending()) w->BuildData();
    ChannelResultsAhead::SetFramesInline(0);
    return w;
  }
};

TEST_F(TableRowsAhead, RowsComeFromAWorkerWhileTheInterfaceAnswers) {
  Tones(1.0);
  frmViewTable* w = Open();
  ASSERT_EQ(w->GridRows, 33);
  // Built without computing a row: every result cell waits.
  ASSERT_TRUE(w->RowsPending());
  for (int r = 1; r < w->GridRows; ++r)
    for (int k = 0; k < w->GridCols; ++k)
      if (ReadsResults(k)) {
        EXPECT_EQ(w->CellText(r, k), table::PendingText()) << r << "," << k;
      }
  // The event loop turns meanwhile, and the table fills itself.
  int turns = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
  tick.start(0);
  ASSERT_TRUE(SpinUntil([&] {
    QCoreApplication::processEvents();
    return !w->RowsPending() && turns > 0;
  }));
  const std::vector<QString> ahead = Texts(w);
  EXPECT_EQ(std::count(ahead.begin(), ahead.end(), table::PendingText()), 0);
  EXPECT_TRUE(ahead == InlineTexts(w));
}

TEST_F(TableRowsAhead, ARecordChangedMeanwhileNeverShowsTheOlderValues) {
  Tones(1.0);
  frmViewTable* w = Open(true);
  ASSERT_FALSE(w->RowsPending());
  const std::vector<QString> older = Texts(w);
  // Over the older record, whose bands are all held now (a rebuild the
  // interface affords), the rows sent to the worker all the same.
  ChannelResultsAhead::SetFramesInline(1);
  w->BuildData();
  ChannelResultsAhead::SetFramesInline(0);
  ASSERT_TRUE(w->RowsPending());
  Tones(2.0);  // another record while the worker computes
  // Every state the table showed meanwhile.
  std::vector<std::vector<QString>> shown;
  ASSERT_TRUE(SpinUntil([&] {
    QCoreApplication::processEvents();
    shown.push_back(Texts(w));
    return !w->RowsPending();
  }));
  const std::vector<QString> newer = InlineTexts(w);
  EXPECT_TRUE(shown.back() == newer);
  // Each cell waited or showed the newer record's value, never the older's.
  int differ = 0;
  for (std::size_t i = 0; i < newer.size(); ++i) {
    if (newer[i] == older[i]) continue;
    ++differ;
    for (const std::vector<QString>& state : shown) {
      if (state[i] != table::PendingText()) {
        EXPECT_EQ(state[i], newer[i]) << i;
      }
    }
  }
  EXPECT_GE(differ, 64);  // the records' bands and harmonics differ
}

}  // namespace
