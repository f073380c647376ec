// What the signal view's parameter bar shows, computed together for one
// window of the record and kept as a value the bar only draws (interface
// thread). Design: docs/design/compute.md.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "compute/ChannelStep.h"
#include "compute/NoValue.h"
#include "model/ComputedAhead.h"

struct ParameterSnapshot {
  // What it describes: the channel, the window and the record.
  struct Source {
    std::int32_t channel = 0, viewBegin = 0, viewEnd = 0, selectBegin = 0, selectEnd = 0;
    std::int32_t frames = 0, rate = 0, blockSizeFFT = 0, type = 0, volume = 0;
    float ku = 0.0f;
    double freqRotorN = 0.0;
    bool filterConst = false;
    std::uint64_t revision = 0;
    bool operator==(const Source&) const = default;
  } source;
  bool taken = false;
  std::uint64_t pass = 0;  // the refresh step's pass it was taken in; 0 outside the step

  // Peak-to-peak values per band (0 the overall one), their spread and the
  // per-revolution list (element 0 the count).
  std::array<std::int32_t, 4> volumeMax{}, volumeMean{};
  double volumeSko = 0.0;
  std::vector<double> valueList{0.0};
  // What the band values were computed over (the reason a band has none).
  BandSpan bandSpan;
  // The first harmonic (double amplitude, phase in degrees).
  float harmonicAmp = 0.0f;
  std::int32_t harmonicPhase = 0;
  // The current meter's speed and flow.
  float meterRpm = 0.0f, meterSpeed = 0.0f;
  // Statistics of the analysis window: the physical extremes, mean and RMS,
  // the codes of its first and last frames.
  float valueMax = 0.0f, valueMin = 0.0f;
  double valueMean = 0.0, valueRms = 0.0;
  std::int32_t firstCode = 0, lastCode = 0;
  FrameRange window;
  std::int32_t zeroCode = 0;
  // The phase marks the values were computed with.
  std::int32_t marks = 0;
  double rpmFirst = 0.0, rpmLast = 0.0;
  std::int32_t percentFirst = 0, percentLast = 0;
};

// The data model's values as they stand, for the active channel, without
// computing anything.
ParameterSnapshot TakeParameterSnapshot();

// The snapshot the bar draws (an empty one before the first computation).
const ParameterSnapshot& CurrentParameterSnapshot();

// True when the snapshot describes the window on screen: the same active
// channel, view, selection, record and analysis settings. A snapshot taken
// by the refresh step stays the one its pass draws, whatever frames arrive
// meanwhile.
bool ParameterSnapshotCurrent();

// The bar's own computations for the active channel over the window on
// screen, after the spectrum and the first-harmonic values of the same
// window: the maxima of every channel over the view, the band values and
// the value list (AccountVolumeFieldOf),
// for the statistics types the channel's statistics; a DimensionDivider of
// 0 becomes 1. Then everything the bar shows is kept as the snapshot.
void AccountParameterBar();

// The same in two parts, for a step that runs them a turn of the event loop
// each: the maxima and the band values, then the statistics and the
// snapshot (which takes the band values the first part left).
void AccountParameterBarField();
void AccountParameterBarValues();

// The bar's statistics of the active channel (AccountSignalValue) and what
// they are computed from, for a computation run on another thread (a
// measurement's refresh step computes them on a worker right after the
// spectrum, whose zero code they read).
struct SignalValueInputs {
  const std::int16_t* signal = nullptr;  // the record read goes with a RecordStamp
  std::int32_t channel = 0, viewBegin = 0, viewEnd = 0, selectBegin = 0, selectEnd = 0;
  std::array<float, 32> ku{}, zero{};
  std::array<std::int32_t, 32> gain{}, zeroCode{};
  bool operator==(const SignalValueInputs&) const = default;
};
struct SignalValues {
  float max = 0.0f, min = 0.0f;
  double mean = 0.0, rms = 0.0;
};
// The inputs as the data model holds them now.
SignalValueInputs SignalValueInputsNow();
// The library's computation, looked up here on the interface thread to run
// on any thread; empty when the bar shows no statistics for the active
// channel (or the library is missing).
using SignalValueComputation = std::function<SignalValues(const SignalValueInputs&)>;
SignalValueComputation SignalValueComputer();
// Values computed elsewhere from `in` over the record `record`: the next
// AccountParameterBarValues whose inputs are the same over the same record
// puts them instead of computing them; any other drops them.
void OfferSignalValues(const SignalValueInputs& in, const RecordStamp& record, const SignalValues& values);

// Everything the bar shows, computed at once for the window on screen: the
// active channel's spectrum, its first-harmonic or current-meter values,
// then AccountParameterBar.
void AccountParameterSnapshot();

// AccountParameterSnapshot in three parts (spectrum; harmonic, maxima and
// bands; statistics), one per turn of the event loop: Next runs the next
// part and returns true after the last, or at once when the window, channel
// or record changed since the part before (the snapshot then not current).
class ParameterSnapshotParts {
 public:
  bool Next();

 private:
  int next_ = 0;
  ParameterSnapshot::Source after_;  // what the part before left
};

// While one lives, a bar asked to draw a snapshot that is not current
// leaves it to the refresh step its owner runs right after.
class SnapshotLeftToTheStep {
 public:
  SnapshotLeftToTheStep();
  ~SnapshotLeftToTheStep();
  SnapshotLeftToTheStep(const SnapshotLeftToTheStep&) = delete;
  SnapshotLeftToTheStep& operator=(const SnapshotLeftToTheStep&) = delete;
  // True while one lives.
  static bool Held();
  // A bar left its snapshot (called by the bar).
  static void NoteLeft();
  // Whether a bar left its snapshot to the step since this one was made.
  bool Left() const;

 private:
  int leftBefore_;
};
