// Escape closes a window as its close button does. User-interface thread
// only.
#pragma once

class QAbstractButton;
class QWidget;

// Escape anywhere in the window does what its close button does: clicks
// `button`, or closes the window when none is given (a window that is not a
// QDialog does not close on Escape by itself).
void CloseOnEscape(QWidget* window, QAbstractButton* button = nullptr);
