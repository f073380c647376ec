// Shared set-up of the record-editing tests: a plain channel table, a record
// written from a closed form, and the checks every edit must pass (unsaved
// data, the double copy in step with the codes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "model/modGlobal.h"
#include "signal_fixture.h"
#include "signalview/modSignalEdit.h"

namespace edittest {

// The codes of channel ch over frames first..last.
inline std::vector<std::int16_t> Codes(int ch, std::int32_t first, std::int32_t last) {
  std::vector<std::int16_t> v;
  for (std::int32_t f = first; f <= last; ++f) v.push_back(SignalData(ch, f));
  return v;
}

// Channel ch holds `codes` from frame 1 on; SignalDataN becomes their number
// (unless frames is given); the double copy matches.
inline void Put(int ch, const std::vector<std::int16_t>& codes, std::int32_t frames = -1) {
  for (std::size_t i = 0; i < codes.size(); ++i) SignalData(ch, static_cast<std::int32_t>(i + 1)) = codes[i];
  SignalDataN = frames < 0 ? static_cast<std::int32_t>(codes.size()) : frames;
  SignalData.MarkAllChanged();
  ConvertSignalToDouble();
}

// After an edit of channels over frames first..last: unsaved, and the double
// copy equal to the codes there.
inline ::testing::AssertionResult EditedInStep(const std::vector<int>& channels, std::int32_t first,
                                               std::int32_t last) {
  if (DataSave) return ::testing::AssertionFailure() << "DataSave is still True";
  for (int ch : channels)
    for (std::int32_t f = first; f <= last; ++f)
      if (SignalDataR8(ch, f) != SignalData(ch, f))
        return ::testing::AssertionFailure() << "channel " << ch << " frame " << f << ": R8 "
                                             << SignalDataR8(ch, f) << ", code " << SignalData(ch, f);
  return ::testing::AssertionSuccess();
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signaltest::ResetModel(4);
    SignalMemory.clear();
    SignalMemoryN = 0;
    DataSave = true;
    FreqDesc = 1000;
    StepDesc = 0;
    OtmetchickCount = 0;
  }
};

}  // namespace edittest
