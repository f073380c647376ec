// modFile: the program's own data files (extension klv) opened, read block
// by block, and written: header rewrites and the save. Everything here runs
// on the user-interface thread unless its line says otherwise. Defined by
// subject in modFileOpen, modFileReadAhead, modFileHeaderRead,
// modFileBlocks and modFileSave (.cpp).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/modResponsive.h"
#include "model/klvFormat.h"
#include "model/modVersion.h"

// --- The header and the file of the record in memory ---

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

// --- The open ---

// The record in memory is no file's any more (cleared, or replaced by a
// measurement in memory): PathFileData and RecordFilePath name nothing and
// no blocks of a file are counted, so nothing goes to the file before.
void ForgetRecordFile();
// Empties the record in memory: zero samples of the length and rate set for
// recording, every frame counted as recorded, no file behind it, the view
// over the whole record, no selection, the time of now. It counts as saved
// (DataSave True); the windows showing the record follow it (RecordReplaced).
void ClearRecordInMemory();

// Opens the data file named by PathFileData into the data model, which
// changes only once the whole file has been checked and read. True: loaded
// (PathFileData is then RecordFilePath); false: a message has been shown
// and nothing in memory has changed. The samples are read on a thread of
// their own while the event loop turns as `readTurn` says; a small record
// without user input is read on the calling thread.
bool OpenDataFile(EventTurn readTurn = EventTurn::WithoutUserInput);
// The start's read ahead: the samples of the channel-major record file at
// `path` are read on a kept worker thread while the main window is built;
// the open of that file (OpenDataFile) takes them when neither the file nor
// the record in memory changed in between, else reads the file itself.
// Nothing of the data model changes until that open.
void ReadStartFileAhead(const QString& path);
// Waits for a read ahead no open took and lets it go with the samples it
// read.
void DropStartFileReadAhead();
// Test aid: waits until a read ahead under way has read its samples.
void WaitForStartFileReadAhead();
// Test aid: `observer` runs at the start of every read of a data file's
// samples (an open's, a read ahead's or a block's), on the thread that reads
// them; an empty function removes it. Set it while no read runs.
void SetSampleReadObserver(std::function<void()> observer);

// --- The header read and applied ---

// Reads the version-20 header of PathFileData into Headline and the
// globals (after the same checks as OpenDataFile). False: refused, shown.
bool ReadFileHeader();
// Reads PathFileData as a header of version v (0..20; 20 is the current
// reader) and applies it. False: refused with a message, nothing changed.
// Earlier versions' named entries: modFileLastVersion.h.
bool ConvertFileVersion(int version);
// Applies an already read and checked header of version v.
void ConvertHeader(const kelvora::klv::KlvHeader& header, int version);
// The record-level settings to their defaults before a header is read.
void ResetRecordConfig();

// --- The blocks of a continuous recording ---

// Frames of the continuous record in PathFileData and the block bookkeeping
// (FileHeaderSize, FileFrames, SignalDataN, SolidBlockCount,
// SolidBlockCurrent, and the recorded frames of block 1), from
// HeaderRecordLength and ChannelsOnCount.
void CountFileFrames();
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
// frame layout on disk). Once the block is read, the channel table is the
// file's (DescribeChannelsAsFile in modFileBlocks.h): each channel the file
// records is on, described as the file describes it, and takes its codes; a
// channel made in memory goes off. The frames of the block that the
// file holds become the recorded frames (SetSignalDataNRecorded); the
// channel count and the rate (FreqDesc, FreqDescR) become the file's frame
// width and its FreqADC shared by it at the decimation. Returns 0;
// the block reader's code (34, 35, 36) or -1 after a message, SignalData
// then unchanged. `inMemory` names frames that SignalData holds already: a
// read of the block that starts there, at full rate, reads only the frames
// behind them.
std::int32_t LoadSolidBlock(const QString& path, std::int64_t firstBlock, std::int32_t decimation,
                            const RecordedFramesHeld& inMemory = {});

// --- The header written and the save ---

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
// stays byte for byte as it was. The header goes out whole or not at all (a
// write the file-size limit would cut is refused first). On success the
// file is RecordFilePath.
bool WriteFileHeader(const QString& path);
// The header rewrite of the continuous recording the record in memory was
// read from (File > Save): Headline written over the header of `path` as
// WriteFileHeader writes it, once the file may be written (WriteRefusal) and
// the very handle that writes is found to be that recording as read
// (modFileIdentity); a file replaced, cut or changed meanwhile, or
// write-protected, is refused with a message and stays byte for byte as it
// was. A header that would not fit under the system's file-size limit is
// refused before a byte is written.
bool RewriteFileHeader(const QString& path);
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
// The same two, shown nowhere: the reason (for the user) the field was not
// written, empty when it was.
QString RecordedDurationNotWritten(const QString& path);
QString MarkerTableNotWritten(const QString& path);
// The stored duration (seconds) a header rewrite of the continuous
// recording in `path` writes: `duration`, or the duration the header
// stores when the file holds fewer frames than that header says.
float DurationToRewrite(const QString& path, float duration);
// What a header rewrite of a continuous recording (File > Save) leaves in
// memory only: the channels whose label in memory says something other of
// the samples than the file's header does.
struct HeaderRewriteKept {
  QStringList types;     // "канал 3: тип" entries, one a channel
  QStringList channels;  // channels given new samples in memory (ChannelSamplesReplaced)
  QStringList rates;     // a rate in memory other than the one of the block's samples
  bool Empty() const { return types.isEmpty() && channels.isEmpty() && rates.isEmpty(); }
};
// Fills Headline for the header rewrite of the continuous recording in
// `path`, whose samples stay as they are: BuildFileHeader, then from the
// header on disk what says what those samples are (the rates, the stored
// duration of its whole frames at their rate, the recording mode,
// length, differential inputs, planned times and name, each channel's type,
// and so its unit, and its input range), and the whole description of a
// channel given new samples in memory. A rate in memory other than the
// block's (FreqADC shared by the file's channels at the view's decimation)
// is a relabel the file cannot take: it is listed in `kept`. The engineer's own labels (object,
// places, directions, coefficients, sensor names, remarks, markers, the
// analysis settings) come from memory. False (`reason` set): the header on
// disk does not read as a continuous recording of the current version.
bool BuildRewriteHeader(const QString& path, HeaderRewriteKept& kept, QString& reason);
// The header version of the data file at `path` (its VersionMinor, 0..20);
// -1 when it is no data file of the program or of no known version.
int DataFileVersion(const QString& path);
// Writes the continuous recording the record in memory is a block of
// (RecordFilePath, of any version) anew into `target` in the current
// version: the header BuildRewriteHeader builds (what the samples are from
// the file, the engineer's labels from memory), then every sample byte of
// the file behind its own header, streamed, whatever block is in memory;
// through a temporary file renamed over the target, so a failure leaves
// both files as they were. `target` may be the recording's own file. On
// success the record is the new file's block (RecordFilePath, PathFileData,
// the header length and version) and `kept` lists what stayed in memory
// only; false: a message was shown and nothing changed.
bool SaveContinuousRecordingAnew(const QString& target, HeaderRewriteKept& kept);
// The reason (for the user) why a file of Headline and `fileLength` bytes
// would be refused on opening; empty when it would open.
QString CheckHeaderToWrite(std::int64_t fileLength);
// Whether the record in memory is a block of the continuous recording in
// RecordFilePath: its samples are that file's, and Save rewrites the file's
// header. A continuous recording's block that no file holds is not.
bool RecordIsContinuousFileBlock();
// Whether the record in memory is of a continuous recording whose block no
// recording's file holds (its file was deleted while it ran), or one that
// Save wrote so before: Save writes it as a record in memory into a file
// the engineer names.
bool ContinuousRecordSavesAsNewFile();
// Writes the record in memory (not a continuous recording's block in its
// file; a block no file holds is written as a record in memory) to
// PathFileData: header and channel-major samples, through a temporary file
// renamed over the target.
// A record that opening would refuse (no channel on, no frames, ...) is not
// written. False: nothing was replaced and a message was shown. The caller
// marks the data saved (DataSave) only on true.
bool SaveDataFile();
