// A write-protected file (mode 0444) is refused with its reason by every
// route that would save into it, before any question about replacing it:
// every command of the table run as a user runs it, and every panel of the
// main window's status bar, clicked and double-clicked, each with its file
// dialog handed the protected file and a question answered OK. The routes
// are the ones that show a save dialog, found by the walk; the superuser
// (CI runs as root) is refused as a user is, by the file's permission bits.
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include <QAction>

#include "core/KeyedStatusBar.h"
#include "datafiles/frmImport.h"
#include "program/record_files.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

namespace {

class ProtectedSave : public scriptedmain::ScriptedMainTest {
 protected:
  void UnloadOwnForms() override { frmImport::Unload(); }
};

// The bytes, mode and inode of a file, as text.
QString FileState(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QStringLiteral("%1 mode %2 inode %3")
      .arg(QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()))
      .arg(st.st_mode & 07777, 0, 8)
      .arg(static_cast<qulonglong>(st.st_ino));
}

// What a walk of every route found.
struct Walk {
  QStringList refused;    // routes that said the file is write-protected
  QStringList saving;     // routes that showed a save dialog
  QStringList unrefused;  // of those, the ones that did not refuse the file
  QStringList asked;      // routes that asked whether to replace a file
  QStringList written;    // routes after which a protected file had changed
};

// Every command of the table (as a click on its menu item or toolbar
// button: the action's own trigger) and every shown panel of the main
// window's status bars, clicked and double-clicked, each over the record
// `meet` puts in memory, with its file dialog handed `target` and a
// question answered OK; `protectedFiles` are looked at after each.
Walk WalkEveryRoute(QWidget* main, const std::function<void()>& meet, const QString& target,
                    const QStringList& protectedFiles) {
  const auto state = [&] {
    QString s;
    for (const QString& p : protectedFiles) s += FileState(p) + QStringLiteral(" / ");
    return s;
  };
  QString before = state();
  Walk w;
  const auto press = [&](const QString& name, const std::function<void()>& run) {
    meet();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    dialogs::Script::PushModal(recordkinds::Confirm);
    dialogs::Script::PushText(target);
    dialogs::Script::Push(vbOK);  // "Заменить?", were it asked
    run();
    scriptedmain::Flush();
    scriptedmain::DrainModals();
    scriptedmain::Flush();
    acqfixture::EndAnyRun();
    // The next route starts with no other window open.
    scriptedmain::CloseOtherWindows(main);
    scriptedmain::Flush();
    bool saveDialog = false, refused = false, question = false;
    for (const dialogs::Shown& s : dialogs::Script::ShownDialogs()) {
      saveDialog = saveDialog || s.kind == dialogs::Kind::SaveFile;
      if (s.kind != dialogs::Kind::MessageBox) continue;
      refused = refused || (s.text.contains(QStringLiteral("защищен от записи")) && s.icon() == vbCritical);
      question = question || s.text == MessageText(3);
    }
    if (refused) w.refused << name;
    if (saveDialog) {
      w.saving << name;
      if (!refused) w.unrefused << name;
    }
    if (question) w.asked << name;
    if (state() != before) {
      w.written << name;
      before = state();  // the routes after it are judged by what they change
    }
  };
  for (const CommandDef* d : recordkinds::CommandsToRun())
    press(recordkinds::CommandName(*d), [d] {
      QAction* a = Action(d->id, d->index);
      if (a != nullptr && a->isEnabled()) a->trigger();
    });
  for (KeyedStatusBar* bar : main->findChildren<KeyedStatusBar*>())
    for (int i = 0; i < bar->Count(); ++i) {
      const QString key = bar->Key(i);
      if (!bar->PanelVisible(key) || !bar->PanelEnabled(key)) continue;
      press(QStringLiteral("panel ") + key,
            [bar, key] { emit bar->PanelClick(key, Qt::LeftButton, Qt::NoModifier); });
      press(QStringLiteral("panel ") + key + QStringLiteral(" (double)"),
            [bar, key] { emit bar->PanelDblClick(key, Qt::LeftButton, Qt::NoModifier); });
    }
  return w;
}

// A record in memory: every route that saves it through the save dialog,
// handed a write-protected file (and Export that name with ".wav"
// appended, also write-protected), refuses it with its reason and asks
// nothing.
TEST_F(ProtectedSave, EveryRouteThatWouldSaveARecordIntoAWriteProtectedFileRefusesItFirst) {
  const QString record =
      Write(QStringLiteral("запись.klv"), recordfiles::Record(2000, 24, {1, 3}, 7.5, "Станция"));
  const QString target =
      Write(QStringLiteral("защищен.klv"), recordfiles::Record(1000, 24, {2}, 1.5, "Другая станция"));
  const QString exported = Write(QStringLiteral("защищен.klv.wav"), std::vector<std::uint8_t>(64, 3));
  for (const QString& p : {target, exported}) ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
  // Each route meets the record file, saved, in memory (a route before may
  // have put another record in its place).
  const auto meet = [&] {
    if (RecordFilePath == record && ModeRec == 1 && DataSave && Enabled(mnuFileSave)) return;
    dialogs::Script::Clear();
    DataSave = true;
    PathFileData = record;
    ASSERT_TRUE(Host().OpenFile(record));
    scriptedmain::Flush();
    ASSERT_TRUE(Enabled(mnuFileSave));
  };
  const Walk w = WalkEveryRoute(main, meet, target, {target, exported});
  std::printf("routes that save through the save dialog: %s\n",
              qPrintable(w.saving.join(QStringLiteral(", "))));
  // File > Save, its toolbar button, Export and the "FileData" panel at
  // least.
  EXPECT_GE(w.saving.size(), 4) << w.saving.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(w.unrefused.isEmpty()) << "not refused: "
                                     << w.unrefused.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(w.asked.isEmpty()) << "asked to replace: " << w.asked.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(w.written.isEmpty()) << "written: " << w.written.join(QStringLiteral(", ")).toStdString();
}

// A continuous recording in a write-protected file, edited: every route
// that would rewrite its header refuses the file with its reason, and the
// file stays byte for byte as it was.
TEST_F(ProtectedSave, EveryRouteThatWouldRewriteTheHeaderOfAWriteProtectedRecordingRefusesIt) {
  const QString recording = Write(QStringLiteral("непрерывная.klv"),
                                  recordfiles::Record(1000, 24, {1, 2}, 1.5, "Станция", /*modeRec=*/0));
  ASSERT_EQ(::chmod(QFile::encodeName(recording).constData(), 0444), 0);
  const QString other =
      Write(QStringLiteral("другая.klv"), recordfiles::Record(2000, 24, {2}, 1.5, "Другая"));
  // Each route meets the recording's block with an edit of its labels.
  const auto meet = [&] {
    if (RecordFilePath != recording || ModeRec != 0) {
      dialogs::Script::Clear();
      DataSave = true;
      PathFileData = recording;
      ASSERT_TRUE(Host().OpenFile(recording));
      scriptedmain::Flush();
    }
    Station = QStringLiteral("Правка");
    SetDataSave(false);
    ASSERT_TRUE(Enabled(mnuFileSave));
  };
  const Walk w = WalkEveryRoute(main, meet, other, {recording});
  std::printf("routes that refused the header rewrite: %s\n",
              qPrintable(w.refused.join(QStringLiteral(", "))));
  // File > Save, its toolbar button and the "FileData" panel at least.
  EXPECT_GE(w.refused.size(), 3) << w.refused.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(w.written.isEmpty()) << "written: " << w.written.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
