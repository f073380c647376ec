// The record's write path: what every writer of the record in memory runs
// after it wrote (the change log marks, the double copy SignalDataR8 brought
// in step with the codes, the saved flag), and the record's identity and
// revision that the windows showing its fields follow. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

// ---------------------------------------------------------------------------
// The double copy

// Copies the codes of every channel that is on (non-zero) into SignalDataR8.
void ConvertSignalToDouble();
// The same for what changed since the double copy was last in step with the
// codes: the frames that SignalData's change log names since then, every
// frame of a channel switched on since, and the frames beyond the record's
// length of then. The rest of SignalDataR8 is not touched (no page of it
// that nothing changed in is written), so a small change costs little.
void ConvertChangedSignalToDouble();

// ---------------------------------------------------------------------------
// The "record changed" step
//
// Every path that writes the samples of the record in memory ends here: the
// open and every import, the block reads of a long record, the stop of a
// measurement and of the stationary mode, every edit and every tool that
// writes a channel. The step marks what was written in the change log, has
// the double copy SignalDataR8 brought in step with the codes (only what
// changed) before anything next uses it, and sets DataSave as the writer's
// own rule says.

enum class DataSaveAfter {
  Kept,     // the record is still what its file holds (or was): open, block read
  Unsaved,  // the record now differs from any file: DataSave = False
  Held,     // the record is what its own file holds, its recording: DataSave = True
  Changed,  // a window changed the samples: as MarkRecordUnsaved, a record no file holds keeps its flag
};

// After a writer that marked what it wrote in SignalData's change log
// itself (or replaced the whole record and called MarkAllChanged).
void RecordChanged(DataSaveAfter after);
// After a writer of frames first..last (any channels): those frames are
// marked changed first. A range outside the record marks nothing.
void RecordChanged(std::int32_t first, std::int32_t last, DataSaveAfter after);
// After a writer that set the double copy of `channel` over frames
// first..last itself (a computation in doubles whose codes are rounded):
// those values are kept, the rest is brought in step as above.
void RecordChangedWithDouble(std::int32_t channel, std::int32_t first, std::int32_t last,
                             DataSaveAfter after);

// The record in memory as a whole: a number that changes whenever another
// record takes its place (an open, an import, a block read, the end of a
// measurement, a clearing) and stays while the record is edited. A window
// whose fields came from the record keeps the number it loaded them with.
std::uint64_t RecordIdentity();
// The record's fields as the windows show them (rates, length, channel
// table, synchronisation, object, remarks, FFT blocks, probe frequencies,
// filters): a number that changes with the identity and whenever one of
// those fields changes, by whatever route (a cut, a conversion, a
// parameter channel, an imported channel, a restored configuration, a
// window's Apply).
std::uint64_t RecordRevision();
// After a writer that put another record in memory: the step above, then
// the record gets a new identity and the windows showing fields of the
// record before follow it (the handler runs).
void RecordReplaced(DataSaveAfter after);
// After a writer that changed fields of the record in memory in place: the
// windows that show them follow at once, whatever changed.
void RecordRelabelled();

// ---------------------------------------------------------------------------
// The record against the file it was read from

// Whether the samples in memory are still those the record had when it last
// took another record's place (an open, a block read, the end of a
// measurement): no writer has changed a sample since.
bool SamplesAsReplaced();
// After a writer that put new samples into `channel` and described them
// anew (a conversion to another quantity, a computed parameter channel, an
// import from another file): that channel's labels in memory describe
// those samples, not the ones its file holds. Forgotten when another
// record takes the place of this one.
void MarkChannelSamplesReplaced(std::int32_t channel);
bool ChannelSamplesReplaced(std::int32_t channel);
// The one step that every change of a record field reaches (the refresh
// step runs it first; writers may run it sooner): when a field differs from
// what the windows were last told, the revision goes up and the windows
// follow. `writer`, a window that wrote the fields itself and already shows
// them, is left as it is.
void FollowRecordFields(const void* writer = nullptr);
// Installed by the window host (and only there); tests may leave it empty.
// It is given the window that wrote, or nullptr.
using RecordReplacedHandler = std::function<void(const void* writer)>;
void SetRecordReplacedHandler(RecordReplacedHandler handler);
