// Shared set-up of the file-command tests: a host that records the main
// window's refreshers, the message table, a clean record and store, and
// helpers to write data files.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "datafiles/modFile.h"
#include "klv_fixture.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "record_snapshot.h"

namespace filestest {

// Each refresher appends its own name, so calls keeps both the order and the number of refreshes;
// ActiveViewTag answers with whatever the test put in tag.
class RecordingHost : public MainHost {
 public:
  std::vector<std::string> calls;
  QString tag;
  QString ActiveViewTag() override { return tag; }
  void RefreshToolbarChannels() override { calls.push_back("RefreshToolbarChannels"); }
  void RefreshStatusBar() override { calls.push_back("RefreshStatusBar"); }
  void RefreshToolbarMainMenu() override { calls.push_back("RefreshToolbarMainMenu"); }
  void SetViewStyle() override { calls.push_back("SetViewStyle"); }
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCommands();
    InitTables();
    DeleteSetting();
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ReportActive = true;  // no notice window while files are read
    ReminderConvertFile = false;
    ReminderFileSave = true;
    SaveProbe = SaveFilter = false;
    DataSave = true;
    SetChecked(mnuFileRecord, false);
    SetChecked(mnuViewImposition, false);
    FillRecognisableRecord();
    // The paths are cleared after the record is filled, so a test starts with both empty whatever
    // the fill does.
    PathFileData.clear();
    RecordFilePath.clear();
    InitDirOpen = dir.path();
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Write(const QString& name, const std::vector<std::uint8_t>& bytes) const {
    fx::WriteFile(Path(name).toStdString(), bytes);
    return Path(name);
  }
  // A record file of the current version: channels 1, 2 and 5, 64 frames.
  QString WriteKlv(const QString& name, const std::function<void(fx::Values&)>& edit = {}) const {
    // edit runs before the header and samples are built, so a new SignalDataN changes both the
    // header field and the number of frames written. The channel list is fixed: an edit of
    // ChannelOn alters the header only. Unedited, 3 channels of 64 two-byte frames add 384 bytes
    // after the header.
    fx::Values x = fx::Distinct(20);
    x.num["Imposition"] = {0};
    if (edit) edit(x);
    auto b = fx::Header(20, x);
    fx::AppendChannelMajor(b, {1, 2, 5}, static_cast<int>(x.N("SignalDataN")));
    return Write(name, b);
  }
  QString LastText() const {
    const auto& s = dialogs::Script::ShownDialogs();
    return s.empty() ? QString() : s.back().text;
  }
  static QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same result as an empty file.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QTemporaryDir dir;
  // Members are destroyed in reverse order, so scoped, which is given the address of host, goes
  // before host does.
  RecordingHost host;
  ScopedMainHost scoped{&host};
};

}  // namespace filestest
