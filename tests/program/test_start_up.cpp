// The program's start over its last file: the record is read while the main
// window is built, the views are laid out once, and what the signal view's
// parameter bar shows is computed once, by the start's one refresh step,
// and stands right when the start ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "acquisition/frmSetupRec.h"
#include "core/KeyedStatusBar.h"
#include "compute/ParameterSnapshot.h"
#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "library/e140_sim_fixture.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"

namespace {

const QString kConfig = QStringLiteral("Config");

// Runout about a mean, a phase mark and a velocity channel.
reporttest::Rec StartRecord() {
  reporttest::Rec r;
  auto channel = [&](int n, int type, std::function<int(int)> code) {
    reporttest::Chan c;
    c.type = type;
    c.code = std::move(code);
    r.channels[n] = c;
  };
  channel(1, 0, reporttest::Square(101, 601));
  channel(3, 3, reporttest::Mark);
  channel(5, 14, reporttest::Square(0, 400));
  r.viewStyle = 0;  // the signal view alone
  return r;
}

QStringList BarTexts() {
  QStringList texts;
  const KeyedStatusBar* bar = frmViewSignal::Instance()->StatusBarParameter;
  for (int i = 0; i < bar->Count(); ++i) texts << bar->Text(bar->Key(i));
  return texts;
}

// The start over the last file, the record written for it.
void PrepareLastFile(const QTemporaryDir& files) {
  const QString path = QDir(files.path()).filePath(QStringLiteral("last.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(StartRecord()));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"), QStringLiteral("True"));
  SaveSetting(kConfig, QStringLiteral("PathFileData"), path);
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("1"));
}

// Turns the event loop until the start's refresh step has run.
void TurnUntilStarted() {
  while (StartStepWaiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class StartUp : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallAllSubsystems();
    // The start below makes its own main window.
    delete main;
    main = nullptr;
    QCoreApplication::processEvents();
  }
  QTemporaryDir files_;
};

}  // namespace

TEST_F(StartUp, TheLastFileOpensWithOneComputationOfWhatTheBarShows) {
  PrepareLastFile(files_);
  const QString path = QDir(files_.path()).filePath(QStringLiteral("last.klv"));
  // The signal view's picture and its passes when the spectrum is computed.
  int spectra = 0;
  int passesBeforeSpectrum = -1;
  QImage pictureBeforeSpectrum;
  SetExportCallObserver([&](const char* name) {
    if (std::string_view(name) != "AccountSpectrFull") return;
    if (spectra++ == 0 && ViewSignalLoaded) {
      passesBeforeSpectrum = frmViewSignal::Instance()->PassCount();
      pictureBeforeSpectrum = frmViewSignal::Instance()->pctSignal->Buffer().copy();
    }
  });
  main = LoadMainForm();
  ASSERT_EQ(RecordFilePath, path);
  ASSERT_TRUE(ViewSignalLoaded);
  ASSERT_TRUE(Checked(mnuSignalStatusBarParameter));
  TurnUntilStarted();
  SetExportCallObserver({});
  EXPECT_EQ(spectra, 1);
  // The record was drawn before the computations, and drawn as they leave it.
  EXPECT_GE(passesBeforeSpectrum, 1);
  EXPECT_TRUE(pictureBeforeSpectrum == frmViewSignal::Instance()->pctSignal->Buffer());

  // As the start left it, before any other event: the bar shows what the
  // window on screen gives when computed anew.
  const QStringList started = BarTexts();
  EXPECT_FALSE(started.join(QString()).trimmed().isEmpty());
  AccountParameterSnapshot();
  CallViewHook(ViewHook::SignalOutStatusBarParameter);
  EXPECT_EQ(BarTexts(), started);
  // The settings hold the line step of the spectrum the bar was computed
  // with, as when the open computed it before storing them.
  EXPECT_EQ(GetSettingDouble(kConfig, QStringLiteral("StepDesc"), -1.0), StepDesc);
  EXPECT_NE(StepDesc, 1000.0 / reporttest::Rec{}.frames);  // not the whole record's step
}

// A file named on the command line is in the status bar once the start
// is over, shortened to the panel as it is laid out (as a later look at it
// shows it), not "-".
TEST_F(StartUp, TheFileNamedOnTheCommandLineIsInTheStatusBarAtOnce) {
  const QString path = QDir(files_.path())
                           .filePath(QStringLiteral("a folder whose name makes the path longer than the "
                                                    "panel holds/named.klv"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(StartRecord()));
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("1"));
  main = LoadMainForm(QLatin1Char('"') + path + QLatin1Char('"'));
  ASSERT_EQ(RecordFilePath, path);
  TurnUntilStarted();
  const KeyedStatusBar* bar = main->StatusBar;
  const QString shown = bar->Text(QStringLiteral("FileData"));
  EXPECT_TRUE(bar->PanelVisible(QStringLiteral("FileData")));
  EXPECT_NE(shown, QStringLiteral("-"));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("named.klv"))) << shown.toStdString();
  OutPathFileDataToStatusBar();
  EXPECT_EQ(bar->Text(QStringLiteral("FileData")), shown);
}

TEST_F(StartUp, InputBeforeTheStartsStepFindsItRun) {
  // The start's step waits for the first pictures; a key or a click that
  // comes first finds it run, and it runs once.
  struct Probe : QObject {
    int* spectra = nullptr;
    int spectraAtInput = -1;
    bool event(QEvent* e) override {
      if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) spectraAtInput = *spectra;
      return QObject::event(e);
    }
  };
  const struct Case {
    const char* what;
    QEvent::Type type;
  } cases[] = {{"key", QEvent::KeyPress}, {"click", QEvent::MouseButtonPress}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareLastFile(files_);
    int spectra = 0;
    SetExportCallObserver([&](const char* name) {
      if (std::string_view(name) == "AccountSpectrFull") ++spectra;
    });
    main = LoadMainForm();
    ASSERT_TRUE(StartStepWaiting());
    Probe probe;
    probe.spectra = &spectra;
    if (c.type == QEvent::KeyPress) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QCoreApplication::sendEvent(&probe, &key);
    } else {
      QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&probe, &click);
    }
    EXPECT_EQ(probe.spectraAtInput, 1);
    EXPECT_FALSE(StartStepWaiting());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    SetExportCallObserver({});
    EXPECT_EQ(spectra, 1);
    EXPECT_FALSE(BarTexts().join(QString()).trimmed().isEmpty());
    delete main;
    main = nullptr;
    QCoreApplication::processEvents();
  }
}

TEST_F(StartUp, TheSettingsTheOpenStoresAreStoredWhetherTheStepRunsOrTheWindowGoesFirst) {
  const struct Case {
    const char* what;
    bool windowGoesFirst;
  } cases[] = {{"the step's turn", false}, {"the window goes first", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareLastFile(files_);
    DeleteSetting(kConfig, QStringLiteral("FreqDesc"));
    main = LoadMainForm();
    ASSERT_EQ(SignalDataN, reporttest::Rec{}.frames);  // the record's length, not the store's default
    ASSERT_EQ(FreqDesc, reporttest::Rec{}.rate);       // the record's rate, which the store keeps
    if (c.windowGoesFirst) {
      delete main;
      main = nullptr;
    } else {
      TurnUntilStarted();
    }
    EXPECT_EQ(GetSettingLong(kConfig, QStringLiteral("FreqDesc"), -1), reporttest::Rec{}.rate);
    delete main;
    main = nullptr;
    QCoreApplication::processEvents();
  }
}

TEST_F(StartUp, TheCleanExitFlagIsOnTheDiskBeforeTheSettingsAreLoaded) {
  // The flag of this run is written while the main window is built; the
  // countdown after a run that ended badly, then the settings' load, find
  // it on the disk, and this run's start still sees how the last one ended.
  const struct Case {
    const char* stored;
    bool countdown;
  } cases[] = {{"1", false}, {"0", true}, {"yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    PrepareLastFile(files_);
    SaveSetting(kConfig, QStringLiteral("GoodRun"), QString::fromLatin1(c.stored));
    FlushSettings();
    auto onDisk = [] {
      QFile f(SettingsFilePath());
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QString atCountdown;
    int countdowns = 0;
    if (c.countdown)
      dialogs::Script::PushModal([&](QDialog* d) {
        ++countdowns;
        atCountdown = onDisk();
        if (auto* ok = d->findChild<QPushButton*>(QStringLiteral("cmdOK"))) ok->click();
      });
    // The worker writes nothing out until the interface thread waits for
    // it: what the countdown and the load find was waited for.
    std::mutex mutex;
    std::condition_variable waited;
    bool released = false;
    const std::thread::id ui = std::this_thread::get_id();
    SetSettingsFileObserver([&](const char* operation) {
      std::unique_lock<std::mutex> lock(mutex);
      if (std::this_thread::get_id() == ui) {
        if (std::string_view(operation) == "wait") released = true;
        waited.notify_all();
      } else if (std::string_view(operation) == "write") {
        waited.wait(lock, [&] { return released; });
      }
    });
    // Right after the settings' load (the recent files are read next).
    QString atLoad;
    const std::function<void()> readRecent = ServicesFromAbove().ReadRecentFile;
    ServicesFromAbove().ReadRecentFile = [&] {
      atLoad = onDisk();
      if (readRecent) readRecent();
    };
    main = LoadMainForm();
    ServicesFromAbove().ReadRecentFile = readRecent;
    {
      const std::lock_guard<std::mutex> guard(mutex);
      released = true;
      waited.notify_all();
    }
    SetSettingsFileObserver({});
    FlushSettings();  // the worker's turn that may still be in the observer ends
    EXPECT_EQ(countdowns, c.countdown ? 1 : 0);
    if (c.countdown) {
      EXPECT_TRUE(atCountdown.contains(QStringLiteral("GoodRun=0"))) << atCountdown.toStdString();
    }
    EXPECT_TRUE(atLoad.contains(QStringLiteral("GoodRun=0"))) << atLoad.toStdString();
    TurnUntilStarted();
    delete main;
    main = nullptr;
    QCoreApplication::processEvents();
    dialogs::Script::ClearShown();
  }
}

TEST_F(StartUp, TheTipOfTheDayComesAfterTheFirstPicturesUnlessACountdownWaits) {
  // The taskbar and tray icons and the tip of the day follow the start's
  // step; before the countdown to an automatic start they come at once.
  const struct Case {
    const char* what;
    bool automaticStart;
  } cases[] = {{"no automatic start", false}, {"an automatic start", true}};
  const std::function<void()> showAdvice = ServicesFromAbove().ShowAdvice;
  const std::function<void()> showCountdown = ServicesFromAbove().ShowWaitAutoRecord;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareLastFile(files_);
    SaveSetting(QStringLiteral("Parameters"), QStringLiteral("RecordAuto"),
                QString::fromLatin1(c.automaticStart ? "True" : "False"));
    int tips = 0, tipsAtCountdown = -1, passesAtTip = -1;
    bool trayAtTip = false, stepAtTip = true;
    ServicesFromAbove().ShowAdvice = [&] {
      ++tips;
      passesAtTip = ViewSignalLoaded ? frmViewSignal::Instance()->PassCount() : -1;
      trayAtTip = TrayIconImageShown() == 1;
      stepAtTip = StartStepWaiting();
    };
    ServicesFromAbove().ShowWaitAutoRecord = [&] {
      tipsAtCountdown = tips;
      AutoRecordGo = false;
    };
    main = LoadMainForm();
    EXPECT_EQ(tips, c.automaticStart ? 1 : 0);
    TurnUntilStarted();
    EXPECT_EQ(tips, 1);
    EXPECT_TRUE(trayAtTip);
    if (c.automaticStart) {
      EXPECT_EQ(tipsAtCountdown, 1);
    } else {
      EXPECT_GE(passesAtTip, 1);  // the record was drawn first
      EXPECT_FALSE(stepAtTip);    // with the step, not before it
    }
    ServicesFromAbove().ShowAdvice = showAdvice;
    ServicesFromAbove().ShowWaitAutoRecord = showCountdown;
    main->TimerRunAutoRecord->stop();
    delete main;
    main = nullptr;
    TrayIconDelete();
    QCoreApplication::processEvents();
  }
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("RecordAuto"), QStringLiteral("False"));
}

TEST_F(StartUp, TheChannelMaximaTheFirstLayoutFitsItsScalesToAreTheRecords) {
  // Computed beside the start's read; the signal view's first layout takes
  // them. They are what a computation over the record opened gives.
  PrepareLastFile(files_);
  main = LoadMainForm();
  ASSERT_TRUE(ViewSignalLoaded);
  const auto values = [] {
    std::vector<double> v(ChannelMax.begin(), ChannelMax.end());
    v.insert(v.end(), ChannelMean.begin(), ChannelMean.end());
    v.insert(v.end(), ChannelLast.begin(), ChannelLast.end());
    return v;
  };
  const std::vector<double> taken = values();
  EXPECT_GT(ChannelMax(1), 0);  // runout about its mean
  AccountChannelMaxima();       // computed here, over the record in memory
  EXPECT_TRUE(taken == values());
  TurnUntilStarted();
}

TEST_F(StartUp, TheMainWindowIsFirstPaintedWithTheStartFilesViews) {
  // The turn the start takes before the open paints nothing of the main
  // window: its first picture comes with the views the open lays out, still
  // before the start's step.
  struct PaintWatch : QObject {
    int beforeViews = 0;
    int withViewsBeforeTheStep = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && watched->isWidgetType() &&
          qobject_cast<frmMain*>(static_cast<QWidget*>(watched)->window()) != nullptr) {
        if (!ViewSignalLoaded)
          ++beforeViews;
        else if (StartStepWaiting())
          ++withViewsBeforeTheStep;
      }
      return false;
    }
  } watch;
  PrepareLastFile(files_);
  qApp->installEventFilter(&watch);
  main = LoadMainForm();
  ASSERT_TRUE(ViewSignalLoaded);
  TurnUntilStarted();
  qApp->removeEventFilter(&watch);
  EXPECT_EQ(watch.beforeViews, 0);
  EXPECT_GT(watch.withViewsBeforeTheStep, 0);
}

TEST_F(StartUp, TheWorkbookAudioAndNetworkLibrariesAreNotLoadedByTheStart) {
  // The archive and workbook writers' libraries (and the cryptography
  // library they bring) are loaded by the first report, the audio ones by
  // the first sound, not by every start; the network library not at all.
  PrepareLastFile(files_);
  main = LoadMainForm();
  TurnUntilStarted();
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  for (const char* library : {"/libzip.so", "/libxlsxwriter.so", "/libQt6Multimedia.so",
                              "/libKelvoraSound.so", "/libQt6Network.so"})
    EXPECT_FALSE(mapped.contains(library)) << library;
}

// A start's first "Настройка измерений" on a revision B module offers the module's whole range:
// the rate slider's end (End) is 200000 Hz in either slider mode, as in every later opening.
TEST_F(StartUp, TheFirstRecordingSetupOffersTheModulesWholeRange) {
  SimModule module("Revision=B\n");
  main = LoadMainForm();
  TurnUntilStarted();
  for (int opening = 1; opening <= 2; ++opening) {
    Trigger(mnuSetupRecord);
    QCoreApplication::processEvents();
    frmSetupRec* d = frmSetupRec::Instance();
    ASSERT_NE(d, nullptr);
    for (int tab : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "opening " << opening << ", tab " << tab);
      d->SSTab->setCurrentIndex(tab);
      QSlider* slider = tab == 0 ? d->sldFreqSolid : d->sldFreqCycle;
      slider->setFocus();
      QTest::keyClick(slider, Qt::Key_End);
      EXPECT_EQ((tab == 0 ? d->lblFreqADC2 : d->lblFreqADC3)->text(), QStringLiteral("200 000 Гц"));
    }
    d->cmdCancel->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
