// A measurement that runs while a test works: the monitoring stream of the
// simulated E14-140 on channel 1 at 1000 Hz in 64-frame blocks, started
// through the program's access to the library (so it is the library the
// windows call). The simulator's INI must give a real-time clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kelvora.h"
#include "compute/modLibrary.h"

class RunningMeasurement {
 public:
  RunningMeasurement() {
    auto* start = KelvoraExport<decltype(StartPotok)>("StartPotok");
    std::vector<std::int32_t> on(32, 0), type(32, 0), volume(32, 0);
    on[0] = 1;
    std::int32_t rate = 1000;
    char serial[16] = {};
    running_ = start && start(1, on.data(), type.data(), volume.data(), kHistory, &rate, 64, 0, 0, 0, 0, 0,
                              serial, 0) == 0;
  }
  ~RunningMeasurement() {
    if (running_) Stop();
  }
  RunningMeasurement(const RunningMeasurement&) = delete;
  RunningMeasurement& operator=(const RunningMeasurement&) = delete;

  bool Running() const { return running_; }
  // The frames of the history filled so far.
  std::int32_t Filled() {
    auto* copy = KelvoraExport<decltype(CopySignalData)>("CopySignalData");
    std::int32_t filled = -1, scrolled = -1;
    if (copy) copy(signal_.data(), &filled, &scrolled);
    return filled;
  }
  // The result of StopPotok.
  std::int32_t Stop() {
    running_ = false;
    auto* stop = KelvoraExport<decltype(StopPotok)>("StopPotok");
    std::int32_t scrolled = 0;
    return stop ? stop(&scrolled) : -1;
  }

  static constexpr std::int32_t kHistory = 4096;

 private:
  bool running_ = false;
  std::vector<std::int16_t> signal_ = std::vector<std::int16_t>(32 * kHistory);
};
