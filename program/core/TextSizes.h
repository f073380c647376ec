// Sizes from texts: the widths and heights that controls, columns, headers
// and title bars need to show their texts whole, and the spacing of axis
// labels. User-interface thread only.
#pragma once

#include <QStringList>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// A size given in twips is the smallest a control gets: a longer text, or a
// larger font, widens it to what the text needs in the control's own font.

// The width the control needs for its whole text (its size hint's width),
// and at least `least` pixels.
int WidthForText(const QWidget* control, int least);
// The width a window needs to show its title whole in its title bar: the
// title in the interface's font, bold, beside the window's icon and its
// buttons.
int WidthForTitle(const QWidget* window);
// The width of a push button that shows its text whole (without the
// style's smallest button width), and at least `least` pixels.
int ButtonWidthForText(const QPushButton* button, int least);
// The width of a table column whose cells show each of `texts` whole in
// the view's font, and at least `least` pixels.
int ColumnWidthForTexts(const QAbstractItemView* view, const QStringList& texts, int least);
// The width of a header (the row labels of a vertical header, the sections
// of a horizontal one) that shows each of `texts` whole, at least `least`.
int HeaderWidthForTexts(const QHeaderView* header, const QStringList& texts, int least);
// Keeps a read-only text box at least as high as its whole text at the
// width it has, in its font: the box grows (and the window with it) as the
// text or the box's width changes, and never scrolls its text; `least` is
// the smallest height it gets.
void FitTextBoxToText(QPlainTextEdit* box, int least = 0);
// Keeps a text box at least as wide as its whole text in its font, and at
// least `least` pixels: the box widens as its text grows (loaded or typed)
// and narrows back to `least` as it shrinks, so a number in it is never cut.
// Calling again gives the box a new least width.
void FitLineEditToText(QLineEdit* box, int least);

// The labels of an axis that stand apart, left to right: label i is
// `widths[i]` pixels wide and starts at `lefts[i]`; the first is kept, each
// further one when it starts at least `gap` pixels after the last kept one
// ends. Indices of the kept labels.
std::vector<int> SpacedLabels(const std::vector<int>& lefts, const std::vector<int>& widths, int gap);
