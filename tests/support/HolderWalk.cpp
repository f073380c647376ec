// What a holder must give back, and the walk that cancels each step of a
// command (HolderWalk.h).
#include "support/HolderWalk.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "core/KeyedStatusBar.h"
#include "core/frmWait.h"
#include "model/RecordWritePath.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modGlobalWindows.h"
#include "model/modRegistry.h"

namespace holderwalk {

namespace {

QString Join(const std::vector<QString>& parts) {
  QStringList l;
  for (const QString& p : parts) l << p;
  return l.join(QLatin1Char(' '));
}

// One entry per channel, on or off, so a change to a channel that is off shows as well. The last
// three values are formatted as a string of their own: a '%' sequence in the sensor name is then
// not taken for a place marker by the later arg calls.
QString ChannelTable() {
  QStringList out;
  for (int c = 1; c <= kChannelCount; ++c)
    out << QStringLiteral("%1:%2/%3/%4/%5/%6/%7/%8/%9")
                   .arg(c)
                   .arg(ChannelOn(c))
                   .arg(ChannelType(c))
                   .arg(ChannelPlace(c), ChannelDirect(c))
                   .arg(ChannelVolume(c))
                   .arg(static_cast<double>(ChannelKu(c)), 0, 'g', 9)
                   .arg(static_cast<double>(ChannelZero(c)), 0, 'g', 9)
                   .arg(ChannelSensorName(c)) +
               QStringLiteral("/%1/%2/%3")
                   .arg(ChannelF(c))
                   .arg(static_cast<double>(ChannelKS(c)))
                   .arg(ChannelColor(c));
  return out.join(QLatin1Char(' '));
}

// The samples of the channels that are on, frame by frame.
QString SamplesDigest() {
  // A digest keeps the state short while a change to any hashed sample still shows. Channel
  // numbers are not hashed; which channels are on is told by ChannelTable.
  QCryptographicHash h(QCryptographicHash::Md5);
  const std::int32_t frames = ValidFrameCount();
  for (int c = 1; c <= kChannelCount; ++c) {
    if (ChannelOn(c) != 1) continue;
    for (std::int32_t f = 1; f <= frames; ++f) {
      const std::int16_t v = SignalData(c, f);
      // The two bytes go in as they lie in memory, so digests are meant to be compared within one
      // machine, not stored as expected values.
      h.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
    }
  }
  return QStringLiteral("%1 frames, ").arg(frames) + QString::fromLatin1(h.result().toHex());
}

bool IsCancelButton(const QAbstractButton* b) {
  // The '&' that marks a shortcut key is taken out first, so "&Отмена" matches "Отмена".
  const QString name = b->objectName(), text = b->text().remove(QLatin1Char('&')).trimmed();
  return name == QLatin1String("cmdCancel") || text == QStringLiteral("Отмена");
}

bool IsForwardButton(const QAbstractButton* b) {
  const QString name = b->objectName(), text = b->text().remove(QLatin1Char('&')).trimmed();
  // The last two texts look alike, but one OK is in Latin letters and the other in Cyrillic.
  return name == QLatin1String("cmbNext") || name == QLatin1String("cmdNext") ||
         name == QLatin1String("cmdOK") || name == QLatin1String("cmdOk") ||
         text == QStringLiteral("Далее >") || text == QLatin1String("OK") || text == QStringLiteral("ОК");
}

// The answers a box offers: the one that goes on, the one that cancels (0
// when there is none).
std::pair<int, int> BoxAnswers(int style) {
  // The low three bits of the style hold the button set, the higher ones the icon and default
  // button: vbYesNo (4) with vbQuestion (32) is 36, and 36 & 7 is 4 again.
  switch (style & 7) {
    case vbOKCancel:
      return {vbOK, vbCancel};
    case vbYesNoCancel:
      return {vbYes, vbCancel};
    case vbYesNo:
      return {vbYes, vbNo};
    case vbRetryCancel:
      return {vbRetry, vbCancel};
    case vbAbortRetryIgnore:
      // Ignore is the answer that lets the command go on; Retry would repeat the step that failed.
      return {vbIgnore, vbAbort};
    default:
      return {vbOK, 0};
  }
}

}  // namespace

// Builds the state as named texts, taken once before a command and once after it, for Differences
// to compare. Numbers are turned into text here, so a change smaller than the printed digits does
// not show.
State RecordState(QWidget* main) {
  FollowRecordFields();
  State s;
  s.emplace_back(QStringLiteral("samples"), SamplesDigest());
  s.emplace_back(QStringLiteral("kind"), QString::number(ModeRec));
  s.emplace_back(QStringLiteral("rates"), QStringLiteral("%1/%2, ADC %3, step %4")
                                              .arg(FreqDesc)
                                              .arg(FreqDescR)
                                              .arg(FreqADC)
                                              .arg(StepDesc, 0, 'g', 12));
  s.emplace_back(QStringLiteral("length"), QStringLiteral("%1 frames, %2 recorded, %3 s")
                                               .arg(SignalDataN)
                                               .arg(RecordedFrameCount())
                                               .arg(TimeRecord, 0, 'g', 12));
  s.emplace_back(QStringLiteral("channels"), ChannelTable());
  // Seventeen significant digits tell any two doubles apart, so even the smallest shift of the
  // record's time shows.
  s.emplace_back(QStringLiteral("object"), QStringLiteral("%1/%2/%3, poles %4, %5 Hz, time %6")
                                               .arg(Station)
                                               .arg(Agregat)
                                               .arg(Mode)
                                               .arg(Polus)
                                               .arg(FreqSety)
                                               .arg(RecordDateTime, 0, 'g', 17));
  std::vector<QString> remarks;
  for (int i = 0; i <= 27; ++i) remarks.push_back(Remark(i));
  s.emplace_back(QStringLiteral("remarks"), Join(remarks));
  QString markers = QString::number(MarkerN);
  // The raw count leads the text and only the listing is limited: a MarkerN of 150 gives "150"
  // followed by 100 markers, and a negative one gives just the number.
  for (int m = 1; m <= std::clamp(MarkerN, 0, 100); ++m)
    markers += QStringLiteral(" %1/%2").arg(MarkerDate(m), 0, 'g', 17).arg(MarkerRemark(m).str().trimmed());
  s.emplace_back(QStringLiteral("markers"), markers);
  s.emplace_back(QStringLiteral("saved"), DataSave ? QStringLiteral("yes") : QStringLiteral("no"));
  s.emplace_back(QStringLiteral("file"), PathFileData);
  s.emplace_back(QStringLiteral("save proposes"), InitDirOpen);
  // Without a main window the status entries are left out; both states compared must then be taken
  // the same way, or each panel shows as a difference.
  if (main)
    for (KeyedStatusBar* bar : main->findChildren<KeyedStatusBar*>()) {
      // The main window's own bar (the views' bars show their readings).
      if (!bar->Has(QStringLiteral("FileData"))) continue;
      for (int i = 0; i < bar->Count(); ++i) {
        const QString key = bar->Key(i);
        // A hidden panel is written as "(hidden)" whatever its text, so a change of text behind it
        // is no difference, while showing or hiding it is.
        s.emplace_back(QStringLiteral("status ") + key,
                       bar->PanelVisible(key)
                           ? bar->Text(key) + QStringLiteral(" | ") + bar->ToolTip(key) +
                                 (bar->PanelEnabled(key) ? QString() : QStringLiteral(" (greyed)"))
                           : QStringLiteral("(hidden)"));
      }
    }
  return s;
}

// Reads the set-up partly from the globals and partly from the copy Setup() returns. The channel
// table is also in RecordState, under another name, so the two states can be joined without their
// entries being mixed up.
State SetupState() {
  State s;
  s.emplace_back(QStringLiteral("F2 channels"), ChannelTable());
  s.emplace_back(QStringLiteral("F2 inputs"), QStringLiteral("differential %1, input %2, sync %3/%4/%5/%6")
                                                  .arg(ChannelDifferential)
                                                  .arg(InputMode)
                                                  .arg(SynchroAdType)
                                                  .arg(SynchroAdMode)
                                                  .arg(SynchroAdChannel)
                                                  .arg(SynchroAdPorog));
  const RecordingSetup setup = Setup();
  s.emplace_back(QStringLiteral("F4 kind"), QString::number(setup.modeRec));
  s.emplace_back(QStringLiteral("F4 rates"),
                 QStringLiteral("ADC %1, asked %2, length %3, block %4, refresh %5")
                     .arg(setup.freqADC)
                     .arg(setup.freqDescR)
                     .arg(setup.signalDataN)
                     .arg(setup.blockSizeRealTime)
                     .arg(static_cast<double>(TimeRefresh)));
  s.emplace_back(QStringLiteral("F4 rotor"), QStringLiteral("poles %1, %2 Hz, %3 revolutions, %4 rpm")
                                                 .arg(Polus)
                                                 .arg(FreqSety)
                                                 .arg(NumberRotorRecord)
                                                 .arg(FreqRotorN, 0, 'g', 12));
  s.emplace_back(QStringLiteral("F4 times"), QStringLiteral("%1:%2:%3, cycle %4:%5:%6, file %7")
                                                 .arg(RecTimeHour)
                                                 .arg(RecTimeMin)
                                                 .arg(RecTimeSec)
                                                 .arg(RecTimeHourCycle)
                                                 .arg(RecTimeMinCycle)
                                                 .arg(RecTimeSecCycle)
                                                 .arg(SolidFileName));
  return s;
}

// `skip` names the settings a command may rightly change; they are matched whole and without
// regard to case. A setting added or removed between two calls shows in Differences with "(none)"
// on one side.
State StoreState(const QStringList& skip) {
  State s;
  const QMap<QString, QString> all = AllSettings();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (!skip.contains(it.key(), Qt::CaseInsensitive))
      s.emplace_back(QStringLiteral("store ") + it.key(), it.value());
  return s;
}

// Pairs entries by name, not by position, so a changed order is no difference. The result is empty
// when the states agree; a changed "kind" reads "kind: 1 -> 2". Values are compared in full and
// only cut to 200 characters for the message.
QString Differences(const State& before, const State& after) {
  QStringList out;
  // Returns a pointer so that a missing entry (null) is told from one whose value is empty.
  auto find = [](const State& s, const QString& name) -> const QString* {
    for (const auto& [n, v] : s)
      if (n == name) return &v;
    return nullptr;
  };
  for (const auto& [name, value] : before) {
    const QString* now = find(after, name);
    if (!now)
      out << name + QStringLiteral(": ") + value.left(200) + QStringLiteral(" -> (none)");
    else if (*now != value)
      out << name + QStringLiteral(": ") + value.left(200) + QStringLiteral(" -> ") + now->left(200);
  }
  for (const auto& [name, value] : after)
    if (!find(before, name)) out << name + QStringLiteral(": (none) -> ") + value.left(200);
  return out.join(QStringLiteral("; "));
}

// A missing entry gives an empty string, the same as an entry with an empty value.
QString Part(const State& s, const QString& name) {
  for (const auto& [n, v] : s)
    if (n == name) return v;
  return QString();
}

// Answers one dialog or box and returns whether it did so. Each one that can be cancelled takes
// the next step number from 0; the one numbered `cancelAt` is cancelled and the others go forward,
// so at most one step is cancelled in a run. With -1 all go forward. The route keeps what was
// answered, in order.
bool StepWalk::Answer(const dialogs::Shown& shown, dialogs::Answer& answer, QDialog* dialog, int cancelAt,
                      Run& run) {
  const QString what = shown.kind == dialogs::Kind::Modal
                           ? shown.text
                           : shown.title + QStringLiteral(": ") + shown.text.left(60);
  if (dialog) {
    QAbstractButton* cancel = nullptr;
    QAbstractButton* forward = nullptr;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
      // isVisibleTo asks whether the button would show if the dialog did, so buttons are found
      // even when the dialog itself is not on screen.
      if (!b->isEnabled() || !b->isVisibleTo(dialog)) continue;
      if (!cancel && IsCancelButton(b)) cancel = b;
      if (!forward && IsForwardButton(b)) forward = b;
    }
    // The number is compared before it is raised: with cancelAt 2, steps 0 and 1 go forward and
    // the third is cancelled.
    const bool cancelHere = run.steps++ == cancelAt;
    // Turns null if the dialog is destroyed, so reject and accept are not called on a dead one.
    QPointer<QDialog> d = dialog;
    if (cancelHere) {
      run.cancelled = true;
      run.route << what + QStringLiteral(" cancelled");
      if (cancel)
        cancel->click();
      else if (d)
        d->reject();
      return true;
    }
    // Runs only on the way forward, before the button is pressed, so the dialog can be filled in
    // first.
    if (prepare) prepare(dialog);
    run.route << what + QStringLiteral(" forward");
    // Enabled is read again because `prepare` may have changed it; with no usable button the
    // dialog is accepted directly.
    if (forward && forward->isEnabled())
      forward->click();
    else if (d)
      d->accept();
    return true;
  }
  switch (shown.kind) {
    case dialogs::Kind::MessageBox: {
      const auto [on, off] = BoxAnswers(shown.style);
      // A box with one button leaves nothing to cancel, so it takes no step number and `steps`
      // counts only places where a cancel can be tried.
      if (off == 0) {
        answer.button = on;
        run.route << what + QStringLiteral(" (one button)");
        return true;
      }
      const bool cancelHere = run.steps++ == cancelAt;
      run.cancelled = run.cancelled || cancelHere;
      answer.button = cancelHere ? off : on;
      run.route << what + (cancelHere ? QStringLiteral(" cancelled") : QStringLiteral(" forward"));
      return true;
    }
    case dialogs::Kind::Print:
    case dialogs::Kind::Color:
    case dialogs::Kind::InputBox:
    case dialogs::Kind::OpenFile:
    case dialogs::Kind::OpenFiles:
    case dialogs::Kind::SaveFile:
    case dialogs::Kind::Directory: {
      const bool cancelHere = run.steps++ == cancelAt;
      run.cancelled = run.cancelled || cancelHere;
      // Print is answered by a button, the others by text, where an empty text stands for cancel.
      // Going forward uses `textAnswer` when it is set, else the default the dialog was shown
      // with.
      if (shown.kind == dialogs::Kind::Print)
        answer.button = cancelHere ? vbCancel : vbOK;
      else
        answer.text = cancelHere ? QString() : textAnswer ? textAnswer(shown) : shown.defaultText;
      run.route << what + (cancelHere ? QStringLiteral(" cancelled") : QStringLiteral(" forward"));
      return true;
    }
    // Comes here only without a dialog to press buttons on, so it is left unanswered.
    case dialogs::Kind::Modal:
      break;
  }
  return false;
}

// Runs the command once with a single step cancelled. A `cancelAt` beyond the last step cancels
// nothing, so raising it from 0 until a run comes back without `cancelled` covers each step.
StepWalk::Run StepWalk::RunCancellingAt(int cancelAt, const std::function<void()>& command) {
  Run run;
  dialogs::Script::Clear();
  dialogs::Script::SetResponder([&](const dialogs::Shown& shown, dialogs::Answer& answer, QDialog* dialog) {
    return Answer(shown, answer, dialog, cancelAt, run);
  });
  command();
  // Delivers what the command posted while the responder is still in place, so boxes opened by
  // those events are answered and counted too.
  QCoreApplication::processEvents();
  // The responder refers to `run` and `cancelAt` in this call's frame, so it must be gone before
  // the return.
  dialogs::Script::SetResponder({});
  return run;
}

namespace {

// Watches every event delivered while the wait window is up: once the record
// in memory has been replaced `replacements` times since it came up, its
// Cancel is pressed.
class WaitCanceller : public QObject {
 public:
  WaitCanceller(int replacements, StepWalk::Run& run) : replacements_(replacements), run_(run) {}
  // Sits on the application object, so it sees events for other objects too. It returns false on
  // every path: it only watches, and each event still reaches its receiver.
  bool eventFilter(QObject*, QEvent*) override {
    frmWait* w = WaitLoaded ? frmWait::Instance() : nullptr;
    if (run_.cancelled || busy_ || !w || !w->isVisible()) return false;
    // The first event with the window visible sets the record to compare with. With `replacements`
    // 0 the cancel follows on that same event; with 2 it waits for the second change of identity.
    // Changes are noticed only at events, so two with no event between them count as one.
    if (seen_ < 0) {
      seen_ = 0;
      identity_ = RecordIdentity();
    } else if (RecordIdentity() != identity_) {
      identity_ = RecordIdentity();
      ++seen_;
    }
    if (seen_ < replacements_) return false;
    // Set before the click, because the click can deliver events that come back through this
    // filter.
    run_.cancelled = true;
    run_.route << QStringLiteral("frmWait cancelled after %1 records read").arg(seen_);
    busy_ = true;
    w->cmdCancel->click();
    busy_ = false;
    return false;
  }

 private:
  int replacements_;
  StepWalk::Run& run_;
  int seen_ = -1;  // replacements since the wait window came up; -1 before it did
  std::uint64_t identity_ = 0;
  bool busy_ = false;
};

}  // namespace

// Here the dialogs and boxes all go forward, by the -1 given to Answer, and the only cancel is the
// one pressed in the wait window. If that window never comes up, or too few records are replaced,
// nothing is cancelled and `cancelled` tells so.
StepWalk::Run StepWalk::RunCancellingWaitAfter(int replacements, const std::function<void()>& command) {
  Run run;
  WaitCanceller canceller(replacements, run);
  QCoreApplication::instance()->installEventFilter(&canceller);
  dialogs::Script::Clear();
  dialogs::Script::SetResponder([&](const dialogs::Shown& shown, dialogs::Answer& answer, QDialog* dialog) {
    return Answer(shown, answer, dialog, -1, run);
  });
  command();
  QCoreApplication::processEvents();
  // Taken off only after the pending events, so a wait window still up during them can be
  // cancelled as well.
  QCoreApplication::instance()->removeEventFilter(&canceller);
  dialogs::Script::SetResponder({});
  return run;
}

}  // namespace holderwalk
