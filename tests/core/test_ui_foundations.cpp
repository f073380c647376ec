// The seams core offers the windows: the host, the form host, the refresh
// hooks, the clock and the signal change log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <vector>

#include "core/FormHost.h"
#include "core/frmWait.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modStart.h"
#include "core/modViewHooks.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLog.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A host without a main window: an owner widget and a record of requests.
class TestHost : public MainHost {
 public:
  QWidget owner;
  int loads = 0;
  std::vector<QString> status;
  QWidget* Window() override { return &owner; }
  void LoadMain() override { ++loads; }
  void StatusText(const QString& t) override { status.push_back(t); }
};

// Two windows on the form host, one with an open flag of the data model.
bool TestFormLoaded = false;
int constructed = 0;

class frmTestForm : public QDialog, public SingleForm<frmTestForm, &TestFormLoaded> {
  friend class SingleForm<frmTestForm, &TestFormLoaded>;

 public:
  void UnloadFromOwnHandler() { Unload(); }

 private:
  explicit frmTestForm(QWidget* owner) : QDialog(owner) { ++constructed; }
};

class frmNoFlag : public QWidget, public SingleForm<frmNoFlag> {
  friend class SingleForm<frmNoFlag>;

 private:
  explicit frmNoFlag(QWidget* owner) : QWidget(owner) {}
};

}  // namespace

TEST(HostSeam, CoreWorksWithoutAMainWindow) {
  // The host that does nothing answers until one is installed.
  EXPECT_FALSE(HasMainHost());
  EXPECT_EQ(Host().Window(), nullptr);
  EXPECT_TRUE(Host().ActiveViewTag().isEmpty());
  Host().RefreshStatusBar();  // does nothing, does not crash

  TestHost host;
  {
    ScopedMainHost scoped(&host);
    EXPECT_TRUE(HasMainHost());
    // The wait window is owned by the host's window.
    frmWait* w = frmWait::Load();
    EXPECT_EQ(w->parentWidget(), &host.owner);
    frmWait::Unload();
    // The program start asks the host for its main window.
    StartProgram();
    EXPECT_EQ(host.loads, 1);
  }
  EXPECT_FALSE(HasMainHost());
  FlushDeletes();
}

TEST(FormHost, OneWindowAndItsFlag) {
  constructed = 0;
  frmTestForm* a = frmTestForm::Load();
  EXPECT_TRUE(TestFormLoaded);
  EXPECT_EQ(frmTestForm::Load(), a);  // loaded twice: one window
  EXPECT_EQ(constructed, 1);
  EXPECT_EQ(frmTestForm::Instance(), a);

  // Unload clears the flag at once; a load right after makes a new window
  // while the old one waits for deletion.
  frmTestForm::Unload();
  EXPECT_FALSE(TestFormLoaded);
  EXPECT_EQ(frmTestForm::Instance(), nullptr);
  frmTestForm* b = frmTestForm::Load();
  EXPECT_NE(b, nullptr);
  EXPECT_TRUE(TestFormLoaded);
  EXPECT_EQ(constructed, 2);
  FlushDeletes();  // the old one goes; the new one's flag stays
  EXPECT_TRUE(TestFormLoaded);
  EXPECT_EQ(frmTestForm::Instance(), b);

  // A window closed by its owner (or the user) clears the flag itself.
  delete b;
  EXPECT_FALSE(TestFormLoaded);
  EXPECT_EQ(frmTestForm::Instance(), nullptr);

  // Unloading from one of its own handlers is safe.
  QPointer<frmTestForm> c = frmTestForm::Load();
  c->UnloadFromOwnHandler();
  EXPECT_FALSE(TestFormLoaded);
  EXPECT_FALSE(c.isNull());  // still there until control is back in the loop
  FlushDeletes();
  EXPECT_TRUE(c.isNull());

  // A window known only by its flag.
  frmTestForm::Load();
  EXPECT_TRUE(formhost::UnloadByFlag(&TestFormLoaded));
  EXPECT_FALSE(TestFormLoaded);
  EXPECT_FALSE(formhost::UnloadByFlag(&TestFormLoaded));
  FlushDeletes();

  // Windows without an open flag work the same.
  frmNoFlag* n = frmNoFlag::Load();
  EXPECT_EQ(frmNoFlag::Load(), n);
  frmNoFlag::Unload();
  EXPECT_EQ(frmNoFlag::Instance(), nullptr);
  FlushDeletes();
}

TEST(RefreshHooks, CalledInTheFixedOrderOnlyForOpenWindows) {
  std::vector<ViewHook> calls;
  auto record = [&calls](ViewHook h) { return [&calls, h](int) { calls.push_back(h); }; };
  {
    // Windows register in any order; the calls follow the step's order.
    QObject table, signal, spectrum;
    RegisterViewHook(ViewHook::TableBuildData, &table, record(ViewHook::TableBuildData));
    RegisterViewHook(ViewHook::SignalBuildSignal, &signal, record(ViewHook::SignalBuildSignal));
    RegisterViewHook(ViewHook::SpectrBuildSpectr, &spectrum, record(ViewHook::SpectrBuildSpectr));
    for (int h = 0; h < static_cast<int>(ViewHook::Count); ++h) CallViewHook(static_cast<ViewHook>(h));
    EXPECT_EQ(calls, (std::vector<ViewHook>{ViewHook::SpectrBuildSpectr, ViewHook::SignalBuildSignal,
                                            ViewHook::TableBuildData}));
  }
  // The owners are gone, and their hooks with them.
  calls.clear();
  for (int h = 0; h < static_cast<int>(ViewHook::Count); ++h)
    EXPECT_FALSE(CallViewHook(static_cast<ViewHook>(h)));
  EXPECT_TRUE(calls.empty());

  // An unloaded window's hooks leave at once, before it is deleted.
  frmTestForm* f = frmTestForm::Load();
  int code = 0;
  RegisterViewHook(ViewHook::FormaRotorOutError, f, [&code](int c) { code = c; });
  EXPECT_TRUE(CallViewHook(ViewHook::FormaRotorOutError, 5));
  EXPECT_EQ(code, 5);
  frmTestForm::Unload();
  EXPECT_FALSE(HasViewHook(ViewHook::FormaRotorOutError));
  FlushDeletes();
}

TEST(Clock, ReplacedByTests) {
  const QDateTime fixed(QDate(2026, 12, 13), QTime(9, 41, 7, 600));
  {
    ScopedClock clock([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    // Record dates take the clock to the whole second: 13.12.2026 09:41:07
    // is day 46,369 + (9 × 3600 + 41 × 60 + 7) / 86,400.
    EXPECT_DOUBLE_EQ(CurrentDateTime(), 46369.0 + 34867.0 / 86400.0);
  }
  EXPECT_NE(Now(), fixed);
  std::int64_t t = 1000;
  SetMonotonicClock([&t] { return t; });
  EXPECT_EQ(MonotonicMs(), 1000);
  t = 1300;
  EXPECT_EQ(MonotonicMs(), 1300);
  SetMonotonicClock({});
  const std::int64_t a = MonotonicMs();
  EXPECT_GE(MonotonicMs(), a);
}

TEST(SignalChangeLog, ReadersSeeWhatChangedSinceTheyLooked) {
  SignalChangeLog log;
  // A reader that never looked sees everything.
  EXPECT_TRUE(log.ChangedSince(0).whole);
  const auto r0 = log.Revision();
  EXPECT_FALSE(log.ChangedSince(r0).changed);

  log.MarkChanged(100, 199);
  log.MarkChanged(50, 60);
  auto c = log.ChangedSince(r0);
  EXPECT_TRUE(c.changed);
  EXPECT_FALSE(c.whole);
  EXPECT_EQ(c.first, 50);
  EXPECT_EQ(c.last, 199);

  // Appends joining each other stay one entry, however many.
  const auto r1 = log.Revision();
  for (int b = 0; b < 1000; ++b) log.MarkChanged(1000 + b * 10, 1009 + b * 10);
  c = log.ChangedSince(r1);
  EXPECT_FALSE(c.whole);
  EXPECT_EQ(c.first, 1000);
  EXPECT_EQ(c.last, 10999);
  // A reader in the middle of the run gets the whole run (a superset).
  c = log.ChangedSince(r1 + 500);
  EXPECT_EQ(c.first, 1000);
  EXPECT_EQ(c.last, 10999);

  // More scattered writes than the log keeps: a reader that old takes all.
  const auto r2 = log.Revision();
  for (int i = 0; i < 100; ++i) log.MarkChanged(i * 100, i * 100);
  EXPECT_TRUE(log.ChangedSince(r2).whole);
  const auto r3 = log.Revision();
  log.MarkChanged(7, 3);  // either order
  c = log.ChangedSince(r3);
  EXPECT_EQ(c.first, 3);
  EXPECT_EQ(c.last, 7);

  // A reader that looked in the middle of a run of appends (the signal
  // view's pyramid during a recording) gets the appends after its look only.
  const auto r4 = log.Revision();
  log.MarkChanged(20000, 20099);
  const auto seen = log.Revision();
  log.MarkChanged(20100, 20199);
  log.MarkChanged(20200, 20299);
  c = log.ChangedSince(seen);
  EXPECT_EQ(c.first, 20100);
  EXPECT_EQ(c.last, 20299);
  c = log.ChangedSince(r4);
  EXPECT_EQ(c.first, 20000);
  EXPECT_EQ(c.last, 20299);

  log.MarkAllChanged();
  EXPECT_TRUE(log.ChangedSince(r3).whole);
}

TEST(SignalChangeLog, ScrollsMoveTheFramesWrittenBefore) {
  SignalChangeLog log;
  const auto r0 = log.Revision();
  // An edit of 500..600, then 100 frames out of the front and 100 new ones
  // behind: the edit now lies at 400..500.
  log.MarkChanged(500, 600);
  log.MarkScrolled(100, 901, 1000);
  auto c = log.ScrolledSince(r0);
  EXPECT_TRUE(c.changed);
  EXPECT_FALSE(c.whole);
  EXPECT_EQ(c.shift, 100);
  EXPECT_EQ(c.first, 400);
  EXPECT_EQ(c.last, 1000);
  // A reader that follows no move takes every frame as changed.
  EXPECT_TRUE(log.ChangedSince(r0).whole);

  // Scrolls of 7 frames join, however many; a reader that looked after the
  // fifth gets the last five only.
  const auto r1 = log.Revision();
  for (int i = 0; i < 5; ++i) log.MarkScrolled(7, 994, 1000);
  const auto seen = log.Revision();
  for (int i = 0; i < 5; ++i) log.MarkScrolled(7, 994, 1000);
  c = log.ScrolledSince(seen);
  EXPECT_EQ(c.shift, 35);
  EXPECT_EQ(c.first, 966);
  EXPECT_EQ(c.last, 1000);
  c = log.ScrolledSince(r1);
  EXPECT_EQ(c.shift, 70);
  EXPECT_EQ(c.first, 931);
  EXPECT_EQ(c.last, 1000);
  // More than the frames: those written first moved out, from frame 1 on.
  for (int i = 0; i < 200; ++i) log.MarkScrolled(7, 994, 1000);
  c = log.ScrolledSince(seen);
  EXPECT_FALSE(c.whole);
  EXPECT_EQ(c.shift, 1435);
  EXPECT_EQ(c.first, 1);
  EXPECT_EQ(c.last, 1000);

  // A write moved out of the front whole is left out.
  const auto r2 = log.Revision();
  log.MarkChanged(1, 10);
  log.MarkScrolled(20, 981, 1000);
  log.MarkScrolled(30, 971, 1000);
  c = log.ScrolledSince(r2);
  EXPECT_EQ(c.shift, 50);
  EXPECT_EQ(c.first, 951);
  EXPECT_EQ(c.last, 1000);
  log.MarkAllChanged();
  EXPECT_TRUE(log.ScrolledSince(r2).whole);
}

TEST(SignalChangeLog, WritersOfTheRecordMarkIt) {
  const auto r = SignalData.Revision();
  SignalDataN = 10;
  ClearObjectData();  // clears the samples
  EXPECT_TRUE(SignalData.ChangedSince(r).whole);
  const auto r8 = SignalDataR8.Revision();
  ConvertSignalToDouble();
  EXPECT_TRUE(SignalDataR8.ChangedSince(r8).changed);
  SignalDataN = 0;
}

TEST(DialogSeam, ColourPrinterAndModalDialogsAreScripted) {
  dialogs::Script::Enable();
  QColor c(Qt::red);
  dialogs::Script::PushText(QStringLiteral("#00ff00"));
  EXPECT_TRUE(ChooseColor(c, QStringLiteral("Цвет маркера")));
  EXPECT_EQ(c, QColor(0, 255, 0));
  dialogs::Script::PushText(QString());  // Cancel keeps the colour
  EXPECT_FALSE(ChooseColor(c));
  EXPECT_EQ(c, QColor(0, 255, 0));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].defaultText, QStringLiteral("#ff0000"));

  // A modal dialog is driven by the test and never blocks.
  QDialog d;
  d.setObjectName(QStringLiteral("frmTest"));
  dialogs::Script::PushModal([](QDialog* dlg) { dlg->accept(); });
  EXPECT_EQ(ShowModal(&d), QDialog::Accepted);
  EXPECT_EQ(ShowModal(&d), QDialog::Rejected);  // nothing queued: rejected, counted
  EXPECT_EQ(dialogs::Script::Unanswered(), 1);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().text, QStringLiteral("frmTest"));
  dialogs::Script::Enable();
}
