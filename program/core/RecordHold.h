// The one holder of the record: while a measurement of any kind or a report
// runs, the record in memory and the data files belong to it alone; every
// other change or open of them is refused with the one refusal box. Where the
// hold is read: docs/design/core.md.
#pragma once

#include <QString>

// Who holds the record now.
enum class RecordHolder { None, Measurement, StationaryMode, Report };

// The one state every check reads. A measurement (cyclic, to memory, to a
// file) holds from its start (the mark of "Пуск измерений" set) until its
// stop has run (the mark cleared and the run let go); the stationary mode
// and a report hold while their HoldRecord lives.
RecordHolder CurrentRecordHolder();

// A holder's take of the record, given back when it ends. Taken only while
// nobody holds the record; otherwise refused with the one refusal box
// titled `title` (no box when `title` is empty) and Taken() is false.
class HoldRecord {
 public:
  HoldRecord(RecordHolder who, const QString& title);
  ~HoldRecord();
  HoldRecord(const HoldRecord&) = delete;
  HoldRecord& operator=(const HoldRecord&) = delete;
  bool Taken() const { return taken_; }

 private:
  bool taken_ = false;
};

// A measurement's start: true (refused, after the one refusal box titled
// `title`; no box when `title` is empty) while the stationary mode or a
// report holds the record.
bool RefuseMeasurementStart(const QString& title);

// The report's take of the record, for the whole run of a report (its
// guard holds one). A report started while another holder runs is refused
// with the box; Taken() tells.
class ReportHoldsRecordFields : public HoldRecord {
 public:
  explicit ReportHoldsRecordFields(const QString& title = QStringLiteral("Отчет"))
      : HoldRecord(RecordHolder::Report, title) {}
};

// What holds the fields a window stores: any holder, or a report only
// (what a window may still change while a measurement runs: the channel
// colours, the analyser's settings that no file carries).
enum class HeldBy { MeasurementOrReport, Report };
// True while such a holder runs: no window stores a field of the record
// meanwhile.
bool RecordFieldsHeld(HeldBy by = HeldBy::MeasurementOrReport);
// RecordFieldsHeld(by); then a box titled `title` says that the window's
// values were not applied and why.
bool RefuseWhileHeld(const QString& title, HeldBy by = HeldBy::MeasurementOrReport);

// The one step before a change of the record or a data file by anything
// but its holder: true (refused) while anything holds the record, after the
// box titled `title` has said why (the box of RefuseWhileHeld, worded for a
// command). No pass opens it.
bool RefuseRecordChange(const QString& title);

// The module belongs to the holder: a window's own connection to the module
// (a one-shot read, the module's information, the digital lines, a
// calibration) is made only while nothing holds the record; the
// measurement's stream has the module. True (refused) while anything holds
// it, after the one refusal box titled `title` (no box when `title` is
// empty), which names the holder: the module busy under a measurement or
// the stationary mode, the record and the files under a report (which does
// not use the module). Every connection a window makes by itself asks here
// first.
bool RefuseModuleConnection(const QString& title);

// The open dispatch's step: RefuseRecordChange, except that a HolderOpens
// pass of the holder that holds the record now lets that holder's next
// open through (and is used up by it).
bool RefuseRecordOpen(const QString& title);

// The holder's own open of a file (a report reading the next file of its
// list): the first open while the pass lives, while `who` holds the record,
// goes through and uses the pass up. A pass of a holder that does not hold
// the record serves nobody.
class HolderOpens {
 public:
  explicit HolderOpens(RecordHolder who = RecordHolder::Report);
  ~HolderOpens();
  HolderOpens(const HolderOpens&) = delete;
  HolderOpens& operator=(const HolderOpens&) = delete;
};

// Why a command is greyed while the record is held, for its status tip and
// tool tip ("" when nothing holds it).
QString HeldCommandReason();

// Called with the new holder each time the holder changes (the command
// gate greys and explains its commands; the main window's status bar
// greys the record's panels). Every hook added is called, in the order
// added; a hook added twice is called once.
void OnRecordHolderChanged(void (*hook)(RecordHolder));
// The measurement's mark or run changed: the hook hears of a new holder.
void NoteRecordHolderMayHaveChanged();

// Before the record in memory is given up for a file (every open route):
// refused while the record is held (RefuseRecordChange, box titled
// `title`), then the unsaved-data question where it applies (No, the
// default, keeps the record). True when the open may go on.
bool GiveUpRecordFor(const QString& title);
