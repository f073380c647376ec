// Every edit of a continuous recording reaches a file:
// - a recording whose header is of an earlier version (11 to 19, shorter
//   than the current one) cannot take its edits in place: File > Save says
//   so and names the route, the recording written anew in the current
//   version into a file the engineer chooses (its own name too); a fresh
//   read of that file shows the edit, every sample byte as the recording
//   had it, every block of it;
// - a channel given new samples (an import) keeps its whole description in
//   its file, as the box says;
// - the header rewrite writes the duration of the file's frames, whatever
//   the record in memory says.
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "acquisition/frmSetupChannels.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "model/klvFormat.h"
#include "model/modNumberText.h"
#include "program/file_on_disk.h"
#include "program/import_step.h"
#include "settings/frmSetupObject.h"
#include "signalview/frmViewMarker.h"
#include "support/RecordKinds.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

using fileondisk::Content;
using fileondisk::HeaderOnDisk;

namespace {

namespace klv = kelvora::klv;

const std::vector<int> kOn = {1, 2, 5};  // the channels fx::Distinct records

class RecordingEditsSaved : public scriptedmain::ScriptedMainTest {
 protected:
  void SetUp() override {
    ScriptedMainTest::SetUp();
    DataSave = true;
    SaveProbe = SaveFilter = false;
  }
  void UnloadOwnForms() override {
    frmImport::Unload();
    frmViewMarker::Unload();
    frmSetupChannels::Unload();
    frmSetupObject::Unload();
  }
  // A continuous recording of header version v: channels 1, 2 and 5 at
  // 30,000 Hz of the module, `frames` frames.
  static std::vector<std::uint8_t> Recording(int v, int frames) {
    fx::Values x = fx::Distinct(v);
    if (x.num.count("ModeRec")) x.num["ModeRec"] = {0};
    if (x.num.count("SolidRecord")) x.num["SolidRecord"] = {1};
    x.num["SignalDuration"] = {static_cast<double>(frames) / 10000};
    std::vector<std::uint8_t> b = fx::Header(v, x);
    fx::AppendInterleaved(b, kOn, frames);
    return b;
  }
  static QByteArray Bytes(const std::vector<std::uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
  }
  // File > Save as the engineer answers it: the box that names the route
  // OK'd, `target` chosen, and a file of that name replaced.
  static void SaveAnew(const QString& target) {
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    dialogs::Script::Push(vbOK);
    dialogs::Script::PushText(target);
    if (QFileInfo::exists(target)) dialogs::Script::Push(vbOK);
    ASSERT_TRUE(Trigger(mnuFileSave));
    scriptedmain::Flush();
  }
};

struct Edit {
  const char* name;
  std::function<void()> make;
  // The edited value as text, read from the data model.
  std::function<QString()> value;
};

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"a marker",
       [] {
         frmViewMarker::Load()->cmdAdd_Click();
         scriptedmain::Flush();
         frmViewMarker::Unload();
       },
       [] {
         return QString::number(MarkerN) + QLatin1Char(' ') +
                (MarkerN > 0 ? DoubleToExactText(MarkerDate(MarkerN)) : QString());
       }},
      {"a coefficient in F2",
       [] {
         frmSetupChannels* w = frmSetupChannels::Show();
         w->txtKu(2)->setText(QStringLiteral("3.25"));
         w->cmdOK_Click();
         scriptedmain::Flush();
       },
       [] { return SingleToText(ChannelKu(2)); }},
      {"the station",
       [] {
         frmSetupObject* w = frmSetupObject::Show();
         w->cmbStation->setEditText(QStringLiteral("Станция Ж"));
         w->cmdOK_Click();
         scriptedmain::Flush();
       },
       [] { return Station; }},
      {"a remark",
       [] {
         Remark(3) = QStringLiteral("Биение");
         MarkRecordUnsaved();
       },
       [] { return Remark(3); }},
      {"a place in F2",
       [] {
         frmSetupChannels* w = frmSetupChannels::Show();
         w->cmbPlace(5)->setEditText(QStringLiteral("Подпятник"));
         w->cmdOK_Click();
         scriptedmain::Flush();
       },
       [] { return ChannelPlace(5); }},
      {"a probe frequency",
       [] {
         ChannelProbeFreq(2, 1) = 12.5f;
         MarkRecordUnsaved();
       },
       [] { return SingleToText(ChannelProbeFreq(2, 1)); }},
      {"a filter",
       [] {
         ChannelFilter(2, 2) = 40.0f;
         MarkRecordUnsaved();
       },
       [] { return SingleToText(ChannelFilter(2, 2)); }},
  };
  return edits;
}

TEST_F(RecordingEditsSaved, EveryEditOfAnOlderRecordingIsSavedByTheRouteItsBoxNames) {
  constexpr int kFrames = 3000;
  const QString other = Write(QStringLiteral("другая.klv"), Recording(20, 500));
  const std::vector<Edit>& edits = Edits();
  // Each version with every edit at once, and each edit alone on a version
  // of its own.
  struct Case {
    int version;
    std::vector<std::size_t> edits;
  };
  std::vector<Case> cases;
  std::vector<std::size_t> all;
  for (std::size_t k = 0; k < edits.size(); ++k) all.push_back(k);
  for (int v = 11; v <= 19; ++v) cases.push_back({v, all});
  for (std::size_t k = 0; k < edits.size(); ++k) cases.push_back({11 + static_cast<int>(k), {k}});
  for (const Case& c : cases) {
    const int v = c.version;
    SCOPED_TRACE("version " + std::to_string(v) + ", " +
                 (c.edits.size() == 1 ? std::string(edits[c.edits[0]].name) : std::string("every edit")));
    const std::vector<std::uint8_t> bytes = Recording(v, kFrames);
    const int headerLength = klv::LayoutOf(v)->length;
    const QString path = Write(QStringLiteral("запись.klv"), bytes);
    ASSERT_TRUE(Host().OpenFile(path));
    ASSERT_EQ(ModeRec, 0);
    ASSERT_TRUE(RecordIsContinuousFileBlock());
    QStringList edited;
    for (const std::size_t k : c.edits) {
      edits[k].make();
      ASSERT_FALSE(DataSave) << edits[k].name << " counts as saved";
      edited << edits[k].value();
    }

    // The recording's own name for the last version, another one else.
    const bool ownName = v == 19;
    const QString target = ownName ? path : Path(QStringLiteral("новая %1.klv").arg(v));
    SaveAnew(target);
    const QStringList shown = recordkinds::Shown();
    ASSERT_GE(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("в текущей версии")) && shown[0].contains(path))
        << shown[0].toStdString();
    EXPECT_EQ(shown.size(), ownName ? 2 : 1) << shown.join(QStringLiteral(" // ")).toStdString();
    EXPECT_TRUE(DataSave) << "the saved edit is still counted unsaved";
    EXPECT_FALSE(UnsavedRecordToAskAbout());
    EXPECT_EQ(RecordFilePath, target);
    EXPECT_EQ(PathFileData, target);

    // The file: the current version, then every sample byte as it was.
    const QByteArray written = Content(target);
    ASSERT_EQ(written.size(), klv::kHeaderLength + static_cast<int>(bytes.size()) - headerLength);
    EXPECT_EQ(HeaderOnDisk(target).VersionMinor, klv::kCurrentVersion);
    EXPECT_TRUE(written.mid(klv::kHeaderLength) == Bytes(bytes).mid(headerLength));
    if (!ownName) {
      EXPECT_EQ(Content(path), Bytes(bytes)) << "the recording's file changed";
    }

    // A fresh read: another file, then the saved one.
    ASSERT_TRUE(Host().OpenFile(other));
    ASSERT_TRUE(Host().OpenFile(target));
    QStringList read;
    for (const std::size_t k : c.edits) read << edits[k].value();
    EXPECT_EQ(read, edited);
    EXPECT_EQ(FreqDesc, 10000);
    EXPECT_EQ(RecordedFrameCount(), kFrames);
    int wrong = 0;
    for (int f = 1; f <= kFrames; ++f)
      for (const int ch : kOn) wrong += SignalData(ch, f) != fx::Code(ch, f) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    QFile::remove(target);
  }
}

// The whole recording is written, not the block in memory.
TEST_F(RecordingEditsSaved, AnOlderRecordingIsWrittenAnewWithEveryBlock) {
  constexpr int kFrames = 1048576 + 1000;
  const std::vector<std::uint8_t> bytes = Recording(14, kFrames);
  const QString path = Write(QStringLiteral("длинная.klv"), bytes);
  ASSERT_TRUE(Host().OpenFile(path));
  ASSERT_EQ(SolidBlockCount, 2);
  Station = QStringLiteral("Станция Ж");
  MarkRecordUnsaved();
  const QString target = Path(QStringLiteral("длинная новая.klv"));
  SaveAnew(target);
  EXPECT_TRUE(DataSave);
  EXPECT_TRUE(Content(target).mid(klv::kHeaderLength) == Bytes(bytes).mid(klv::LayoutOf(14)->length));
  // The second block reads from the new file.
  ASSERT_TRUE(Trigger(mnuViewBlockNext));
  scriptedmain::Flush();
  EXPECT_EQ(SolidBlockCurrent, 2);
  EXPECT_EQ(RecordedFrameCount(), 1000);
  EXPECT_EQ(RecordFilePath, target);
  for (const int c : kOn) EXPECT_EQ(SignalData(c, 1), fx::Code(c, 1048577)) << c;
  EXPECT_EQ(Station, QStringLiteral("Станция Ж"));
}

// A channel's entries of a header, whole.
struct ChannelEntry {
  std::int32_t type, color, volume, y, ym;
  std::string place, direct, formula, sensor;
  float ku, zero, ks;
  std::array<float, klv::kProbeMax> probes;
  std::array<float, klv::kFilterMax> filters;
  bool operator==(const ChannelEntry&) const = default;
};
ChannelEntry EntryOf(const klv::KlvHeader& h, int c) {
  const auto i = static_cast<std::size_t>(c - 1);
  return {h.ChannelType[i],
          h.ChannelColor[i],
          h.ChannelVolume[i],
          h.ChannelY[i],
          h.ChannelYm[i],
          klv::Text(h.ChannelPlace[i]),
          klv::Text(h.ChannelDirect[i]),
          klv::Text(h.ChannelF[i]),
          klv::Text(h.ChannelSensorName[i]),
          h.ChannelKu[i],
          h.ChannelZero[i],
          h.ChannelKS[i],
          h.ChannelProbeFreq[i],
          h.ChannelFilter[i]};
}

// An import into recorded channel 2, a marker, File > Save: the box says the
// channel is described in its file as before, and so it is, whole (for an
// older recording, as its own version describes it).
TEST_F(RecordingEditsSaved, AChannelGivenNewSamplesKeepsItsWholeDescriptionInItsFile) {
  for (const int v : {20, 19}) {
    SCOPED_TRACE("version " + std::to_string(v));
    const std::vector<std::uint8_t> bytes = Recording(v, 3000);
    const QString path = Write(QStringLiteral("запись.klv"), bytes);
    klv::KlvHeader was;
    ASSERT_TRUE(klv::ParseHeader(bytes.data(), bytes.size(), *klv::LayoutOf(v), was));
    ChannelEntry expected = EntryOf(was, 2);
    for (int k = klv::LayoutOf(v)->probeCount; k < klv::kProbeMax; ++k)
      expected.probes[static_cast<std::size_t>(k)] = -1.0f;
    ASSERT_TRUE(Host().OpenFile(path));

    // A record in memory of the block's length, every channel described
    // otherwise.
    fx::Values s = fx::Distinct(20);
    s.num["ModeRec"] = {1};
    s.num["SignalDataN"] = {static_cast<double>(SignalDataN)};
    for (auto& [name, values] : s.num)
      if (name == "ChannelKu" || name == "ChannelZero" || name == "ChannelKS" || name == "ChannelProbeFreq" ||
          name == "ChannelFilter")
        for (double& d : values) d += 7.5;
    s.num["ChannelColor"].assign(32, 0x00A0FC);
    s.num["ChannelY"].assign(32, 321);
    s.num["ChannelYm"].assign(32, 654);
    s.text["ChannelPlace"].assign(32, "Источник");
    s.text["ChannelSensorName"].assign(32, "Чужой");
    std::vector<std::uint8_t> sourceBytes = fx::Header(20, s);
    fx::AppendChannelMajor(sourceBytes, kOn, SignalDataN);
    const QString source = Write(QStringLiteral("источник.klv"), sourceBytes);

    dialogs::Script::Clear();
    importstep::ImportIntoChannelThatIsOn(source, 1);
    ASSERT_EQ(ChannelPlace(2), QStringLiteral("Источник"));
    frmViewMarker::Load()->cmdAdd_Click();
    scriptedmain::Flush();
    frmViewMarker::Unload();
    const QString target = v == 20 ? path : Path(QStringLiteral("новая.klv"));
    if (v == 20) {
      dialogs::Script::Clear();
      dialogs::Script::ClearShown();
      ASSERT_TRUE(Trigger(mnuFileSave));
      scriptedmain::Flush();
    } else {
      SaveAnew(target);
    }
    const QStringList shown = recordkinds::Shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.back().contains(QStringLiteral("Каналы с новыми отсчетами в памяти (2) описаны в файле, "
                                                     "как прежде")))
        << shown.back().toStdString();
    const klv::KlvHeader now = HeaderOnDisk(target);
    EXPECT_TRUE(EntryOf(now, 2) == expected) << "channel 2 is not described as before";
    EXPECT_EQ(now.MarkerN, MarkerN);
    EXPECT_FALSE(DataSave);
    QFile::remove(source);
  }
}

// The header rewrite writes the duration of the file's own frames, not the
// one the record in memory holds.
TEST_F(RecordingEditsSaved, TheHeaderRewriteWritesTheDurationOfTheFilesFrames) {
  // A whole block of 4,096 frames at 10,000 Hz.
  const QString path = Write(QStringLiteral("запись.klv"), Recording(20, 4096));
  ASSERT_TRUE(Host().OpenFile(path));
  ASSERT_EQ(FreqDesc, 10000);
  ASSERT_EQ(RecordedFrameCount(), 4096);
  // A duration in memory that still reads as the whole block.
  TimeRecord = 4096.3 / 10000;
  Station = QStringLiteral("Станция Ж");
  MarkRecordUnsaved();
  dialogs::Script::Clear();
  ASSERT_TRUE(Trigger(mnuFileSave));
  scriptedmain::Flush();
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(HeaderOnDisk(path).SignalDuration, static_cast<float>(4096.0 / 10000));
  EXPECT_EQ(klv::Text(HeaderOnDisk(path).Station), "Станция Ж");
}

}  // namespace
