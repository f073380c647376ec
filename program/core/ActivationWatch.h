// When the user comes back to a modeless window from another window of the
// program. User-interface thread only.
#pragma once

class QWidget;

// Follows the activation changes of a window (call CameBack from its
// changeEvent for QEvent::ActivationChange) and tells when the user came
// back to it from another window of the program: that is when its
// Form_Activate runs. Coming back from a message box or modal dialog of its
// own, or from another program, does not count: the focus stays where it
// was.
class ActivationWatch {
 public:
  // True when the window has just become active and this counts.
  bool CameBack(const QWidget* window);

 private:
  bool returning_ = false;
};

// A window shown over its owner while the owner is still taking the focus
// over from a window that went before (the start window at the program's
// start: the window manager hands the focus on in its own time): when the
// owner becomes active before the engineer has given it a key or a click,
// the window takes the focus back, once, so that its keys (Escape) reach
// it. Nothing when the window has no owner.
void KeepFocusOverOwner(QWidget* window);
