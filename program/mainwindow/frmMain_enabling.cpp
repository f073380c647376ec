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
#include "mainwindow/frmMain_internal.h"
#include "model/modGlobal.h"
#include "model/modTables.h"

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

// Why channels n and n + 1 form no orbit pair (IsOrbitPair's rule), and
// what a pair needs.
QString NoOrbitPairReason(std::int32_t n) {
  const std::int32_t m = n + 1;
  const std::int32_t limit = ChannelDifferential == 1 ? 16 : 32;
  const QString needs = QStringLiteral(
      "Пару образуют два соседних включенных канала одного типа («%1» или «%2») с одним местом "
      "установки и разными направлениями (Настройка каналов, F2).")
                            .arg(ChannelTypeNames(0), ChannelTypeNames(1));
  QString lack;
  if (n < 1 || n >= limit) {
    lack = QStringLiteral("у активного канала %1 нет следующего канала").arg(n);
  } else if (ChannelOn(m) != 1) {
    lack = QStringLiteral("канал %1 выключен").arg(m);
  } else if (ChannelType(n) != ChannelType(m) || (ChannelType(n) != 0 && ChannelType(n) != 1)) {
    lack = QStringLiteral("тип канала %1 «%2», канала %3 «%4»")
               .arg(n)
               .arg(ChannelTypeNames(ChannelType(n)))
               .arg(m)
               .arg(ChannelTypeNames(ChannelType(m)));
  } else if (ChannelPlace(n) != ChannelPlace(m)) {
    lack = QStringLiteral("место установки канала %1 «%2», канала %3 «%4»")
               .arg(n)
               .arg(ChannelPlace(n))
               .arg(m)
               .arg(ChannelPlace(m));
  } else {
    lack = QStringLiteral("у обоих каналов одно направление «%1»").arg(ChannelDirect(n));
  }
  return QStringLiteral("Траектория строится по паре каналов: активный канал %1 и канал %2 не образуют "
                        "пару (%3). %4")
      .arg(n)
      .arg(m)
      .arg(lack, needs);
}

void ApplyTypeRow(std::int32_t type, const TypeRow& r) {
  // A command the type does not serve says so while it is greyed.
  const QString notForType = QStringLiteral("Недоступно для активного канала %1: тип \u00AB%2\u00BB")
                                 .arg(ActiveChannel)
                                 .arg(ChannelTypeNames(type));
  const QString noPair = r.orbit == Pair ? NoOrbitPairReason(ActiveChannel) : QString();
  SetEnabledWhy(mnuSignalOtmetchick, r.otmetchick == On, notForType);
  // The toolbar buttons follow their menu items.
  SetEnabledWhy(mnuViewSpectr, r.spectr == On, notForType);
  SetEnabledWhy(mnuViewSpectrum, r.cascade == On, notForType);
  const bool orbit = r.orbit == Pair ? IsOrbitPair(ActiveChannel) : r.orbit == On;
  SetEnabledWhy(mnuViewTraectoia, orbit, r.orbit == Pair ? noPair : notForType);
  for (const CommandId id : {mnuViewFormaRotor, mnuViewFormaRotorDiagram, mnuViewFormaRotorSpectr})
    SetEnabledWhy(id, r.rotor == On, notForType);
  SetEnabledWhy(mnuViewParameters, r.parameters == On, notForType);
  SetEnabledWhy(mnuViewTable, r.parameters == On, notForType);
  const bool shown = r.sva == Sva::Shown;
  for (const CommandId id : {tbS, tbV, tbA, tbSeparatorSVA}) SetButtonVisible(id, shown);
  if (r.sva != Sva::Hidden) {
    // A conversion to the kind the channel already measures has nothing to do.
    const QString already = QStringLiteral("Активный канал %1 уже имеет тип \u00AB%2\u00BB")
                                .arg(ActiveChannel)
                                .arg(ChannelTypeNames(type));
    SetEnabledWhy(tbS, r.s, already);
    SetEnabledWhy(tbV, r.v, already);
    SetEnabledWhy(tbA, r.a, already);
  }
}

bool Running() { return Checked(mnuFileRecord); }

// The record's panels are greyed while anything holds the record; the
// hold's hook calls this at every change of the holder.
void ShowHolderOnStatusBar(RecordHolder who) {
  if (frmMain* m = MainForm()) {
    const bool idle = who == RecordHolder::None;
    m->StatusBar->SetPanelEnabled(QStringLiteral("DateTime"), idle);
    m->StatusBar->SetPanelEnabled(QStringLiteral("FileData"), idle);
  }
}

}  // namespace

void FollowHolderOnStatusBar() {
  OnRecordHolderChanged(ShowHolderOnStatusBar);
  ShowHolderOnStatusBar(CurrentRecordHolder());
}

void RefreshToolbarMainMenu() {
  // A data file may have switched scanning on or off.
  if (Checked(mnuViewScan) != ViewScan) mnuViewScan_Click();

  const std::int32_t t = ActiveChannel >= 1 && ActiveChannel <= 32 ? ChannelType(ActiveChannel) : -1;
  if (t >= 0 && t <= 16) ApplyTypeRow(t, kTypeRows[t]);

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
  if (frmMain* m = MainForm()) m->ToolbarMain->update();
}

void RefreshSaveCommand() {
  bool save = false;
  QString why;
  if (Running()) {
    why = QStringLiteral("Идет измерение: запись сохраняется после его остановки");
  } else if (ModeRec != 0 || ContinuousRecordSavesAsNewFile()) {
    // A record made in memory, and a continuous recording's block that no
    // file holds, are saved into a file the engineer names.
    save = true;
  } else if (RecordIsContinuousFileBlock()) {
    // A block of a recording in its file: its edits go to the file's header.
    save = !DataSave;
    why = QStringLiteral("Нечего сохранять: запись уже в своем файле");
  } else {
    why = QStringLiteral("Нечего сохранять: блок непрерывной записи не связан с файлом записи");
  }
  SetEnabledWhy(mnuFileSave, save, why);
}

void RefreshToolbarMainMenuSolidBlock() {
  const bool running = Running();
  const std::int32_t view = SolidBlockView > 0 ? SolidBlockView : 1;
  const double q = static_cast<double>(SolidBlockCount) / view;
  const std::int32_t last =
      q == std::floor(q) ? static_cast<std::int32_t>(q) : static_cast<std::int32_t>(std::floor(q)) + 1;

  bool shown = true, firstPrev = false, nextLast = false, minMinus = false, plusMax = false;
  QString block, scale;
  bool blockOn = false, scaleOn = false;
  if (ModeRec != 0) {
    shown = false;
  } else if (!running && ContinuousRecordSavesAsNewFile()) {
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

  RefreshSaveCommand();
  // Why a block command is greyed (a measurement's hold says its own).
  const QString oneBlock = ModeRec != 0 ? QStringLiteral("Запись не разбита на блоки")
                                        : QStringLiteral("Запись умещается в один блок");
  const bool blocks = ModeRec == 0 && !running && SolidBlockCount > 1;
  const QString first = blocks ? QStringLiteral("Показан первый блок") : oneBlock;
  const QString lastShown = blocks ? QStringLiteral("Показан последний блок") : oneBlock;
  const QString whole = blocks ? QStringLiteral("Вся запись уже показана одним блоком") : oneBlock;
  const QString finest = blocks ? QStringLiteral("Показ уже в масштабе 1:1") : oneBlock;
  SetEnabledWhy(mnuViewBlockFirst, firstPrev, first);
  SetEnabledWhy(mnuViewBlockPrevious, firstPrev, first);
  SetEnabledWhy(mnuViewBlockNext, nextLast, q > 1 ? lastShown : whole);
  SetEnabledWhy(mnuViewBlockLast, nextLast, q > 1 ? lastShown : whole);
  if (q <= 1 && blocks) {
    SetEnabledWhy(mnuViewBlockFirst, firstPrev, whole);
    SetEnabledWhy(mnuViewBlockPrevious, firstPrev, whole);
  }
  SetEnabledWhy(mnuViewBlockMin, minMinus, whole);
  SetEnabledWhy(mnuViewBlockMinus, minMinus, whole);
  SetEnabledWhy(mnuViewBlockPlus, plusMax, finest);
  SetEnabledWhy(mnuViewBlockMax, plusMax, finest);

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
