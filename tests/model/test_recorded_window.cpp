// The record as the computations read it (RecordedWindowNow): a view or a
// selection that reaches past the last recorded frame ends there, and a
// selection wholly past it is dropped, on the frame exactly.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/modGlobal.h"

namespace {

class RecordedWindowAtTheEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SignalDataN = 4096;
    SetSignalDataNRecorded(kRecorded);
    ViewBegin = 1;
    ViewEnd = kRecorded;
    SelectBegin = SelectEnd = 0;
  }
  void TearDown() override {
    SelectBegin = SelectEnd = 0;
    SetSignalDataNRecorded(SignalDataN);
  }
  static constexpr std::int32_t kRecorded = 3000;
};

TEST_F(RecordedWindowAtTheEnd, ASelectionIsCutOrDroppedOnTheLastRecordedFrame) {
  ASSERT_EQ(RecordedFrameCount(), kRecorded);
  const struct {
    std::int32_t begin, end;          // the selection the globals hold
    std::int32_t wantBegin, wantEnd;  // as the computations read it
  } cases[] = {
      {kRecorded + 1, kRecorded + 1, 0, 0},      // one frame past the record: dropped
      {kRecorded + 1, kRecorded + 500, 0, 0},    // starting one frame past it: dropped
      {kRecorded, kRecorded + 1, kRecorded, kRecorded},  // ending one frame past it: shortened
      {kRecorded, kRecorded, kRecorded, kRecorded},      // the last frame alone: kept
      {kRecorded - 1, kRecorded, kRecorded - 1, kRecorded},
      {2000, kRecorded + 1, 2000, kRecorded},
      {1, 10, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
    SelectBegin = c.begin;
    SelectEnd = c.end;
    const RecordedWindow w = RecordedWindowNow();
    EXPECT_EQ(w.frames, kRecorded);
    EXPECT_EQ(w.selectBegin, c.wantBegin);
    EXPECT_EQ(w.selectEnd, c.wantEnd);
    // The globals themselves stay.
    EXPECT_EQ(SelectBegin, c.begin);
    EXPECT_EQ(SelectEnd, c.end);
  }
}

TEST_F(RecordedWindowAtTheEnd, AViewEndsOnTheLastRecordedFrame) {
  const struct {
    std::int32_t begin, end, wantBegin, wantEnd;
  } cases[] = {
      {1, kRecorded + 1, 1, kRecorded},
      {kRecorded, kRecorded + 1, kRecorded, kRecorded},
      {1, kRecorded, 1, kRecorded},
      // No recorded frame in it: it stays, and reads as no frame.
      {kRecorded + 1, 4096, kRecorded + 1, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
    ViewBegin = c.begin;
    ViewEnd = c.end;
    const RecordedWindow w = RecordedWindowNow();
    EXPECT_EQ(w.viewBegin, c.wantBegin);
    EXPECT_EQ(w.viewEnd, c.wantEnd);
  }
}

// The count stated for the record brings the globals themselves inside it
// by the same rule.
TEST_F(RecordedWindowAtTheEnd, StatingTheRecordedCountCutsTheGlobalsOnTheSameFrame) {
  SelectBegin = kRecorded + 1;
  SelectEnd = kRecorded + 9;
  SetSignalDataNRecorded(kRecorded);
  EXPECT_EQ(SelectBegin, 0);
  EXPECT_EQ(SelectEnd, 0);
  SelectBegin = kRecorded;
  SelectEnd = kRecorded + 1;
  SetSignalDataNRecorded(kRecorded);
  EXPECT_EQ(SelectBegin, kRecorded);
  EXPECT_EQ(SelectEnd, kRecorded);
}

}  // namespace
