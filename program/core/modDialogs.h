// The one seam through which the program shows message boxes, asks
// questions, takes input and picks files. In normal runs these are the
// usual modal Qt dialogs; tests switch on the script, which answers from a
// queue and records what was shown, so no test ever waits on a window.
// Interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QColor;
class QDialog;
class QMessageBox;
class QPrinter;
class QWidget;

// Buttons, icons and answers by their customary numbers (a style is
// buttons + icon + default button).
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
  vbOK = 1,
  vbCancel = 2,
  vbAbort = 3,
  vbRetry = 4,
  vbIgnore = 5,
  vbYes = 6,
  vbNo = 7,
};

// A message box. Returns the button pressed (closing the box counts as the
// cancel button where there is one).
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// A question whose first answer (Yes, OK) gives work up: unsaved data, a
// file, a channel's samples, markers or settings replaced or deleted. The
// warning icon and `buttons` (vbYesNo, vbYesNoCancel or vbOKCancel); the
// default button (Enter) is the second, the one that keeps the work.
// Returns the button pressed.
int AskToDiscard(const QString& prompt, const QString& title, int buttons = vbYesNo);

// The unsaved-data question before the record in memory is replaced or the
// program ends: asked only while the record holds work no file holds
// (UnsavedRecordToAskAbout), with message-table entry `message` ("Данные не
// сохранены, продолжить?", or entry 2 at the end of the program) and the
// title `title` (entry 5, "Внимание", when empty). True when the command
// may go on: nothing to lose, or Yes; Enter answers No.
bool ContinueWithoutSaving(const QString& title = QString(), int message = 6);

// A one-line input box; returns the text, or an empty text when cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

// File dialogs. Filters are Qt filter strings ("Файлы данных (*.klv)").
// An empty result means the user cancelled.
QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter);
QStringList GetOpenFileNames(const QString& title, const QString& dir, const QString& filter);
QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter);
QString GetExistingDirectory(const QString& title, const QString& dir);

// The colour chooser: starts at `color`; true and the chosen colour in
// `color` on OK, false (colour unchanged) on Cancel.
bool ChooseColor(QColor& color, const QString& title = QString());

// The print dialog for `printer`: true when the user chose to print.
bool ChoosePrinter(QPrinter& printer, const QString& title = QString());

// Shows one of the program's own dialogs modally (the caller waits until it
// closes) and returns its result (QDialog::Accepted or Rejected).
int ShowModal(QDialog* dialog);

// The window that owns the dialogs (the main window once it exists).
void SetDialogOwner(QWidget* owner);
QWidget* DialogOwner();

namespace dialogs {

enum class Kind { MessageBox, InputBox, OpenFile, OpenFiles, SaveFile, Directory, Color, Print, Modal };

// The answer of a message box's default button (the one Enter presses) for
// a style; an unanswered scripted box gets it.
int DefaultAnswer(int style);

// The real box MsgBox shows for this style, built and not shown: its
// buttons in order, the default one set, owned by the window the user works
// in (or the main window). Each button carries its answer in the property
// "vbAnswer".
std::unique_ptr<QMessageBox> BuildMessageBox(const QString& prompt, int style,
                                             const QString& title = QString());

// While one of the program's own boxes or modal dialogs waits for the user
// (a nested event loop runs), commands that must not start inside it ask
// here. A PendingQuestion counts as one for its lifetime (the seam makes one
// around every box and modal dialog it shows).
bool QuestionPending();
class PendingQuestion {
 public:
  PendingQuestion();
  ~PendingQuestion();
  PendingQuestion(const PendingQuestion&) = delete;
  PendingQuestion& operator=(const PendingQuestion&) = delete;
};

// A question is pending or a modal window is up: nothing from outside it
// (the tray icon's menu, a timer, a drop, a handed-over file) replaces the
// record, starts a holder or closes a window meanwhile.
bool QuestionUp();
// QuestionUp(); then a box titled `title` says that the command was not
// run and waits for the answer. True: refused.
bool RefuseWhileQuestionUp(const QString& title);
// Runs `work` once no question is pending any more: at once when none is,
// else as the last pending one ends (its nested event loop has ended).
void AfterQuestions(std::function<void()> work);

// One dialog as it was shown.
struct Shown {
  Kind kind = Kind::MessageBox;
  int style = 0;  // buttons + icon for message boxes
  QString title;
  QString text;         // prompt, the file filter for file dialogs, a modal dialog's object name
  QString defaultText;  // input default, the start folder, or the start colour (#rrggbb)

  int buttons() const { return style & 7; }
  int icon() const { return style & 0x70; }
};

// One scripted answer: a button for message boxes (and vbOK / vbCancel for
// the print dialog), a text for input boxes and file dialogs (several paths
// joined by '\n' for OpenFiles) and a colour name ("#ff0000") for the
// colour chooser. An empty text answers "cancelled".
struct Answer {
  int button = 0;  // 0: the box's first button
  QString text;
};

// The test script. While it is on, no dialog window is ever created.
class Script {
 public:
  static void Enable();   // start scripting (clears answers and records)
  static void Disable();  // back to real dialogs
  static bool Enabled();

  static void Push(int button);               // next message-box answer
  static void PushText(const QString& text);  // next input, file or colour answer
  // What the test does with the next modal dialog: the dialog is shown
  // (not modally), the function drives it (sets fields, clicks buttons) and
  // ShowModal returns the dialog's result. With none queued the dialog is
  // rejected at once and counted as unanswered.
  static void PushModal(std::function<void(QDialog*)> drive);
  static void Clear();
  // What the user does elsewhere while each scripted box or dialog is up,
  // before it is answered: `during` runs with the question pending (a box
  // it brings up itself is answered without it). Empty: nothing. Cleared
  // by Enable and Disable.
  static void SetWhileUp(std::function<void(const Shown&)> during);

  static const std::vector<Shown>& ShownDialogs();
  static void ClearShown();
  // Unanswered dialogs got their default; a test may check there were none.
  static int Unanswered();
  // What answers a dialog being shown that the queues above have nothing
  // for: it fills the answer of a box, input, file or colour dialog
  // (`dialog` null) or drives the modal `dialog`; false leaves a box
  // unanswered. An empty function removes it; Enable and Disable do too.
  using Responder = std::function<bool(const Shown& shown, Answer& answer, QDialog* dialog)>;
  static void SetResponder(Responder responder);

  // Used by the seam.
  static bool Next(Answer& a);
  static bool NextModal(std::function<void(QDialog*)>& drive);
  static void Record(const Shown& s);
  static void NoteUnanswered();
};

}  // namespace dialogs
