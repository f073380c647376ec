// Command enabling: by the active channel's measurement type, by the acquisition state, and the
// block group of long records.
#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <cmath>

#include "core/KeyedStatusBar.h"
#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "datafiles/modFile.h"
#include "mainwindow/frmMain.h"
#include "model/modGlobal.h"

namespace {

enum Cell : std::uint8_t { Off, On, Pair };
// The conversion buttons: hidden, or shown with S, V and A enabled as given;
// type 16 hides them and disables all three.
enum class Sva : std::uint8_t { Hidden, HiddenOff, Shown };

struct TypeRow {
  Cell otmetchick, spectr, cascade, orbit, rotor, parameters;
  Sva sva;
  bool s, v, a;
};

// One row per channel type 0..16.
constexpr TypeRow kTypeRows[17] = {
    {Off, On, On, Pair, Off, On, Sva::Hidden, false, false, false},      // 0 runout
    {Off, On, On, Pair, Off, On, Sva::Shown, false, true, true},         // 1 vibration displacement
    {Off, On, On, Off, Off, Off, Sva::Hidden, false, false, false},      // 2 strain
    {On, Off, Off, Off, Off, Off, Sva::Hidden, false, false, false},     // 3 phase marker
    {Off, On, Off, Off, On, Off, Sva::Hidden, false, false, false},      // 4 turn coil
    {Off, On, On, Off, Off, On, Sva::Hidden, false, false, false},       // 5 voltage
    {Off, Off, Off, Off, Off, Off, Sva::Hidden, false, false, false},    // 6 pressure
    {Off, On, On, Off, Off, On, Sva::Hidden, false, false, false},       // 7 temperature
    {Off, Off, Off, Off, Off, Off, Sva::Hidden, false, false, false},    // 8 displacement
    {Off, On, On, Off, Off, Off, Sva::Hidden, false, false, false},      // 9 power
    {Off, On, On, Off, Off, Off, Sva::Hidden, false, false, false},      // 10 current
    {Off, On, On, Off, Off, Off, Sva::Hidden, false, false, false},      // 11 resistance
    {On, On, On, Off, Off, On, Sva::Hidden, false, false, false},        // 12 current meter
    {Off, On, On, Off, Off, Off, Sva::Hidden, false, false, false},      // 13 parameters
    {Off, On, On, Pair, Off, On, Sva::Shown, true, false, true},         // 14 vibration velocity
    {Off, On, On, Pair, Off, On, Sva::Shown, true, true, false},         // 15 vibration acceleration
    {Off, Off, Off, Off, Off, On, Sva::HiddenOff, false, false, false},  // 16 accelerometer model
};

void SetButtonVisible(CommandId id, bool visible) { Action(id)->setVisible(visible); }

void ApplyTypeRow(const TypeRow& r) {
  SetEnabled(mnuSignalOtmetchick, r.otmetchick == On);
  // The toolbar buttons follow their menu items.
  SetEnabled(mnuViewSpectr, r.spectr == On);
  SetEnabled(mnuViewSpectrum, r.cascade == On);
  const bool orbit = r.orbit == Pair ? IsOrbitPair(ActiveChannel) : r.orbit == On;
  SetEnabled(mnuViewTraectoia, orbit);
  SetEnabled(mnuViewFormaRotor, r.rotor == On);
  SetEnabled(mnuViewFormaRotorDiagram, r.rotor == On);
  SetEnabled(mnuViewFormaRotorSpectr, r.rotor == On);
  SetEnabled(mnuViewParameters, r.parameters == On);
  SetEnabled(mnuViewTable, r.parameters == On);
  const bool shown = r.sva == Sva::Shown;
  for (const CommandId id : {tbS, tbV, tbA, tbSeparatorSVA}) SetButtonVisible(id, shown);
  if (r.sva != Sva::Hidden) {
    SetEnabled(tbS, r.s);
    SetEnabled(tbV, r.v);
    SetEnabled(tbA, r.a);
  }
}

bool Running() { return Checked(mnuFileRecord); }

}  // namespace

void RefreshToolbarMainMenu() {
  // A data file may have switched scanning on or off.
  if (Checked(mnuViewScan) != ViewScan) mnuViewScan_Click();

  const std::int32_t t = ActiveChannel >= 1 && ActiveChannel <= 32 ? ChannelType(ActiveChannel) : -1;
  if (t >= 0 && t <= 16) ApplyTypeRow(kTypeRows[t]);

  // The holder may have changed (a stop that has run to its end).
  NoteRecordHolderMayHaveChanged();

  RefreshToolbarMainMenuSolidBlock();

  // The commands the hold concerns are greyed by the command gate while
  // anything holds the record (a measurement of any kind, a report), their
  // tips saying why; the artificial phase marker with them, whatever
  // phase-marker channels are on.
  for (const CommandId id : {mnuFileOpen, mnuFileFiles, mnuFileImport, mnuFileExport, mnuFileCopy,
                             mnuFileProperty, mnuServiceStationaryMode})
    SetEnabled(id, true);
  for (int i = 1; i <= 9; ++i) SetEnabled(mnuFileRecentFile, true, i);
  for (const CommandId id :
       {mnuFileExit, mnuReport, mnuSetupReAccount, mnuSetupConfigs, mnuServiceDetectSensor,
        mnuServiceDetectSensorIVP, mnuServiceOtm, mnuHelpADC, mnuServiceDigitalLines, mnuServicePlayerSound})
    SetEnabled(id, true);
  const bool idle = CurrentRecordHolder() == RecordHolder::None;
  if (frmMain* m = MainForm()) {
    m->StatusBar->SetPanelEnabled(QStringLiteral("DateTime"), idle);
    m->StatusBar->SetPanelEnabled(QStringLiteral("FileData"), idle);
    m->ToolbarMain->update();
  }
}

void RefreshToolbarMainMenuSolidBlock() {
  const bool running = Running();
  const std::int32_t view = SolidBlockView > 0 ? SolidBlockView : 1;
  const double q = static_cast<double>(SolidBlockCount) / view;
  const std::int32_t last =
      q == std::floor(q) ? static_cast<std::int32_t>(q) : static_cast<std::int32_t>(std::floor(q)) + 1;

  bool save = false, shown = true, firstPrev = false, nextLast = false, minMinus = false, plusMax = false;
  QString block, scale;
  bool blockOn = false, scaleOn = false;
  if (ModeRec != 0) {
    save = !running;
    shown = false;
  } else if (!running && ContinuousRecordSavesAsNewFile()) {
    // A continuous recording's block that no file holds is saved as a
    // record in memory.
    save = true;
    block = QStringLiteral("1");
    scale = QStringLiteral("1:1");
  } else if (running) {
    block = QString::number(SolidBlockCurrent);
    scale = QStringLiteral("1:1");
  } else if (SolidBlockCount <= 1) {
    block = QStringLiteral("1");
    scale = QStringLiteral("1:1");
  } else {
    block = QString::number(SolidBlockCurrent) + QStringLiteral(" / ") + QString::number(last);
    scale = QStringLiteral("1:") + QString::number(SolidBlockView);
    scaleOn = true;
    plusMax = SolidBlockView > 1;
    if (q > 1) {
      firstPrev = SolidBlockCurrent != 1;
      nextLast = SolidBlockCurrent != last;
      minMinus = true;
      blockOn = true;
    }
  }

  SetEnabled(mnuFileSave, save);
  SetEnabled(mnuViewBlockFirst, firstPrev);
  SetEnabled(mnuViewBlockPrevious, firstPrev);
  SetEnabled(mnuViewBlockNext, nextLast);
  SetEnabled(mnuViewBlockLast, nextLast);
  SetEnabled(mnuViewBlockMin, minMinus);
  SetEnabled(mnuViewBlockMinus, minMinus);
  SetEnabled(mnuViewBlockPlus, plusMax);
  SetEnabled(mnuViewBlockMax, plusMax);

  Action(mnuViewBlock)->setVisible(shown);
  Action(mnuViewStatusFile)->setVisible(shown);
  for (const CommandId id :
       {tbBlockFirst, tbBlockPrevious, tbBlockNext, tbBlockLast, tbBlockMin, tbBlockMinus, tbBlockPlus,
        tbBlockMax, tbBlock1, tbBlock2, tbBlock3, tbBlock4, tbBlock5, tbBlock6, tbBlock7})
    Action(id)->setVisible(shown);
  if (frmMain* m = MainForm()) {
    m->txtBlockAction->setVisible(shown);
    m->txtSolidBlockMAction->setVisible(shown);
    m->txtBlock->setText(block);
    m->txtBlock->setEnabled(blockOn);
    m->txtSolidBlockM->setText(scale);
    m->txtSolidBlockM->setEnabled(scaleOn);
  }
}
