// Shared pieces of the tests of the windows that show fields of the record:
// their fixture, hand-built records of version 20, a short WAVE file, and
// the record's labels as text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "acquisition/acq_fixture.h"
#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupChannels.h"
#include "acquisition/frmSetupRec.h"
#include "datafiles/frmImport.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFileCommands.h"
#include "mainwindow/frmEditDateTime.h"
#include "model/modGlobal.h"
#include "reports/modReportProtokol.h"
#include "settings/frmConfig.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupProbe.h"
#include "settings/frmSetupSpectrumAnalyser.h"
#include "signalview/frmViewMarker.h"

namespace recordfiles {

constexpr int kFrames = 4096;

// A test of the windows that show fields of the record: files written to
// the test's folder are opened as the record in memory; every such window
// is unloaded at the end.
class RecordWindowTest : public acqfixture::AcquisitionTest {
 public:
  void TearDown() override {
    UnloadAll();
    AcquisitionTest::TearDown();
  }
  static void UnloadAll() {
    frmSetupParameters::Unload();
    frmSetupChannels::Unload();
    frmSetupObject::Unload();
    frmSetupProbe::Unload();
    frmSetupSpectrumAnalyser::Unload();
    frmSetupFilter::Unload();
    frmSetupRec::Unload();
    frmEditDateTime::Unload();
    frmViewFiles::Unload();
    frmImport::Unload();
    frmConfig::Unload();
    frmViewMarker::Unload();
    frmServiceStationaryMode::Unload();
    acqfixture::FlushDeletes();
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const QString p = Path(name);
    fx::WriteFile(p.toStdString(), bytes);
    return p;
  }
  static bool Open(const QString& path) {
    PathFileData = path;
    return OpenFile();
  }
};

// A record of version 20: `rate` Hz, `poles` poles, the channels `on`
// (each of type 5 with the coefficient `ku`, the others off with it too),
// the station `station`; channel scanning on unless `scanning` is false.
inline std::vector<std::uint8_t> Record(int rate, int poles, const std::vector<int>& on, double ku,
                                        const std::string& station, int modeRec = 1, int frames = kFrames,
                                        bool scanning = true) {
  fx::Values x = fx::Distinct(20);
  if (!scanning) x.num["ViewScan"] = {0};
  x.num["FreqDesc"] = {static_cast<double>(rate)};
  x.num["FreqDescR"] = {static_cast<double>(rate)};
  x.num["FreqADC"] = {static_cast<double>(rate * static_cast<int>(on.size()))};
  x.num["Polus"] = {static_cast<double>(poles)};
  x.num["ModeRec"] = {static_cast<double>(modeRec)};
  x.num["SignalDataN"] = {static_cast<double>(kFrames)};
  x.num["FirstChannelActive"] = {static_cast<double>(on.front())};
  x.num["BlockSizeFFTa"] = {rate >= 10000 ? 8192.0 : 1024.0};
  for (int c = 1; c <= 32; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    x.num["ChannelOn"][i] = std::find(on.begin(), on.end(), c) != on.end() ? 1 : 0;
    x.num["ChannelType"][i] = 5;
    x.num["ChannelKu"][i] = ku;
  }
  x.text["Station"] = {station};
  x.num["RecordDateTime"] = {40000.0 + rate};  // a day of its own
  std::vector<std::uint8_t> b = fx::Header(20, x);
  if (modeRec == 0)
    fx::AppendInterleaved(b, on, frames);
  else
    fx::AppendChannelMajor(b, on, frames);
  return b;
}

// A WAVE file of 3,000 frames of one 16-bit channel at 8,000 Hz.
inline std::vector<std::uint8_t> Wave() {
  std::vector<std::uint8_t> wav;
  auto text = [&](const char* s) { wav.insert(wav.end(), s, s + 4); };
  text("RIFF");
  fx::PutLE(wav, 36 + 2 * 3000, 4);
  text("WAVE");
  text("fmt ");
  for (const auto& [v, n] : std::vector<std::pair<std::uint32_t, int>>{
           {16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
    fx::PutLE(wav, v, n);
  text("data");
  fx::PutLE(wav, 2 * 3000, 4);
  for (int i = 0; i < 3000; ++i) fx::PutLE(wav, static_cast<std::uint16_t>(37 * i), 2);
  return wav;
}

// What the record's labels say, as text (so that a difference reads well).
inline std::string Labels() {
  std::ostringstream s;
  s << "rate " << FreqDesc << "/" << FreqDescR << ", poles " << Polus << ", station " << Station.toStdString()
    << ", remark " << Remark(0).toStdString() << ", FFT " << BlockSizeFFTa << "/" << BlockSizeFFTr
    << ", channels";
  for (int c = 1; c <= 32; ++c)
    if (ChannelOn(c) != 0) s << ' ' << c << "(type " << ChannelType(c) << ", Ku " << ChannelKu(c) << ")";
  return s.str();
}

// The message boxes shown so far whose text holds `text`.
inline int BoxesSaying(const QString& text) {
  int n = 0;
  for (const QString& b : acqfixture::Boxes()) n += b.contains(text) ? 1 : 0;
  return n;
}

// The message boxes shown from the `first`-th on whose text holds `text`.
inline int BoxesSayingSince(std::size_t first, const QString& text) {
  const auto& all = dialogs::Script::ShownDialogs();
  int n = 0;
  for (std::size_t i = first; i < all.size(); ++i) n += all[i].text.contains(text) ? 1 : 0;
  return n;
}

// The folder protocol over the data folder, its workbook not opened at the
// end.
inline void RunFolderProtocol() {
  dialogs::Script::Clear();
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbCancel);  // do not open the report
  mnuReportProtokol_Click();
}

}  // namespace recordfiles
