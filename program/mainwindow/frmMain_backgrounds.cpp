// View > "Фон окон": the background presets of the views' pictures.
#include "common/rounding.h"
#include "core/modCommands.h"
#include "core/modRnd.h"
#include "core/modViewHooks.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace {

// Each view that draws on the background: its open flag, its background
// painting and its build, in the order they are repainted.
struct BackgroundView {
  // A pointer, not a copy: the table is built once, but each click must see whether the view is
  // open at that moment.
  const bool* loaded;
  ViewHook background;
  ViewHook build;
};

// A new view that draws on the background needs a row here, or it keeps its old picture until
// something else repaints it.
const BackgroundView kViews[] = {
    {&ViewSignalLoaded, ViewHook::SignalDrawBackground, ViewHook::SignalBuildSignal},
    {&ViewSpectrLoaded, ViewHook::SpectrDrawBackground, ViewHook::SpectrBuildSpectr},
    {&ViewSpectrumLoaded, ViewHook::SpectrumDrawBackground, ViewHook::SpectrumBuildCascadeSpectrum},
    {&ViewTraectoriaLoaded, ViewHook::TraectoriaDrawBackground, ViewHook::TraectoriaBuildTraectoria},
    {&ViewFormaRotorLoaded, ViewHook::FormaRotorDrawBackground, ViewHook::FormaRotorBuildFormaRotor},
    {&ViewFormaRotorDiagramLoaded, ViewHook::FormaRotorDiagramDrawBackground,
     ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
    {&ViewFormaRotorSpectrLoaded, ViewHook::FormaRotorSpectrDrawBackground,
     ViewHook::FormaRotorSpectrBuildFormaSpectrForms},
    {&PluginAFLoaded, ViewHook::AFDrawBackground, ViewHook::AFBuildAF},
};

}  // namespace

void mnuViewColorBack_Click(int index) {
  // The index picks both the radio mark and the row of ColorBackKit, so anything outside 0..5 is
  // ignored before any state changes.
  if (index < 0 || index > 5) return;
  ColorBackKitSel = static_cast<std::int32_t>(index);
  SetRadio(mnuViewColorBack, index);
  // Preset 5 gets six new random values each time it is chosen, so picking it again changes the
  // picture.
  if (index == 5)
    for (int k = 1; k <= 6; ++k) ColorBackKit(5, k) = kelvora::CLng(Rnd() * 255);
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ColorBackKitSel"), index);
  // The keys ColorBackKit1 to ColorBackKit6 carry no preset number: they hold the values of the
  // last preset chosen other than 0. Choosing 0 stores only the selection and leaves them as they
  // were.
  if (index != 0)
    for (int k = 1; k <= 6; ++k)
      SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ColorBackKit") + QString::number(k),
                      ColorBackKit(index, k));
  for (const BackgroundView& v : kViews) {
    if (!*v.loaded) continue;
    CallViewHook(v.background);
    CallViewHook(v.build);
  }
}

void InstallBackgroundCommands() { OnCommandProcIndex(mnuViewColorBack, mnuViewColorBack_Click); }
