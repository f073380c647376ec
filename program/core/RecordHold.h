// The hold on the record: while a measurement runs (from its start to its
// stop) the record in memory and the data files belong to it, and while a
// report runs, to the report. Everything else that would change the record
// (its samples, its labels, the file it names, another record in its place)
// or open or write a data file asks here first and is refused with one box
// meanwhile. The holder's own work does not come here: the measurement
// writes its stream, its file and its stop directly, and the report opens
// the files it reads through the open dispatch with a HolderOpens pass.
//
// Where it is asked:
//   - the command gate (modCommands.h): every command whose table row is
//     marked kCmdChangesRecord, by every route (menu, toolbar, key, pop-up
//     item, timer), before its handler runs;
//   - the open dispatch (OpenFile, modFileCommands.h) that every data file
//     enters the record through, whatever route handed it the path (a drop,
//     a list's double click, a recent item, a handed-over path), so a route
//     nobody listed is refused there by default;
//   - GiveUpRecordFor, the step before the record is given up for a file,
//     which every open route takes before its unsaved-data question;
//   - the windows that store fields of the record (RefuseWhileHeld,
//     RecordOrigin::CheckBeforeStore in FormHost.h) and the tool windows
//     that write its samples.
#pragma once

#include <QString>

// Held for the whole run of a report (its guard holds one): the record and
// the files are the report's.
class ReportHoldsRecordFields {
 public:
  ReportHoldsRecordFields();
  ~ReportHoldsRecordFields();
  ReportHoldsRecordFields(const ReportHoldsRecordFields&) = delete;
  ReportHoldsRecordFields& operator=(const ReportHoldsRecordFields&) = delete;
};

// What holds the fields a window stores: a measurement (from its start to
// its stop) or a report, or a report only (what a window may still change
// while a measurement runs: the channel colours, the analyser's settings
// that no file carries).
enum class HeldBy { MeasurementOrReport, Report };
// True while such a sequence runs: no window stores a field of the record
// meanwhile.
bool RecordFieldsHeld(HeldBy by = HeldBy::MeasurementOrReport);
// RecordFieldsHeld(by); then a box titled `title` says that the window's
// values were not applied and why.
bool RefuseWhileHeld(const QString& title, HeldBy by = HeldBy::MeasurementOrReport);

// The one step before a change of the record or a data file by anything
// but its holder: true (refused) while a measurement or a report holds the
// record, after the box titled `title` has said why (the box of
// RefuseWhileHeld, worded for a command). A HolderOpens pass lets the
// holder's own next step through instead.
bool RefuseRecordChange(const QString& title);

// The holder's own open of a file (a report reading the next file of its
// list): the first RefuseRecordChange while the pass lives lets it
// through and uses the pass up, so that whatever the event loop delivers
// while that file is read meets the hold again.
class HolderOpens {
 public:
  HolderOpens();
  ~HolderOpens();
  HolderOpens(const HolderOpens&) = delete;
  HolderOpens& operator=(const HolderOpens&) = delete;
};

// Before the record in memory is given up for a file (every open route):
// refused while the record is held (RefuseRecordChange, box titled
// `title`), then the unsaved-data question where it applies (No, the
// default, keeps the record). True when the open may go on.
bool GiveUpRecordFor(const QString& title);
