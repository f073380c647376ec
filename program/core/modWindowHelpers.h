// Procedures that many windows share: the key filter of numeric fields, the
// unloading of the view windows before a new layout, the background
// gradient of the view pictures, the header printed above a view on the
// copy canvas, the opening of a dropped data file, the splitting of an
// imported channel name into place and direction, and the check of the data
// folder before a file dialog. User-interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class PictureBox;
class QAbstractButton;
class QAbstractItemView;
class QHeaderView;
class QPlainTextEdit;
class QPushButton;
class QFont;
class QImage;
class QLineEdit;
class QMimeData;
class QPainter;
class QWidget;

// ---- Numeric fields ------------------------------------------------------------

// Whether a typed character may enter a numeric field: the key code to pass
// on, or 0 to swallow it. Codes up to 26 (backspace, Enter, the Ctrl
// combinations) pass; a digit passes; "," passes when the field's selection
// covers its whole text or the text holds no ","; "-" and "+" pass at
// position 0 when the selection covers the whole text or the text holds
// neither sign; everything else ("." and the blank included) is swallowed.
// Without a field (nullptr) "," and the signs are swallowed too.
std::int16_t KeyAsciiNumeric(std::int16_t keyAscii, const QLineEdit* box);

// Makes a line edit a numeric field: every typed character goes through
// KeyAsciiNumeric first. Keys without a character (arrows, Delete) and the
// Ctrl combinations reach the field unchanged. Installing twice is harmless.
// withBox false judges the keys without the field: only digits (and the
// control codes) enter, as for a field of whole positive numbers.
void InstallKeyAsciiNumeric(QLineEdit* box, bool withBox = true);
// The same with a filter of the field's own: it gets the key code (255 for
// any character outside ASCII) and the field, and returns the code to pass
// on or 0. Keys without a character, control characters and the Ctrl
// combinations never reach it. One filter per field (a second call does
// nothing).
void InstallKeyAsciiFilter(QLineEdit* box,
                           std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter);
// Selects the whole text of the field each time it gets the focus (again
// after the click that gave the focus has placed the caret). Installing
// twice is harmless.
void SelectAllOnFocus(QLineEdit* box);

// ---- Sizes from texts ------------------------------------------------------------------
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

// ---- View windows ------------------------------------------------------------------

// Unloads, in this order, each loaded window of: amplitude-phase plug-in,
// water-conduit plug-in, text console, rotor-form polar view, rotor-form
// diagram, rotor-form spectrum, parameter page, signal view, spectrum view,
// cascade view, parameter table, orbit view, module information.
void UnloadViewForms();

// ---- Background gradient -------------------------------------------------------------

// The smallest picture a gradient is drawn into; a smaller one shows kTooSmallText.
inline constexpr int kGradientMinSize = 51;
inline const QString kTooSmallText = QStringLiteral("Окно мало!");

// Paints gradient ColorBackKitSel (1..5) of ColorBackKit into the image in
// the given mode: 0 bands mirrored about the middle (signal view), 1 bands
// from top to bottom (spectrum view), 2 concentric rectangles (orbit view);
// any other mode paints nothing. The caller has checked the size.
void PaintBackgroundGradient(QImage& image, std::int32_t mode);

// Makes the selected gradient the picture's background (it lies under
// everything later drawn and survives repaints): ColorBackKitSel 0 removes
// the background; a picture narrower or lower than kGradientMinSize loses
// its background, is cleared and shows kTooSmallText at its top left.
void DrawBackgroundGradient(PictureBox* box, std::int32_t mode);

// ---- Copy header ------------------------------------------------------------------------

// One printed piece of the header: its text (lines joined by CR LF) and colour.
struct CopyHeaderLine {
  QString text;
  QColor color;
};

// The header of a view's copy: the object (station, unit, mode, rotation
// speed, date and time), one line per shown channel in its colour, the
// caller's channel text per shown channel in that channel's colour, and the
// view's name.
std::vector<CopyHeaderLine> CopyHeaderLines(const QString& viewText, const QString& channelText);

// Prints the lines one below the other from the top of the painter's
// device, in the given font; returns the height used (each piece's lines
// times the font's line spacing).
std::int32_t PaintCopyHeader(QPainter& painter, const QFont& font, const std::vector<CopyHeaderLine>& lines);

// The width of the widest header line in the font (tabs expanded to the
// font's tab stops), so that a canvas can be made wide enough for it.
int CopyHeaderWidth(const QFont& font, const std::vector<CopyHeaderLine>& lines);

// The copy canvas takes the width of the view's picture, or of the header
// when that is wider, and at least the height of the header, the header is printed at its top in the canvas's
// font, and `height` receives the height used. The caller copies the
// view's picture below that height.
void PrintCopyHeader(PictureBox* canvas, const QWidget* viewPicture, const QString& viewText,
                     const QString& channelText, std::int32_t& height);

// ---- Dropped files ------------------------------------------------------------------------

// A drop onto the main window or a view: while a measurement or a report
// holds the record it is refused with the hold's box (RecordHold.h); else
// two or more files give the notice
// "Невозможно загрузить больше одного файла!"; one file that exists (a
// regular file, its path made absolute) is opened through the open dispatch
// after the unsaved-data question where that applies; anything else is
// ignored.
void OpenDroppedFile(const QMimeData* data);
void OpenDroppedFile(const QStringList& paths);

// ---- Imported channel names ------------------------------------------------------------

// The first entry of PlaceNames found in the name (in table order, letter
// case counting) becomes the channel's place, else the whole name; the same
// with DirectNames for the direction; the sensor name is the whole name.
void SetChannelPlaceFromName(const QString& name, std::int32_t channel);

// ---- Data folder ---------------------------------------------------------------------------

// The data folder a user starts with: "Kelvora" in the user's documents
// folder (the program's own folder is read-only once installed for all).
QString DefaultDataFolder();

// Looks InitDirOpen up; when the look-up itself fails (a drive path of
// another system such as "C:\", a path the system refuses: no permission on
// the way, a name too long, a loop), InitDirOpen becomes DefaultDataFolder,
// which is created when missing. A path that exists, and one that is
// merely missing, stay. An empty path stays empty.
void ResetDirSearch();

// ---- Escape ---------------------------------------------------------------------------------

// Escape anywhere in the window does what its close button does: clicks
// `button`, or closes the window when none is given (a window that is not a
// QDialog does not close on Escape by itself).
void CloseOnEscape(QWidget* window, QAbstractButton* button = nullptr);

// ---- Activation of a modeless dialog ---------------------------------------------------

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
