// The window-fit tests' routes into windows: the commands that open a
// window with what each needs first (a view, a channel, a mode), the
// commands the walk over the rest of the command table leaves out, the view
// each pop-up menu belongs to, and the records the windows are opened over.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "../reports/report_fixture.h"
#include "core/modCommands.h"
#include "model/modGlobalCore.h"

namespace windowfit {

constexpr int kNoView = -1;

// A menu command that opens a window; pop-up items need their view open.
struct Opener {
  CommandId id;
  int index;                           // the element of an array, -1 for an item
  int view;                            // the View menu item that opens the view first, or kNoView
  int channel = 1;                     // the active channel (the views' commands follow its type)
  std::function<void()> prepare = {};  // what the command finds set (a mode)
};

// Channels of the record (SmallRecord): an orbit pair and a turn coil.
constexpr int kOrbitPair = 1, kVelocity = 5, kTurnCoil = 12;
// A channel of each measurement type with a parameter table of its own:
// runout, velocity, acceleration, the accelerometer, temperature, the
// current meter and displacement.
constexpr int kTableChannels[] = {1, 5, 6, 7, 9, 10, 11};

inline const std::vector<Opener>& MenuWindows() {
  static const std::vector<Opener> openers = {
      // File
      {mnuFileFiles, -1, kNoView},
      {mnuFileProperty, -1, kNoView},
      {mnuFileImport, -1, kNoView},
      // View
      {mnuViewSignal, -1, kNoView},
      {mnuViewSpectr, -1, kNoView},
      {mnuViewSpectrum, -1, kNoView},
      {mnuViewTraectoia, -1, kNoView, kOrbitPair},
      {mnuViewFormaRotor, -1, kNoView, kTurnCoil},
      {mnuViewFormaRotorDiagram, -1, kNoView, kTurnCoil},
      {mnuViewFormaRotorSpectr, -1, kNoView, kTurnCoil},
      {mnuViewParameters, -1, kNoView, kVelocity},
      {mnuViewTable, -1, kNoView, kVelocity},
      {mnuViewMarker, -1, kNoView},
      // Report
      {mnuReportMaster, -1, kNoView},
      // Setup
      {mnuSetupChannels, -1, kNoView},
      {mnuSetupObject, -1, kNoView},
      {mnuSetupRecord, -1, kNoView},
      // Opened on the page of continuous recording: its text box takes the
      // height of its text once shown.
      {mnuSetupRecord, -1, kNoView, 1, [] { ModeRec = 0; }},
      {mnuSetupCheckF, -1, kNoView},
      {mnuSetupFiltr, -1, kNoView},
      {mnuSetupSpectrumAnalyser, -1, kNoView},
      {mnuSetupOtmetchick, -1, kNoView},
      {mnuSetupVertuschka, -1, kNoView},
      {mnuSetupConfigs, -1, kNoView},
      {mnuSetupParameters, -1, kNoView},
      // Service
      {mnuServiceLineka, -1, kNoView},
      {mnuServiceEvaluation, -1, kNoView},
      {mnuServiceDetectSensorIVP, -1, kNoView},
      {mnuServiceDetectSensor, -1, kNoView},
      {mnuServiceOtm, -1, kNoView},
      {mnuHelpADC, -1, kNoView},
      {mnuServiceDigitalLines, -1, kNoView},
      {mnuServiceGenerator, -1, kNoView},
      {mnuServicePlayerSound, -1, kNoView},
      {mnuServiceStationaryMode, -1, kNoView},
      {mnuServiceSoundAlarm, -1, kNoView},
      // Plug-ins
      {mnuPluginAF, -1, kNoView},
      {mnuPluginBasein, -1, kNoView},
      {mnuPluginVodovod, -1, kNoView},
      // Help
      {mnuHelpAdvice, -1, kNoView},
      {mnuHelpLicense, -1, kNoView},
      {mnuHelpAbout, -1, kNoView},
      // The views' pop-up menus
      {mnuSignalViewColorProperty, -1, mnuViewSignal},
      {mnuSignalRemarkSetup, -1, mnuViewSignal},
      {mnuFormRotorSpica, -1, mnuViewFormaRotor, kTurnCoil},
      {mnuFormaConsole, -1, mnuViewFormaRotor, kTurnCoil},
      {mnuFormaRotorDiagramConsole, -1, mnuViewFormaRotorDiagram, kTurnCoil},
      {mnuSpectrFormsConsole, -1, mnuViewFormaRotorSpectr, kTurnCoil},
  };
  return openers;
}

// Commands the walk over the rest of the table does not run, with the
// reason.
inline bool LeftOutOfTheWalk(CommandId id) {
  switch (id) {
    case mnuFileExit:  // ends the program
    case mnuFileRecord:
    case tbRecord:  // starts a measurement (its window: RecordingStatusAt11pt)
    case mnuReportProtokol:
    case mnuReportPattern:  // a report over a folder's files: a sequence of its own
    case mnuViewChannel:    // the active channel: the walk sets it for each command
    case mnuViewScan:
    case tbScan:        // channel scanning would move the active channel under the walk
    case mnuViewStyle:  // a layout of views: LayoutsFit looks at each
      return true;
    default:
      break;
  }
  // The channel toolbar's buttons choose the active channel too.
  const CommandDef* d = FindCommand(id);
  return d && d->kind == CommandKind::Button && QLatin1String(d->name).startsWith(QLatin1String("Ch"));
}

// The view a pop-up menu belongs to (opened first, with a channel of its
// kind active), found from the command's top menu.
struct PopupView {
  int view = kNoView;
  int channel = 1;
};
inline PopupView PopupViewOf(const CommandDef& d) {
  // An element's menu is its array's.
  const CommandDef* top = &d;
  if (d.kind == CommandKind::Element)
    if (const CommandDef* array = FindCommand(d.id); array && array->kind == CommandKind::Array) top = array;
  for (int depth = 0; depth < 8 && top->parent[0] != '\0'; ++depth) {
    const CommandDef* up = FindCommand(CommandByName(QLatin1String(top->parent)));
    if (!up) break;
    top = up;
  }
  if (!(top->flags & kCmdPopup)) return {};
  static const std::pair<CommandId, PopupView> views[] = {
      {mnuSignal, {mnuViewSignal, 1}},
      {mnuSpectr, {mnuViewSpectr, kVelocity}},
      {mnuSpectrum, {mnuViewSpectrum, kVelocity}},
      {mnuTraectoria, {mnuViewTraectoia, kOrbitPair}},
      {mnuFormaRotorDiagrams, {mnuViewFormaRotorDiagram, kTurnCoil}},
      {mnuFormaRotorS, {mnuViewFormaRotor, kTurnCoil}},
      {mnuFormaRotorSpectrs, {mnuViewFormaRotorSpectr, kTurnCoil}},
      {mnuParameters, {mnuViewParameters, kVelocity}},
      {mnuTable, {mnuViewTable, kVelocity}},
  };
  for (const auto& [menu, view] : views)
    if (top->id == menu) return view;
  ADD_FAILURE() << "no view for the pop-up menu " << top->name;
  return {};
}

inline QString CommandName(CommandId id, int index) {
  const CommandDef* d = FindCommand(id, index);
  if (!d) return QStringLiteral("?");
  return index < 0 ? QString::fromLatin1(d->name) : QStringLiteral("%1_%2").arg(d->name).arg(index);
}

// A small record: runout, phase marker, the vibration channels of each kind
// and a current, with places and directions.
inline reporttest::Rec SmallRecord() {
  using reporttest::Chan;
  reporttest::Rec r;
  auto channel = [&](int n, int type, const char* place, const char* direct, std::function<int(int)> code) {
    Chan c;
    c.type = type;
    c.place = QString::fromUtf8(place);
    c.direct = QString::fromUtf8(direct);
    c.code = std::move(code);
    r.channels[n] = c;
  };
  channel(1, 0, "ВГП", "ВБ", reporttest::Square(101, 601));
  channel(2, 0, "ВГП", "ЛБ", reporttest::Square(-50, 400));
  channel(3, 3, "Вал", "-", reporttest::Mark);
  channel(5, 14, "НГП", "ВБ", reporttest::Square(0, 400));
  channel(6, 15, "НГП", "ЛБ", reporttest::Square(0, 300));
  channel(7, 16, "Крышка", "Осевое", reporttest::Square(0, 200));
  channel(9, 7, "Подпятник", "-", reporttest::Square(0, 300));
  channel(10, 12, "Водовод", "-", reporttest::Square(0, 200));
  channel(11, 1, "Крестовина", "Радиальное", reporttest::Square(0, 500));
  channel(12, 4, "Статор", "-", reporttest::Square(0, 700));
  channel(16, 10, "Ток", "-", reporttest::Square(0, 100));
  return r;
}

// The same record with the longer places and directions engineers type
// (the channel windows' rows and captions name them).
inline reporttest::Rec LongNamesRecord() {
  reporttest::Rec r = SmallRecord();
  const char* const places[] = {"Крестовина верхняя", "Крышка турбины", "Подпятник"};
  const char* const directs[] = {"Горизонтальное", "Вертикальное", "Радиальное"};
  int i = 0;
  for (auto& [n, c] : r.channels) {
    if (c.place == QStringLiteral("Вал")) continue;
    c.place = QString::fromUtf8(places[i % 3]);
    c.direct = QString::fromUtf8(directs[i % 3]);
    ++i;
  }
  // The orbit pair stays one place, its two directions.
  r.channels[kOrbitPair].place = r.channels[kOrbitPair + 1].place = QString::fromUtf8(places[0]);
  r.channels[kOrbitPair].direct = QStringLiteral("ВБ");
  r.channels[kOrbitPair + 1].direct = QStringLiteral("ЛБ");
  return r;
}

}  // namespace windowfit
