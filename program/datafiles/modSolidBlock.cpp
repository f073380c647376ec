#include "datafiles/modSolidBlock.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modFileIdentity.h"
#include "model/modGlobal.h"

namespace {

// Decimations stay far below the block reader's limits.
constexpr std::int32_t kMaxDecimation = 1 << 30;

std::int32_t View() { return std::max(SolidBlockView, 1); }

void Go(std::int32_t current, std::int32_t view, const RecordedFramesHeld& inMemory = {}) {
  // Another block replaces the samples in memory: work that no file holds
  // is asked about first.
  if (!ContinueWithoutSaving()) return;
  const std::int32_t wasView = SolidBlockView, wasCurrent = SolidBlockCurrent;
  SolidBlockView = std::clamp(view, 1, kMaxDecimation);
  SolidBlockCurrent = std::max(current, 1);
  if (SubReadSolidBlock(inMemory)) return;
  // A block that was not read is not shown as the one in memory.
  SolidBlockView = wasView;
  SolidBlockCurrent = wasCurrent;
  Host().RefreshToolbarMainMenu();
}

}  // namespace

std::int32_t LastSolidBlock() {
  const std::int64_t blocks = std::max(SolidBlockCount, 1);
  return static_cast<std::int32_t>((blocks + View() - 1) / View());
}

std::int32_t WholeFileDecimation(std::int32_t blocks) {
  std::int32_t p = 1;
  while (p <= blocks && p < kMaxDecimation) p *= 2;
  return p;
}

void mnuViewBlockFirst_Click() { Go(1, View()); }
void mnuViewBlockPrevious_Click() { Go(SolidBlockCurrent - 1, View()); }
void mnuViewBlockNext_Click() { Go(SolidBlockCurrent + 1, View()); }
void mnuViewBlockLast_Click() { Go(LastSolidBlock(), View()); }
void mnuViewBlockMin_Click() { Go(1, WholeFileDecimation(SolidBlockCount)); }
void mnuViewBlockMinus_Click() { Go(1, View() >= kMaxDecimation ? View() : View() * 2); }
void mnuViewBlockPlus_Click() { Go(1, kelvora::CLng(View() / 2.0)); }
void mnuViewBlockMax_Click() { Go(1, 1); }
void ReadLastBlockOfRecording(const RecordedFramesHeld& inMemory) {
  // The recording's own file, as the recording left it, is the record's
  // from here on.
  modfile_detail::NoteRecordFileAsItIs(RecordFilePath, FileHeaderSize);
  Go(LastSolidBlock(), View(), inMemory);
}

bool SubReadSolidBlock(const RecordedFramesHeld& inMemory) {
  if (!WarningLoaded) frmWarning::Load();
  if (frmWarning* notice = frmWarning::Instance())
    notice->TextWarning(QStringLiteral("Подождите, идет чтение данных ..."), QString(), QString());

  // The block's rate, frame width and channel table come from its file
  // (LoadSolidBlock): a channel made in memory is no column of it and goes
  // off, a channel the file records is described as the file describes it.
  Host().RefreshToolbarMainMenu();

  const std::int64_t firstBlock = static_cast<std::int64_t>(SolidBlockCurrent - 1) * View() + 1;
  const std::int32_t rc = LoadSolidBlock(RecordFilePath, firstBlock, View(), inMemory);
  if (WarningLoaded) frmWarning::Unload();
  if (rc == 0) AccountAllAndRefresh(1);
  return rc == 0;
}
