// modFile: opening and saving the program's own data files (extension klv).
//
// Opening never touches the record in memory until the whole file has been
// checked: the header is parsed into a temporary record, tested against the
// limits of the data model and its samples are loaded into a temporary
// buffer; only then are the globals replaced. A file that fails any check is
// refused with a message naming the file and the reason.
//
// Saving writes a complete new file next to the target and renames it over
// the target, so a failed save leaves the old file as it was.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/modResponsive.h"
#include "model/klvFormat.h"
#include "model/modVersion.h"

// The first 5,238 bytes of the file being opened, read in the version-0
// layout: signature and version numbers (and the whole header of a
// version-0 file).
extern kelvora::klv::KlvHeader KlvPreamble;
// The version-20 header in memory: read by ReadFileHeader, built by
// BuildFileHeader.
extern kelvora::klv::KlvHeader Headline;
// Header length in bytes of the file being read or written; the offset of
// its first sample.
extern std::int32_t HeaderRecordLength;
// The file that holds the record in memory: set when a file has been read
// into memory, saved, or given the header of a new recording; empty until
// then. PathFileData names the same file, except for a moment while an
// open command tries another one. The block reads and the header rewrite of
// a continuous recording use this path only.
extern QString RecordFilePath;
// The record in memory is no file's any more (cleared, or replaced by a
// measurement in memory): PathFileData and RecordFilePath name nothing and
// no blocks of a file are counted, so neither the status bar, the file
// properties, a Save nor a block read goes to the file before.
void ForgetRecordFile();
// Empties the record in memory: zero samples of the length and rate set for
// recording, every frame counted as recorded, no file behind it, the view
// over the whole record, no selection, the time of now. A cleared record
// holds no work, so it counts as saved (DataSave True); the windows showing
// fields of the record before follow it (RecordReplaced).
void ClearRecordInMemory();

// Opens the data file named by PathFileData into the data model. Returns
// true when the record was loaded (PathFileData is then RecordFilePath); on
// false a message has been shown and nothing in memory has changed. The
// samples are read on a thread of their own while the event loop turns as
// `readTurn` says (a report's run lets user input through, so that its
// wait window's Cancel answers while a file is read); a small record that
// holds user input back is read at once, in about a millisecond.
bool OpenDataFile(EventTurn readTurn = EventTurn::WithoutUserInput);
// The start's file read ahead: the samples of the channel-major record file
// at `path` are read on a worker thread while the main window is built.
// The open of that file (OpenDataFile) waits for the read and
// takes its samples instead of reading them again, as long as neither the
// file nor the record in memory changed in between; otherwise it reads the
// file itself. Nothing of the data model changes until that open.
void ReadStartFileAhead(const QString& path);
// Waits for a read ahead no open took and lets it go with the samples it
// read.
void DropStartFileReadAhead();
// Test aid: waits until a read ahead under way has read its samples.
void WaitForStartFileReadAhead();
// Test aid: `observer` runs at the start of every read of a data file's
// samples (an open's or a block's), on the thread that reads them; an empty
// function removes it.
void SetSampleReadObserver(std::function<void()> observer);
// Reads the version-20 header of PathFileData into Headline and the
// globals (after the same checks as OpenDataFile). False: refused, shown.
bool ReadFileHeader();
// Reads PathFileData as a header of version v (0..20; 20 is the current
// reader) and applies it. False: refused with a message, nothing changed.
// Earlier versions' named entries: modFileLastVersion.h.
bool ConvertFileVersion(int version);
// Applies an already read and checked header of version v.
void ConvertHeader(const kelvora::klv::KlvHeader& header, int version);
// Frames of the continuous record in PathFileData and the block bookkeeping
// (FileHeaderSize, FileFrames, SignalDataN, SolidBlockCount,
// SolidBlockCurrent, and the recorded frames of block 1), from
// HeaderRecordLength and ChannelsOnCount.
void CountFileFrames();
// The record-level settings to their defaults before a header is read.
void ResetRecordConfig();
// SignalData's frames 1..frames hold the recorded file's frames
// firstFileFrame + 1.. (as the display during a recording left them), as
// long as SignalData's revision is still `revision` (0: nothing is held).
struct RecordedFramesHeld {
  std::int64_t firstFileFrame = 0;
  std::int32_t frames = 0;
  std::uint64_t revision = 0;
};

// Loads frames 1..SignalDataN of the continuous recording in `path` from
// file block `firstBlock` (1-based) with decimation `decimation` into
// SignalData. The file's header is read and checked first (it gives the
// frame layout on disk); each channel that is on takes its codes when the
// file holds them and reads 0 otherwise. The frames of the block that the
// file holds become the recorded frames (SetSignalDataNRecorded); the
// channel count and the rate (FreqDesc, FreqDescR) become the file's frame
// width and its FreqADC shared by it at the decimation. Returns 0;
// the block reader's code (34, 35, 36) or -1 after a message, SignalData
// then unchanged. `inMemory` names frames that SignalData holds already: a
// read of the block that starts there, at full rate, reads only the frames
// behind them.
std::int32_t LoadSolidBlock(const QString& path, std::int64_t firstBlock, std::int32_t decimation,
                            const RecordedFramesHeld& inMemory = {});

// Fills Headline from the globals (current version) and sets
// HeaderRecordLength and FileVersionMajor/Minor/Revision.
void BuildFileHeader();
// Writes Headline at byte 0 of the file, creating it when missing; the
// bytes behind the header stay as they are. Refuses (message, false) a
// header whose fields opening would refuse (ValidateHeaderFields), and to
// write into a file that is neither empty nor a data file of the program,
// over an older data file whose shorter header is followed by samples,
// which the longer header would overwrite, and over samples whose frame
// layout the new header would change (klv::FrameLayoutChange): the file then
// stays byte for byte as it was. On success the file is RecordFilePath.
bool WriteFileHeader(const QString& path);
// Writes TimeRecord as the stored duration into the header of the
// continuous recording in `path`, whose other bytes stay as they are (the
// end of a recording, whose header was written at its start). False, with
// a message, when the file is no data file of the current version or the
// write fails.
bool WriteRecordedDuration(const QString& path);
// Writes the marker table of the data model into the header of the data
// file of the current version in `path`, whose other bytes stay as they
// are (the markers added while the recording in it ran). False, with a
// message, as above.
bool WriteMarkerTable(const QString& path);
// The same two, shown nowhere (the stop of a recording tells all it could
// not do in one box): the reason the field was not written, empty when it
// was.
QString RecordedDurationNotWritten(const QString& path);
QString MarkerTableNotWritten(const QString& path);
// The stored duration a header rewrite of the continuous recording in
// `path` writes: `duration`, or, where the file holds fewer frames than its
// header says, the duration the header stores: the rewrite changes no
// sample, and the recording's own length is not replaced by the length of
// a file that lost its end.
float DurationToRewrite(const QString& path, float duration);
// The reason (for the user) why a file of Headline and fileLength bytes
// would be refused on opening; empty when it would open.
QString CheckHeaderToWrite(std::int64_t fileLength);
// Writes the record in memory (ModeRec not 0) to PathFileData: header and
// channel-major samples, through a temporary file renamed over the target.
// A record that opening would refuse (no channel on, no frames, ...) is not
// written. False: nothing was replaced and a message was shown. The caller
// marks the data saved (DataSave) only on true.
bool SaveDataFile();

namespace modfile_detail {

// Reads the header of the given version from a file into a temporary and
// checks it. On failure `reason` holds the text for the user.
bool LoadCheckedHeader(const QString& path, int version, kelvora::klv::KlvHeader& header,
                       kelvora::klv::HeaderFacts& facts, std::int64_t& fileLength, QString& reason);
// Maps a checked header of any version into the globals (steps shared by
// ReadFileHeader and the converters of older versions).
void ApplyHeader(const kelvora::klv::KlvHeader& header, const kelvora::klv::Layout& layout);
// Shows the refusal of a file.
void ShowRefusal(const QString& path, const QString& reason);

}  // namespace modfile_detail
