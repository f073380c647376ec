// The program's start over its last file: the record is read while the main
// window is built, the views are laid out once, and what the signal view's
// parameter bar shows is computed once, by the start's one refresh step,
// and stands right when the start ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string_view>

#include "../reports/report_fixture.h"
#include "InstallAllSubsystems.h"
#include "core/KeyedStatusBar.h"
#include "core/ParameterSnapshot.h"
#include "core/modLibrary.h"
#include "core/modViewHooks.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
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
  const QString path = QDir(files_.path()).filePath(QStringLiteral("last.klv"));
  fx::WriteFile(path.toStdString(), reporttest::KlvBytes(StartRecord()));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("FileLastLoad"), QStringLiteral("True"));
  SaveSetting(kConfig, QStringLiteral("PathFileData"), path);
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("1"));
  int spectra = 0;
  SetExportCallObserver([&](const char* name) {
    if (std::string_view(name) == "AccountSpectrFull") ++spectra;
  });
  main = LoadMainForm();
  SetExportCallObserver({});
  ASSERT_EQ(RecordFilePath, path);
  ASSERT_TRUE(ViewSignalLoaded);
  ASSERT_TRUE(Checked(mnuSignalStatusBarParameter));
  EXPECT_EQ(spectra, 1);

  // As the start left it, before any event: the bar shows what the window on
  // screen gives when computed anew.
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
