// The fixture of a test that runs the program as a user does: the main
// window started and shown with the dialog script answering, file dialogs
// in a temporary data folder, the desktop taking every file; at the end any
// run ended, the script's modal dialogs driven off, every window closed and
// the view forms unloaded. User-interface thread. Header only: it reaches the
// whole program, which only the program's tests link.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

#include "acquisition/acq_fixture.h"
#include "core/modDialogs.h"
#include "datafiles/klv_fixture.h"
#include "mainwindow/main_fixture.h"
#include "reports/modOpenWithDesktop.h"
#include "support/ScriptedMain.h"

namespace scriptedmain {

class ScriptedMainTest : public mainfixture::MainWindowTest {
 protected:
  // `firstSize`: the main window shown at its first size.
  explicit ScriptedMainTest(bool firstSize = false) : firstSize_(firstSize) {}

  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    MainWindowTest::SetUp();
    Start(main, firstSize_);
    SetOpenWithDesktopHandler([](const QString&) { return true; });
    ScriptedSettings(data_.path());
    CloseOtherWindows(main);
    Flush();
  }
  void TearDown() override {
    acqfixture::EndAnyRun();
    DrainModals();
    UnloadOwnForms();
    CloseAndUnload(main);
    SetOpenWithDesktopHandler({});
    MainWindowTest::TearDown();
    dialogs::Script::Clear();
  }
  // The forms of a test's own subject unloaded at its end, before the other
  // windows close.
  virtual void UnloadOwnForms() {}

  // A file of the data folder: its path, and it written with `bytes`.
  QString Path(const QString& name) const { return QDir(data_.path()).filePath(name); }
  QString Write(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    fx::WriteFile(Path(name).toStdString(), bytes);
    return Path(name);
  }

  QTemporaryDir data_;

 private:
  bool firstSize_;
};

}  // namespace scriptedmain
