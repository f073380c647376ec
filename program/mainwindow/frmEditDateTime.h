// frmEditDateTime, "Дата и время": edits the record's start (RecordDateTime), modeless, owned by
// the main window; EditMoment edits a marker's moment in a modal window of its own.
#pragma once

#include <QDialog>
#include <array>
#include <optional>

#include "core/FormHost.h"

class QCalendarWidget;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;

class frmEditDateTime : public QDialog, public SingleForm<frmEditDateTime> {
  Q_OBJECT
  friend class SingleForm<frmEditDateTime>;

 public:
  QCalendarWidget* MonthView1 = nullptr;
  QGroupBox* Frame1 = nullptr;  // "Время"
  QLabel* lblHour = nullptr;
  QLabel* lblMinutes = nullptr;
  QLabel* lblSeconds = nullptr;
  QLabel* Label2 = nullptr;          // ":"
  QLabel* Label6 = nullptr;          // ":"
  QScrollBar* fsbHour = nullptr;     // 0..23
  QScrollBar* fsbMinutes = nullptr;  // 0..59
  QScrollBar* fsbSeconds = nullptr;  // 0..59
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // A window of its own, modal over `owner`, that shows and edits `moment`
  // (a marker's) and waits until it closes: the moment after "ОК" (as it
  // was, fraction of a second included, when the engineer changed nothing),
  // nothing after "Закрыть". The record's window, loaded or not, and
  // RecordDateTime stay as they are.
  static std::optional<double> EditMoment(QWidget* owner, double moment);

  // "ОК": RecordDateTime = the calendar's date at the scroll bars' time, the
  // status bar rebuilt, the record marked unsaved (MarkRecordUnsaved), the
  // dialog closed. A date and time the engineer left as they were loaded
  // store nothing (the record's time keeps its fraction of a second).
  void cmdOK_Click();
  // "Закрыть": closed, nothing changes.
  void cmdCancel_Click();

 private:
  explicit frmEditDateTime(QWidget* owner, std::optional<double> moment = std::nullopt);
  void Form_Load();
  // The date and time the window shows: year, month, day, hour, minute,
  // second.
  std::array<int, 6> ShownParts() const;

  std::optional<double> moment_;  // the moment a window of EditMoment edits
  RecordOrigin origin_;           // the record whose time is shown
  std::array<int, 6> loaded_{};   // ShownParts() at loading
};
