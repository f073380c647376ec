// What the three reports share while they run: loading a data file as the
// current record, the wait window's progress and Cancel, and the notes of
// the closing messages.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "compute/ChannelResults.h"

// Loads a data file of a report through the open dispatch, as the user's
// Open does: PathFileData names it, NumberRotor is 0 first (so that the
// revolution count is the file's own), and after a successful load
// RotationText is composed from the file's phase marks. The event loop
// turns with user input while the file's samples are read, so that the
// wait window's Cancel answers. False when the reader refused the file (its
// message was shown; the record in memory is the previous one).
bool LoadReportFile(const QString& path);

// The wait window, shown without blocking and owned by the main window,
// with WaitText set to `text` and its progress bar at 0 of `maximum`
// (counts beyond the bar's range are scaled into it).
void ShowReportWait(const QString& text, std::int64_t maximum);
// Moves the progress bar (never beyond its maximum).
void SetReportProgress(std::int64_t position);
// Lets pending window events run (at most every 40 ms); true when the wait
// window's Cancel was pressed.
bool ReportCancelled();

// The channel computations of a report's run: while an object lives,
// AccountReportChannel computes on a thread of its own and the event loop
// turns meanwhile, user input and the wait window's Cancel included (the
// report's guard keeps every command out). Held around a report's loop over
// its files. When it ends, the active channel's parameters are computed
// again (AccountChannelParameters), so that the shared results the windows
// read are the active channel's, not those of the run's last channel.
class ReportComputations {
 public:
  ReportComputations();
  ~ReportComputations();
  ReportComputations(const ReportComputations&) = delete;
  ReportComputations& operator=(const ReportComputations&) = delete;
};
// A channel's results for a report (AccountChannelParameters' values, put
// into the data model as it puts them): on the run's thread while a
// ReportComputations lives, else at once. With `ahead` the channels the
// caller computes next over the same record, in order, their computations
// go on meanwhile (ChannelParametersJob); each one's values are taken only
// when nothing they depend on changed before it is asked for.
ChannelResults AccountReportChannel(std::int32_t ch, std::span<const std::int32_t> ahead = {});
// The current meters for a report: every switched-on meter of the record,
// shown in the views or not, over the view and the selection (Vertuschka
// into VertuschkaImpulse, VertuschkaRpm, VertuschkaSpeed), computed as
// AccountReportChannel computes a channel; the values reach the data model
// on the calling thread. The library's result, -1 when it is missing.
std::int32_t AccountReportCurrentMeters();

// The text shown in a cell that stands for a file the reader refused.
inline const QString kFileNotRead = QStringLiteral("файл не прочитан");
// "Файл: a.klv": the comment of a file's mode cell.
QString FileComment(const QString& name);

// The closing note's lines for files that were not read and for a run the
// user cancelled (empty when there is nothing to tell), each ending with
// two line breaks.
QString UnreadFilesNote(int unread);
QString CancelledNote(bool cancelled);

// The end of a protocol's run (the wizard's and the folder protocol): the
// workbook saved at `target` by `save`, on a thread of its own while the
// windows stay alive (not when `error` already tells why the run failed);
// then `endRun` (the wait window goes); then the closing message titled
// `title`: that the protocol was not saved, with its file and the reason,
// or that it was made (not fully when `cancelled`) with the notes above,
// asking whether to open it (OK opens it with the desktop's program).
void CloseProtocol(const std::function<bool(QString& error)>& save, QString error, const QString& target,
                   bool cancelled, int unread, const std::function<void()>& endRun, const QString& title);

// Whether a report can be written into `folder`: a temporary file is
// created there and removed again. False with the reason, in words for the
// user, in *reason.
bool FolderTakesFiles(const QString& folder, QString* reason);
// Tests put another check in the place of the one that
// ReportFolderWritable makes (an empty one puts the real one back).
void SetFolderWriteCheck(std::function<bool(const QString& folder, QString* reason)> check);
// Before the first data file of a report is loaded: the report's folder
// takes files (FolderTakesFiles), and its target (when named) is no folder.
// Otherwise the user is told why (a box titled `title`) and the result is
// false.
bool ReportFolderWritable(const QString& folder, const QString& target, const QString& title);
