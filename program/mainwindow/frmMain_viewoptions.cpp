// The views' display options switched from a pop-up menu or a view's status bar: one procedure
// each, setting the check mark, storing it and redrawing the view.
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

// Cursor items 0 and 1: choosing the checked one switches the cursor off.
// Returns the value to store: the index, or -1 for no cursor.
int ChooseCursor(CommandId items, int index) {
  const bool was = Checked(items, index);
  SetRadio(items, -1);
  SetChecked(items, !was, index);
  return was ? -1 : index;
}

void Toggle(CommandId id) {
  SetChecked(id, !Checked(id));
  SaveMark(id);
}

// Drawing type 0 (bars) or 1 (graph) of the spectrum or the cascade: the
// mark, the global, the store, and the view when it is open. Another value
// (from the store) counts as 1, the graph.
void ViewTypeChange(CommandId items, std::int16_t& type, const char* section, const char* key, bool loaded,
                    ViewHook build, int index) {
  if (index != 0 && index != 1) index = 1;
  SetRadio(items, index);
  type = static_cast<std::int16_t>(index);
  SaveSettingLong(QString::fromLatin1(section), QString::fromLatin1(key), index);
  if (loaded) CallViewHook(build);
}

}  // namespace

void SaveMark(CommandId id) {
  const CommandDef* d = FindCommand(id);
  if (!d || !*d->section) return;
  SaveSettingBool(QString::fromUtf8(d->section), QString::fromUtf8(d->key), Checked(id));
}

void SetTypeCursorViewSignal(int index) {
  if (index != 0 && index != 1) return;
  const int stored = ChooseCursor(mnuSignalCursor, index);
  if (stored < 0) {
    SelectBegin = 0;
    SelectEnd = 0;
  }
  CallViewHook(ViewHook::SignalSetTypeMouseCursor);
  SaveSettingLong(QStringLiteral("Signal"), QStringLiteral("Cursor"), stored);
  CallViewHook(ViewHook::SignalBuildSignal);
  // The analysis window may have changed with the selection.
  AccountActiveChannel();
}

void SetTypeCursorViewSpectr(int index) {
  if (index != 0 && index != 1) return;
  const int stored = ChooseCursor(mnuSpectrCursor, index);
  SaveSettingLong(QStringLiteral("Spectr"), QStringLiteral("Cursor"), stored);
  CallViewHook(ViewHook::SpectrBuildSpectr);
}

void SignalLineCenter() {
  Toggle(mnuSignalLineCenter);
  CallViewHook(ViewHook::SignalBuildSignal);
}

void SignalBeginPoint() {
  Toggle(mnuSignalBeginPoint);
  CallViewHook(ViewHook::SignalBuildSignal);
}

void SpectrViewTypeChange(int index) {
  ViewTypeChange(mnuSpectrViewType, SpectrViewType, "Spectr", "SpectrViewType", ViewSpectrLoaded,
                 ViewHook::SpectrBuildSpectr, index);
}

void SpectrumViewTypeChange(int index) {
  ViewTypeChange(mnuSpectrumViewType, SpectrumViewType, "Spectrum", "SpectrumViewType", ViewSpectrumLoaded,
                 ViewHook::SpectrumBuildCascadeSpectrum, index);
}

void TraectoriaCursorChange() {
  Toggle(mnuTraectoriaCursor);
  CallViewHook(ViewHook::TraectoriaSetTypeMouseCursor);
  CallViewHook(ViewHook::TraectoriaBuildTraectoria);
}

void TraectoriaBeginPointView() {
  Toggle(mnuTraectoriaBeginPoint);
  CallViewHook(ViewHook::TraectoriaBuildTraectoria);
}

void InstallViewOptionCommands() {
  OnCommandProcIndex(mnuSignalCursor, SetTypeCursorViewSignal);
  OnCommandProcIndex(mnuSpectrCursor, SetTypeCursorViewSpectr);
  OnCommandProc(mnuSignalLineCenter, SignalLineCenter);
  OnCommandProc(mnuSignalBeginPoint, SignalBeginPoint);
  OnCommandProcIndex(mnuSpectrViewType, SpectrViewTypeChange);
  OnCommandProcIndex(mnuSpectrumViewType, SpectrumViewTypeChange);
  OnCommandProc(mnuTraectoriaCursor, TraectoriaCursorChange);
  OnCommandProc(mnuTraectoriaBeginPoint, TraectoriaBeginPointView);
}
