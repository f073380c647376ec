// The refresh hooks: the public rebuild procedures of the open windows, in
// the fixed order in which the refresh step calls them. A window registers
// its procedures when it loads and they leave with it; core calls them
// without knowing the windows' classes.
//
// The enumeration order is the calling order of the refresh step.
#pragma once

#include <functional>

class QObject;

enum class ViewHook : int {
  SpectrBuildSpectr,             // frmViewSpectr.BuildSpectr
  SpectrOutStatusBarParameter,   // frmViewSpectr.OutStatusBarParameter
  SpectrumBuildCascadeSpectrum,  // frmViewSpectrum.BuildCascadeSpectrum
  SignalSetMaxValueMas,          // frmViewSignal.SetMaxValueMas
  SignalAccountChannelY0,        // frmViewSignal.AccountChannelY0
  SignalBuildSignal,             // frmViewSignal.BuildSignal
  SignalOutStatusBarParameter,   // frmViewSignal.OutStatusBarParameter
  TraectoriaBuildTraectoria,     // frmViewTraectoria.BuildTraectoria
  FormaRotorInitData,            // frmViewFormaRotor.InitData
  FormaRotorDiagramInitData,     // frmViewFormaRotorDiagram.InitData
  FormaRotorSpectrInitData,      // frmViewFormaRotorSpectr.InitData
  FormaRotorOutError,            // frmViewFormaRotor.OutError(code)
  FormaRotorDiagramOutError,     // frmViewFormaRotorDiagram.OutError(code)
  FormaRotorSpectrOutError,      // frmViewFormaRotorSpectr.OutError(code)
  FilePropertyOutData,           // frmViewFileProperty.OutData
  PlayerSoundBuildWaveFile,      // frmPlayerSound.BuildWaveFile
  SetupProbeReload,              // frmSetupProbe: fill again from the settings
  SetupFilterReload,             // frmSetupFilter: the same
  ColorPropertyOutInfoColor,     // frmViewColorProperty.OutInfoColor
  ParametersOutData,             // frmViewParameters.OutData(flags: 1 compute, 2 copy)
  TableBuildData,                // frmViewTable.BuildData
  MarkerSetDataFlexGrid,         // frmViewMarker.SetDataFlexGrid
  VodovodBuildPicture,           // frmPluginVodovod.BuildPicture
  AFBuildAF,                     // frmPluginAF.BuildAF
  SoundAlarmRefreshData,         // frmServiceSoundAlarm.Refresh_Data
  RefreshStepEnd,                // (marks the end of the refresh step's hooks; never registered)

  // Not steps of the refresh: procedures the main window calls on a view
  // when one of its display options or the background preset changes.
  SignalFormResize,                         // frmViewSignal.FormResize
  SignalWholeRecord,                        // frmViewSignal: SliderH 0, HScroll1 1 (a file was opened)
  SignalSetTypeMouseCursor,                 // frmViewSignal.SetTypeMouseCursor
  SignalSliderHZero,                        // frmViewSignal: SliderH to position 0, then ConfigSliderH
  SignalRefreshRotation,                    // frmViewSignal.RefreshRotation (phase marks of the window)
  SpectrFormResize,                         // frmViewSpectr.FormResize
  SpectrumFormResize,                       // frmViewSpectrum.FormResize
  TraectoriaFormResize,                     // frmViewTraectoria.FormResize
  TraectoriaSetTypeMouseCursor,             // frmViewTraectoria.SetTypeMouseCursor
  FormaRotorBuildFormaRotor,                // frmViewFormaRotor.BuildFormaRotor
  FormaRotorDiagramBuildFormaRotorDiagram,  // frmViewFormaRotorDiagram.BuildFormaRotorDiagram
  FormaRotorSpectrBuildFormaSpectrForms,    // frmViewFormaRotorSpectr.BuildFormaSpectrForms
  // Each view draws its copy (header and picture) onto the copy canvas
  // (frmCopy.pctCopy); File > Copy calls the active view's by its tag.
  SignalCopyPicture,             // frmViewSignal.CopyPicture ("ViewSignal")
  SpectrCopyPicture,             // frmViewSpectr.CopyPicture ("ViewSpectr")
  SpectrumCopyPicture,           // frmViewSpectrum.CopyPicture ("ViewSpectrum")
  TraectoriaCopyPicture,         // frmViewTraectoria.CopyPicture ("ViewTraectoria")
  FormaRotorCopyPicture,         // frmViewFormaRotor.CopyPicture ("ViewFormaRotor")
  FormaRotorDiagramCopyPicture,  // frmViewFormaRotorDiagram.CopyPicture ("ViewFormaRotorDiagram")
  FormaRotorSpectrCopyPicture,   // frmViewFormaRotorSpectr.CopyPicture ("ViewFormaRotorSpectr")
  // Each view paints the current background preset into its picture
  // (DrawBackgroundGradient); the main window then calls its build.
  SignalDrawBackground,             // pctSignal
  SpectrDrawBackground,             // pctSpectr
  SpectrumDrawBackground,           // pctSpectrum
  TraectoriaDrawBackground,         // pctTraectoria
  FormaRotorDrawBackground,         // pctForma
  FormaRotorDiagramDrawBackground,  // pctDiagrama
  FormaRotorSpectrDrawBackground,   // pctSpectrForms
  AFDrawBackground,                 // pctAF
  // The cross-hair's read-outs leave: the refresh step calls these when
  // the picture is another one (modRefresh.h).
  SpectrForgetReadout,  // frmViewSpectr: the cursor's frequency and level
  SignalForgetReadout,  // frmViewSignal: the cursor's moment and level
  Count
};

// What a hook does; the argument is the hook's own (a result code, flags),
// 0 where it takes none.
using ViewHookFn = std::function<void(int)>;

// Registers a window's procedure. It leaves when the owner is destroyed (or
// by UnregisterViewHook); a second registration replaces the first.
void RegisterViewHook(ViewHook hook, QObject* owner, ViewHookFn fn);
void UnregisterViewHook(ViewHook hook);
// Every hook of an owner leaves (an unloaded window, before it is deleted).
void UnregisterViewHooksOf(const QObject* owner);

bool HasViewHook(ViewHook hook);
// Calls the hook when registered; false when nothing is registered.
bool CallViewHook(ViewHook hook, int argument = 0);
