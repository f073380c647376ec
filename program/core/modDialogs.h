// The one seam through which the program shows message boxes, asks
// questions, takes input and picks files. In normal runs these are the
// usual modal Qt dialogs; tests switch on the script, which answers from a
// queue and records what was shown, so no test ever waits on a window.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// Buttons, icons and answers, numbered as the original platform numbered
// them (a style is buttons + icon + default button).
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

// A one-line input box; returns the text, or an empty text when cancelled.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

// File dialogs. Filters are Qt filter strings ("Файлы данных (*.klv)").
// An empty result means the user cancelled.
QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter);
QStringList GetOpenFileNames(const QString& title, const QString& dir, const QString& filter);
QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter);
QString GetExistingDirectory(const QString& title, const QString& dir);

// The window that owns the dialogs (the main window once it exists).
void SetDialogOwner(QWidget* owner);

namespace dialogs {

enum class Kind { MessageBox, InputBox, OpenFile, OpenFiles, SaveFile, Directory };

// One dialog as it was shown.
struct Shown {
  Kind kind = Kind::MessageBox;
  int style = 0;  // buttons + icon for message boxes
  QString title;
  QString text;         // prompt, or the file filter for file dialogs
  QString defaultText;  // input default, or the start folder

  int buttons() const { return style & 7; }
  int icon() const { return style & 0x70; }
};

// One scripted answer: a button for message boxes, a text for input boxes
// and file dialogs (several paths joined by '\n' for OpenFiles). An empty
// text answers "cancelled".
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
  static void PushText(const QString& text);  // next input or file answer
  static void Clear();

  static const std::vector<Shown>& ShownDialogs();
  static void ClearShown();
  // Unanswered dialogs got their default; a test may check there were none.
  static int Unanswered();

  // Used by the seam.
  static bool Next(Answer& a);
  static void Record(const Shown& s);
  static void NoteUnanswered();
};

}  // namespace dialogs
