// Checks that warn the engineer about a measurement that will not be usable.
#pragma once

#include <cstdint>

// Inspects the signal buffer while acquisition runs: overload, a runout
// sensor that may touch the shaft, a shaft that may be out of a runout
// sensor's range, channels with nothing connected. What it finds (each kind
// only while its reminder is on) stays in the notice window until a check
// finds nothing, which closes the window. Only switched-on channels are
// ever named.
void CheckRecordWarnings();

// Checks the recording rate against the lowest rate that the switched-on
// runout, vibration and turn-coil channels need, and warns in a message box
// for each kind whose rate is too low, in that order: the rate in force
// (FreqDescR), or a rate about to be applied.
void CheckSamplingFrequency();
void CheckSamplingFrequency(std::int32_t freqDescR);

// The sampling rate per channel that a measurement started now asks the
// module for (RecordingSetup::StartChannelRate over ChannelsOnCount): a
// continuous or cyclic one shares the set-up's total rate (FreqADC) among
// the switched-on channels; a rotor-bound one asks for its FreqDescR.
std::int32_t StartChannelRate();

// The same check for a new set of channels (the channel setup's Apply):
// each box quotes the rate the next measurement runs at with them
// (StartChannelRate) and says where the rate is set.
void CheckChannelSetSamplingFrequency();
