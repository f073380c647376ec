// The signal view's parameter bar without its widget: what one run of
// frmViewSignal.OutStatusBarParameter does to the six panels, the active
// channel's parameter line, the values stored for programs outside
// (Channel|Ch<n>Parameter<k>) and the clipboard's text, all from one
// snapshot of the bar's values (compute/ParameterSnapshot.h) and the display
// settings. The window applies a run to its bar, the clipboard and the store.
//
// Which panels a run fills depends on the active channel's type:
//   0 runout                    panels 1-4: overall runout, first harmonic,
//                                           shaft displacement, spread
//   1 vibration displacement    panels 1-6: overall level, three bands,
//                                           first harmonic, spread
//   3 phase marker              panels 1-3: rotation, revolutions, first
//                                           harmonic's frequency
//   4-11, 16 (statistics)       panels 1-6: initial, maximum, mean, RMS,
//                                           minimum and final value
//   12 current meter            panels 1-2: rotation, flow
//   14, 15 velocity, accel.     panels 1-2: overall level, first harmonic
//   2, 13 and anything else     every panel hidden, nothing else touched
// The filled panels share the bar's width equally; the others are hidden.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "compute/ParameterSnapshot.h"

inline constexpr int kParameterPanels = 6;

// What a run does to one panel; a field left empty is not touched.
struct ParameterPanelUpdate {
  std::optional<bool> visible;
  std::optional<QString> text;
  std::optional<QString> toolTip;
  std::optional<std::int32_t> width;
};

// A value for programs outside: Channel|Ch<ActiveChannel>Parameter<number>.
struct ParameterValue {
  std::int32_t number = 0;
  QString text;
  bool operator==(const ParameterValue&) const = default;
};

struct ParameterBarRun {
  std::array<ParameterPanelUpdate, kParameterPanels> panels;  // [0] is panel 1
  QString line;                                               // ChannelParameterText(ActiveChannel)
  std::vector<ParameterValue> values;                         // in writing order; only while RecordingActive
  QString clipboard;                                          // the value list
};

// The run for a bar `barWidth` wide from a snapshot of the bar's values
// (compute/ParameterSnapshot.h). Writes nothing.
ParameterBarRun BuildParameterBar(const ParameterSnapshot& snapshot, std::int32_t barWidth);
// The same from the data model's values as they stand.
ParameterBarRun BuildParameterBar(std::int32_t barWidth);

// The clipboard's text of a value list: its count, then each value, every
// one followed by a tab ("3\t12,5\t13\t14,25\t" in a Russian locale).
QString ValueListText(const std::vector<double>& list);
// The same of ParameterValueList.
QString ValueListText();
// The width of each of n panels sharing a bar (half to even).
std::int32_t PanelWidth(std::int32_t barWidth, int n);
// "Ch<channel>Parameter<number>" (section "Channel").
QString ParameterKey(std::int32_t channel, std::int32_t number);
// "PanelSelect<NN>" of panel 1..6 (section "Signal").
QString PanelSelectKey(int panel);
