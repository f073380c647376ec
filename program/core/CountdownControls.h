// The controls of a countdown window (the safe-mode countdown of the
// start-up, the automatic start of a measurement): a text above a progress
// bar, and OK and "Отмена" at the bottom right.
#pragma once

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

struct CountdownControls {
  QLabel* lblInfo = nullptr;
  QProgressBar* ProgressBar = nullptr;  // 0..steps, no text
  QPushButton* cmdOK = nullptr;         // the default button
  QPushButton* cmdCancel = nullptr;
};

// Creates the controls on the dialog and lays them out; the text takes
// `textStretch` of the height.
CountdownControls BuildCountdownControls(QDialog* dialog, int steps, int textStretch);
