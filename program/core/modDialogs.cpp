/*
 * Serves each dialog request by one of two routes. With the script enabled, the request is
 * recorded and answered from queued answers or drives, or by the responder; otherwise a real Qt
 * dialog runs its nested event loop under a PendingQuestion. The scripted route depends on order:
 * Record comes first, then Next or NextModal, because the record is what lets the responder
 * answer. Script state, the pending count and the postponed work are shared statics without
 * locking, so calls must stay on the interface thread.
 */
#include "core/modDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>
#include <deque>
#include <utility>

#include "model/modGlobal.h"
#include "model/modLanguage.h"

namespace {

// Turns null by itself when the window is destroyed, so later dialogs get no parent instead of a
// dangling one.
QPointer<QWidget> g_owner;

struct ScriptState {
  bool enabled = false;
  std::deque<dialogs::Answer> answers;
  std::deque<std::function<void(QDialog*)>> modals;
  std::vector<dialogs::Shown> shown;
  int unanswered = 0;
  dialogs::Script::Responder responder;
  bool recordWaits = false;  // the last dialog recorded waits for its answer
  std::function<void(const dialogs::Shown&)> whileUp;
  // Set while whileUp runs, so that a box opened by that callback is recorded without calling it
  // again.
  bool inWhileUp = false;
};

ScriptState& DialogScript() {
  static ScriptState s;
  return s;
}

// The low three bits of a style hold the button set, so icon and default-button bits must be
// masked off first: vbYesNo + vbQuestion is 36, and 36 & 7 is 4, which gives vbYes.
int FirstButton(int style) {
  switch (style & 7) {
    case vbOKCancel:
      return vbOK;
    case vbAbortRetryIgnore:
      return vbAbort;
    case vbYesNoCancel:
    case vbYesNo:
      return vbYes;
    case vbRetryCancel:
      return vbRetry;
    default:
      return vbOK;
  }
}

// Each button of a message box carries the answer it gives.
constexpr const char* kAnswerProperty = "vbAnswer";

// The window a message box belongs to: the program's window the user is
// working in (so a box of an owned window leaves that window in front when
// it closes), else the main window.
QWidget* BoxOwner() {
  QWidget* active = QApplication::activeModalWidget();
  if (!active) active = QApplication::activeWindow();
  // Popups such as an open menu are passed over: they are short-lived, and a box parented to one
  // would be destroyed along with it.
  if (active && active->isVisible() && !(active->windowFlags() & Qt::Popup)) return active;
  return g_owner;
}

QString ProgramTitle(const QString& title) { return title.isEmpty() ? QStringLiteral("Kelvora") : title; }

// With no answer available, an input box behaves as if accepted with its default text, while the
// file and colour kinds get an empty text, which their callers read as cancelled.
QString ScriptedText(dialogs::Kind kind, const QString& title, const QString& text, const QString& def) {
  dialogs::Shown s;
  s.kind = kind;
  s.title = title;
  s.text = text;
  s.defaultText = def;
  dialogs::Script::Record(s);
  dialogs::Answer a;
  if (!dialogs::Script::Next(a)) {
    dialogs::Script::NoteUnanswered();
    return kind == dialogs::Kind::InputBox ? def : QString();
  }
  return a.text;
}

}  // namespace

namespace dialogs {

namespace {
// A count, not a flag, because a dialog can open another from its nested event loop.
int g_pending = 0;

std::vector<std::function<void()>>& AfterQuestionsWork() {
  static std::vector<std::function<void()>> work;
  return work;
}
}  // namespace

bool QuestionPending() { return g_pending > 0; }
PendingQuestion::PendingQuestion() { ++g_pending; }
// The count is already zero when the work runs, so the work sees no question pending. Swapping the
// queue out first keeps the loop valid when a work item opens a dialog and more work is queued:
// that goes into the emptied vector and runs when that later question ends. Work must not let an
// exception out, since leaving a destructor that way terminates the program.
PendingQuestion::~PendingQuestion() {
  if (--g_pending > 0) return;
  std::vector<std::function<void()>> work;
  work.swap(AfterQuestionsWork());
  for (const auto& w : work) w();
}

// The second test also catches modal windows opened without going through ShowModal or the other
// functions here.
bool QuestionUp() { return QuestionPending() || QApplication::activeModalWidget() != nullptr; }

bool RefuseWhileQuestionUp(const QString& title) {
  if (!QuestionUp()) return false;
  MsgBox(QStringLiteral("Открыт вопрос или окно, которое ждет ответа: команда не выполнена. Ответьте на "
                        "него и повторите команду."),
         vbExclamation, title);
  return true;
}

void AfterQuestions(std::function<void()> work) {
  // An empty function is dropped here because calling one later would throw.
  if (!work) return;
  if (!QuestionPending()) {
    work();
    return;
  }
  AfterQuestionsWork().push_back(std::move(work));
}

void Script::SetWhileUp(std::function<void(const Shown&)> during) {
  DialogScript().whileUp = std::move(during);
}

void Script::Enable() {
  DialogScript() = ScriptState{};
  DialogScript().enabled = true;
}
void Script::Disable() { DialogScript() = ScriptState{}; }
bool Script::Enabled() { return DialogScript().enabled; }
// Button and text answers share one queue, so they must be pushed in the order the dialogs will
// come up. A text taken by a message box carries button 0 and presses the first button; a button
// taken by an input box carries an empty text.
void Script::Push(int button) { DialogScript().answers.push_back(Answer{button, {}}); }
void Script::PushText(const QString& text) { DialogScript().answers.push_back(Answer{0, text}); }
// Drops queued answers only; modal drives, the records and the responder stay.
void Script::Clear() { DialogScript().answers.clear(); }
const std::vector<Shown>& Script::ShownDialogs() { return DialogScript().shown; }
void Script::ClearShown() {
  DialogScript().shown.clear();
  DialogScript().unanswered = 0;
}
int Script::Unanswered() { return DialogScript().unanswered; }
void Script::PushModal(std::function<void(QDialog*)> drive) {
  DialogScript().modals.push_back(std::move(drive));
}
bool Script::NextModal(std::function<void(QDialog*)>& drive) {
  ScriptState& st = DialogScript();
  // Reading the flag also clears it, so one Record lets the responder in at most once. The flag is
  // consumed even when a queued drive is used, so it cannot leak into a later call.
  const bool waits = std::exchange(st.recordWaits, false);
  if (st.modals.empty()) {
    // A dialog being shown that no queued drive takes: the responder's.
    if (!waits || !st.responder) return false;
    // Responder and record are captured by value: the drive runs after this method returns, when
    // further dialogs may have grown the list or the script may have been reset. The responder's
    // result is not used for a modal dialog.
    drive = [responder = st.responder, shown = st.shown.back()](QDialog* d) {
      Answer unused;
      responder(shown, unused, d);
    };
    return true;
  }
  drive = std::move(st.modals.front());
  st.modals.pop_front();
  return true;
}
bool Script::Next(Answer& a) {
  ScriptState& st = DialogScript();
  const bool waits = std::exchange(st.recordWaits, false);
  if (st.answers.empty()) {
    if (!waits || !st.responder) return false;
    // Called through a copy, because the responder may replace or remove itself while it is
    // running.
    const Responder responder = st.responder;
    return responder(st.shown.back(), a, nullptr);
  }
  a = st.answers.front();
  st.answers.pop_front();
  return true;
}
void Script::Record(const Shown& s) {
  ScriptState& st = DialogScript();
  st.shown.push_back(s);
  st.recordWaits = true;
  if (!st.whileUp || st.inWhileUp) return;
  // The user's other routes while this one is up.
  const Shown up = s;
  // Copied for the same reason as the responder: the callback may call SetWhileUp or Disable and
  // so destroy the stored function during its own call.
  const std::function<void(const Shown&)> during = st.whileUp;
  // Makes QuestionPending() true for the callback, as it is under a real dialog. It ends as Record
  // returns, so work postponed meanwhile runs before the scripted answer is taken, unless an outer
  // question is still pending.
  const PendingQuestion waiting;
  st.inWhileUp = true;
  during(up);
  DialogScript().inWhileUp = false;
  DialogScript().recordWaits = true;  // the boxes shown meanwhile took theirs
}
void Script::SetResponder(Responder responder) { DialogScript().responder = std::move(responder); }
void Script::NoteUnanswered() { ++DialogScript().unanswered; }

}  // namespace dialogs

void SetDialogOwner(QWidget* owner) { g_owner = owner; }
QWidget* DialogOwner() { return g_owner; }

bool ChooseColor(QColor& color, const QString& title) {
  if (dialogs::Script::Enabled()) {
    const QString t = ScriptedText(dialogs::Kind::Color, title, QString(), color.name());
    const QColor c(t);
    // An unanswered request and a text that is no colour name both count as Cancel and leave the
    // caller's colour as it was.
    if (t.isEmpty() || !c.isValid()) return false;
    color = c;
    return true;
  }
  const dialogs::PendingQuestion waiting;
  const QColor c = QColorDialog::getColor(color, BoxOwner(), title);
  // Qt reports Cancel as an invalid colour.
  if (!c.isValid()) return false;
  color = c;
  return true;
}

bool ChoosePrinter(QPrinter& printer, const QString& title) {
  if (dialogs::Script::Enabled()) {
    dialogs::Shown s;
    s.kind = dialogs::Kind::Print;
    s.title = title;
    dialogs::Script::Record(s);
    dialogs::Answer a;
    if (!dialogs::Script::Next(a)) {
      dialogs::Script::NoteUnanswered();
      return false;
    }
    // Button 0 counts as OK, so a pushed text also means printing; other buttons mean cancelled.
    return a.button == 0 || a.button == vbOK;
  }
  const dialogs::PendingQuestion waiting;
  QPrintDialog dlg(&printer, BoxOwner());
  if (!title.isEmpty()) dlg.setWindowTitle(title);
  return dlg.exec() == QDialog::Accepted;
}

int ShowModal(QDialog* dialog) {
  if (!dialog) return QDialog::Rejected;
  if (dialogs::Script::Enabled()) {
    dialogs::Shown s;
    s.kind = dialogs::Kind::Modal;
    s.title = dialog->windowTitle();
    s.text = dialog->objectName();
    dialogs::Script::Record(s);
    std::function<void(QDialog*)> drive;
    // The drive may destroy the dialog, so it is watched and its result is read only if it still
    // exists.
    QPointer<QDialog> d = dialog;
    if (!dialogs::Script::NextModal(drive)) {
      dialogs::Script::NoteUnanswered();
      dialog->reject();
      return QDialog::Rejected;
    }
    // Clears a result left from an earlier showing, so a drive that neither accepts nor rejects
    // the dialog yields Rejected.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    drive(dialog);
    if (!d) return QDialog::Rejected;
    const int r = d->result();
    if (d->isVisible()) d->hide();
    return r;
  }
  const dialogs::PendingQuestion waiting;
  return dialog->exec();
}

int MsgBox(const QString& prompt, int style, const QString& title) {
  const QString boxTitle = ProgramTitle(title);
  if (dialogs::Script::Enabled()) {
    dialogs::Shown s;
    s.kind = dialogs::Kind::MessageBox;
    s.style = style;
    s.title = boxTitle;
    s.text = prompt;
    dialogs::Script::Record(s);
    dialogs::Answer a;
    if (!dialogs::Script::Next(a)) {
      dialogs::Script::NoteUnanswered();
      return dialogs::DefaultAnswer(style);
    }
    // A queued 0 and a missing answer differ: for a vbYesNo box whose second button is the
    // default, 0 gives vbYes, while no answer gives vbNo through DefaultAnswer.
    return a.button == 0 ? FirstButton(style) : a.button;
  }

  std::unique_ptr<QMessageBox> box = dialogs::BuildMessageBox(prompt, style, title);
  // The box is a child of its owner window, which may be destroyed during the nested event loop
  // and take the box along. The unique_ptr must then release its pointer, or the box would be
  // deleted twice.
  const QPointer<QMessageBox> alive = box.get();
  {
    // The inner block ends the question before the box is examined, so postponed work runs first
    // and a box destroyed by that work is noticed as well.
    const dialogs::PendingQuestion waiting;
    box->exec();
  }
  if (!alive) {
    // Its window went while it was open (and took the box with it).
    (void)box.release();
    // With no box left to ask, the answer comes from the style: cancel or No where the set has
    // one, otherwise the first button, such as vbAbort or vbOK.
    switch (style & 7) {
      case vbOKCancel:
      case vbYesNoCancel:
      case vbRetryCancel:
        return vbCancel;
      case vbYesNo:
        return vbNo;
      default:
        return FirstButton(style);
    }
  }
  if (const QAbstractButton* clicked = box->clickedButton()) {
    const QVariant answer = clicked->property(kAnswerProperty);
    if (answer.isValid()) return answer.toInt();
  }
  // Closed with the window button: the cancel answer where there is one.
  const QList<QAbstractButton*> buttons = box->buttons();
  for (const QAbstractButton* b : buttons) {
    const int vb = b->property(kAnswerProperty).toInt();
    if (vb == vbCancel || vb == vbNo) return vb;
  }
  return FirstButton(style);
}

int AskToDiscard(const QString& prompt, const QString& title, int buttons) {
  // Masking keeps only the button set, so icon or default bits passed in cannot add to the fixed
  // ones: vbYesNo gives 4 + 48 + 256 = 308.
  return MsgBox(prompt, (buttons & 7) + vbExclamation + vbDefaultButton2, title);
}

bool ContinueWithoutSaving(const QString& title, int message) {
  if (!UnsavedRecordToAskAbout()) return true;
  // Only vbYes continues. An unanswered scripted box gives vbNo here, so a test that queued
  // nothing stops the command.
  return AskToDiscard(MessageText(message), title.isEmpty() ? MessageText(5) : title) == vbYes;
}

namespace dialogs {

namespace {

// The answers of a style's buttons, in their order.
std::vector<int> Answers(int style) {
  // The order must match the one in which BuildMessageBox lists its buttons, because DefaultIndex
  // is applied to both lists.
  switch (style & 7) {
    case vbOKCancel:
      return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
      return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
      return {vbYes, vbNo, vbCancel};
    case vbYesNo:
      return {vbYes, vbNo};
    case vbRetryCancel:
      return {vbRetry, vbCancel};
    default:
      return {vbOK};
  }
}

// The third button wins if both bits are set. The index is not checked against the button set, so
// callers must compare it with the number of buttons.
std::size_t DefaultIndex(int style) {
  if (style & vbDefaultButton3) return 2;
  if (style & vbDefaultButton2) return 1;
  return 0;
}

}  // namespace

int DefaultAnswer(int style) {
  const std::vector<int> answers = Answers(style);
  const std::size_t i = DefaultIndex(style);
  // For vbOKCancel + vbDefaultButton3 the index is 2 but there are only two answers, so the first,
  // vbOK, is returned. For style 308 the index is 1 and the answer vbNo.
  return i < answers.size() ? answers[i] : answers.front();
}

std::unique_ptr<QMessageBox> BuildMessageBox(const QString& prompt, int style, const QString& title) {
  // The box may have both a Qt parent and this unique_ptr. Deleting it through the pointer
  // detaches it from the parent, but if the parent goes first, the holder must release the
  // pointer, as MsgBox does.
  auto box = std::make_unique<QMessageBox>(BoxOwner());
  box->setWindowTitle(ProgramTitle(title));
  box->setText(prompt);
  // Icons are compared as whole values, not tested bit by bit: vbExclamation (48) contains the
  // bits of both vbCritical (16) and vbQuestion (32).
  switch (style & 0x70) {
    case vbCritical:
      box->setIcon(QMessageBox::Critical);
      break;
    case vbQuestion:
      box->setIcon(QMessageBox::Question);
      break;
    case vbExclamation:
      box->setIcon(QMessageBox::Warning);
      break;
    case vbInformation:
      box->setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct B {
    QMessageBox::StandardButton qt;
    int vb;
  };
  std::vector<B> buttons;
  switch (style & 7) {
    case vbOKCancel:
      buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
      break;
    case vbAbortRetryIgnore:
      buttons = {
          {QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
      break;
    case vbYesNoCancel:
      buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
      break;
    case vbYesNo:
      buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
      break;
    case vbRetryCancel:
      buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
      break;
    default:
      buttons = {{QMessageBox::Ok, vbOK}};
      break;
  }
  // Qt arranges standard buttons by platform convention, so the answer travels with the button and
  // does not depend on its position.
  for (const B& b : buttons) box->addButton(b.qt)->setProperty(kAnswerProperty, b.vb);
  const std::size_t def = DefaultIndex(style);
  if (def < buttons.size()) box->setDefaultButton(buttons[def].qt);
  return box;
}

}  // namespace dialogs

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  if (dialogs::Script::Enabled())
    return ScriptedText(dialogs::Kind::InputBox, ProgramTitle(title), prompt, defaultText);
  bool ok = false;
  const dialogs::PendingQuestion waiting;
  const QString text =
      QInputDialog::getText(BoxOwner(), ProgramTitle(title), prompt, QLineEdit::Normal, defaultText, &ok);
  // A caller testing for an empty text cannot tell Cancel from OK on an empty line.
  return ok ? text : QString();
}

QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter) {
  if (dialogs::Script::Enabled()) return ScriptedText(dialogs::Kind::OpenFile, title, filter, dir);
  const dialogs::PendingQuestion waiting;
  return QFileDialog::getOpenFileName(BoxOwner(), title, dir, filter);
}

QStringList GetOpenFileNames(const QString& title, const QString& dir, const QString& filter) {
  if (dialogs::Script::Enabled()) {
    const QString t = ScriptedText(dialogs::Kind::OpenFiles, title, filter, dir);
    // Splitting an empty text would give a list with one empty path, so cancellation is handled
    // first. "a.klv" and "b.klv" joined by a line feed become two entries.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
  }
  const dialogs::PendingQuestion waiting;
  return QFileDialog::getOpenFileNames(BoxOwner(), title, dir, filter);
}

QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter) {
  if (dialogs::Script::Enabled()) return ScriptedText(dialogs::Kind::SaveFile, title, filter, dir);
  // The callers ask themselves before a file is replaced.
  const dialogs::PendingQuestion waiting;
  return QFileDialog::getSaveFileName(BoxOwner(), title, dir, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString GetExistingDirectory(const QString& title, const QString& dir) {
  // An unanswered request returns an empty text, not the start folder, since ScriptedText hands
  // the default back for input boxes alone.
  if (dialogs::Script::Enabled()) return ScriptedText(dialogs::Kind::Directory, title, QString(), dir);
  const dialogs::PendingQuestion waiting;
  return QFileDialog::getExistingDirectory(BoxOwner(), title, dir);
}
