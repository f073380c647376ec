// "Стационарный режим": the library's monitoring stream in the background without live views; each
// new block goes into the signal buffer, checked for overloads and faults, runout filtered.
#pragma once

#include <QDialog>
#include <optional>

#include "acquisition/modRecordFrames.h"
#include "core/FormHost.h"
#include "core/RecordHold.h"
#include "model/SetupModeRec.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;

// Modal, holding the main window while the mode runs; it cannot be closed then.
class frmServiceStationaryMode : public QDialog, public SingleForm<frmServiceStationaryMode> {
  Q_OBJECT
  friend class SingleForm<frmServiceStationaryMode>;

 public:
  QPlainTextEdit* txtInfo = nullptr;
  QPushButton* cmdStartStop = nullptr;  // "Старт" while stopped, "Стоп" while running
  QTimer* Timer1 = nullptr;             // 1 ms while running

  // Starts the mode when the button reads "Старт", else stops it.
  void cmdStartStop_Click();
  // One background check: new frames, the warnings, the runout filter.
  void Timer1_Timer();
  bool Running() const;

  static QString InfoText();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  explicit frmServiceStationaryMode(QWidget* owner);
  ~frmServiceStationaryMode() override;
  void Start();
  void Stop();
  // Modal over the whole program (hold) or beside the main window.
  void HoldMainWindow(bool hold);
  // Back to the stopped state after the stream has ended.
  void Stopped();

  MonitorFrames frames_;
  bool inTick_ = false;
  // The mode's hold on the record, from its start to its stop.
  std::optional<HoldRecord> hold_;
};

// Service > "Стационарный режим": the window, modal until a stop; once open
// again it is brought forward.
void mnuServiceStationaryMode_Click();
