// Whether a window's texts fit their controls: every label, button, check
// box, radio button, group title, read-only text box, table header, table
// cell (every line of it), drop-down item, text box holding a number and
// status panel shows its whole
// text in the width (and height) it has, a table laid out to hold its
// columns in its width (property "fitsWidth") does not scroll sideways, and
// no control is cut by the window (at its side or below its bottom) or
// collapsed to nothing; a window of a fixed width holds its title whole. A status panel that holds a
// value never shortens; a free text (a path, a name: property "freeText")
// or another read-out that is designed to shorten passes when it shows "…"
// and its tool tip holds the whole text; a drop-down list of free texts
// (paths) when its tool tip and each item's hold the whole text. A read-only text box shows its
// whole text unscrolled, unless it is a reading pane (its scroll bar always
// shown, or "freeText").
//
//   for (const fit::Offender& o : fit::Check(window, "frmSetupFilter")) ...
//   std::cout << fit::Describe(offenders);
//
// Texts are measured with the fonts the controls use, the spacing with the
// application's style.
#pragma once

#include <QRect>
#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace fit {

struct Offender {
  QString window;   // the name the caller gave
  QString control;  // object name (or class) and, for cells and sections, where
  QString text;     // the text that does not fit
  int missing = 0;  // pixels missing (the larger of width and height)
  QString what;     // "width", "height", "cut by <parent>", "collapsed"

  // "window/control" (allow-lists).
  QString Key() const { return window + QLatin1Char('/') + control; }
};

// Every offender among the visible controls under `window`.
std::vector<Offender> Check(QWidget* window, const QString& windowName);

// Whether a top-level window fits `screen` (the free area of its screen,
// in global coordinates) with its frame (before the platform gives it one,
// a window manager's border and title bar), and every control in it can be
// reached: each
// visible button and each control that takes the focus lies whole inside
// its parents, or inside a scroll area that scrolls to it, and inside the
// part of the window the screen shows (a window larger than the screen
// placed at its top-left corner). A child window of the main window's area
// (an empty `screen`) is looked at inside itself only. With `placed`, the
// window's place too: its frame lies inside `screen` (a window manager's
// frame stood in, formhost::StandInWindowFrame, where the platform frames
// none).
std::vector<Offender> CheckOnScreen(QWidget* window, const QString& windowName, const QRect& screen,
                                    bool placed = false);

// One line an offender: window, control, missing pixels, what, text.
std::string Describe(const std::vector<Offender>& offenders);

}  // namespace fit
