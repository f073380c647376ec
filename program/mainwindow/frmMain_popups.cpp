// The views' pop-up menus, whose items are the views' display options: a click sets the mark,
// stores it under the item's key and has the owning view redraw.
#include <QAction>
#include <vector>

#include "core/FormHost.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "mainwindow/modLaunchers.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

// An option item (a toggle, or a radio group over an array) and what
// redraws its view.
struct OptionDef {
  // Names both the menu item and, through its row in the command table, the section and key its
  // state is stored under.
  CommandId id;
  ViewHook redraw;
};

// An item belongs here when a click needs a flip, a save and one redraw and nothing more. Items
// that also clear a neighbour, write a global or open a window have their own procedure below.
constexpr OptionDef kToggles[] = {
    {mnuSignalControl, ViewHook::SignalFormResize},
    {mnuSignalStatusBar, ViewHook::SignalFormResize},
    {mnuSignalScaleX, ViewHook::SignalBuildSignal},
    {mnuSignalLineZero, ViewHook::SignalBuildSignal},
    {mnuSignalOtmetchickLine, ViewHook::SignalBuildSignal},
    {mnuSignalOtmetchick, ViewHook::SignalBuildSignal},
    {mnuSpectrStatusBar, ViewHook::SpectrFormResize},
    {mnuSpectrLinesProbeFreq, ViewHook::SpectrBuildSpectr},
    {mnuSpectrumStatusBar, ViewHook::SpectrumFormResize},
    {mnuTraectoriaStatusBar, ViewHook::TraectoriaFormResize},
    {mnuTraectoriaFirstGarmonic, ViewHook::TraectoriaBuildTraectoria},
    {mnuTraectoriaCenterRotor, ViewHook::TraectoriaBuildTraectoria},
    {mnuDiagramaViewColor, ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
    {mnuDiagramaValue, ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
    {mnuFormaViewColor, ViewHook::FormaRotorBuildFormaRotor},
    {mnuFormaValue, ViewHook::FormaRotorBuildFormaRotor},
    {mnuSpectrFormsValue, ViewHook::FormaRotorSpectrBuildFormaSpectrForms},
};

// Radio groups over an array: the index is stored under the group's key.
constexpr OptionDef kRadios[] = {
    {mnuSpectrGarmonicaN, ViewHook::SpectrBuildSpectr},
    {mnuDiagramaViewType, ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
    {mnuDiagramaView, ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
    {mnuFormaView, ViewHook::FormaRotorBuildFormaRotor},
};

// Items that run File > "Копировать" on the active view.
constexpr CommandId kCopyItems[] = {mnuSignalCopy,   mnuSpectrCopy, mnuSpectrumCopy,   mnuTraectoriaCopy,
                                    mnuDiagramaCopy, mnuFormaCopy,  mnuSpectrFormsCopy};

// Relies on OnCommandProc having put the mark back as it was before the click. For a checked item
// Qt unchecks it, the wrapper checks it again, and the flip here unchecks and stores it; called
// without the wrapper, it would cancel the click.
void Flip(CommandId id) {
  SetChecked(id, !Checked(id));
  SaveMark(id);
}

// The section and key come from the array's row in the command table. An id without a row, or a
// row whose section is empty, stores nothing.
void SaveIndex(CommandId array, int index) {
  const CommandDef* d = FindCommand(array);
  if (d && *d->section) SaveSettingLong(QString::fromUtf8(d->section), QString::fromUtf8(d->key), index);
}

// "Один канал" and "Все каналы": checking one clears the other; both may
// end up clear.
void ScaleY(CommandId clicked, CommandId other) {
  Flip(clicked);
  // Only a click that ends up checked touches the other item. Unchecking leaves the other as it
  // is, which is how both can be clear.
  if (Checked(clicked)) {
    SetChecked(other, false);
    SaveMark(other);
  }
  CallViewHook(ViewHook::SignalBuildSignal);
}

// The tolerance standards of both rotor-form menus.
void Tolerance(bool gost, bool fromDiagram) {
  if (gost) {
    Dopusk1 = 5;
    Dopusk2 = 10;
  } else {
    Dopusk1 = 3;
    Dopusk2 = 8;
  }
  // Each standard has one item in either menu: the clicked one and its twin. With gost and
  // fromDiagram both true, own is mnuDiagramaViewScale_GOST and twin is mnuFormaViewScale_GOST.
  const CommandId own = fromDiagram ? (gost ? mnuDiagramaViewScale_GOST : mnuDiagramaViewScale_STO)
                                    : (gost ? mnuFormaViewScale_GOST : mnuFormaViewScale_STO);
  const CommandId twin = fromDiagram ? (gost ? mnuFormaViewScale_GOST : mnuFormaViewScale_STO)
                                     : (gost ? mnuDiagramaViewScale_GOST : mnuDiagramaViewScale_STO);
  // The new state is read once from the clicked item and given to both, so the two menus agree
  // afterwards even if they differed before.
  const bool now = !Checked(own);
  SetChecked(own, now);
  SetChecked(twin, now);
  for (const CommandId other :
       gost ? std::vector<CommandId>{mnuFormaViewScale_STO, mnuDiagramaViewScale_STO}
            : std::vector<CommandId>{mnuFormaViewScale_GOST, mnuDiagramaViewScale_GOST})
    SetChecked(other, false);
  // One setting stands for all four marks, so SaveMark is not called here: it holds the name of
  // the checked standard, or an empty text once the click has cleared it.
  SaveSetting(QStringLiteral("FormaRotor"), QStringLiteral("Dopusk"),
              now ? (gost ? QStringLiteral("ГОСТ") : QStringLiteral("СТО")) : QString());
  if (fromDiagram) {
    CallViewHook(ViewHook::FormaRotorDiagramBuildFormaRotorDiagram);
    // The clicked menu's own view is redrawn unconditionally, the other one only while its loaded
    // flag is set.
    if (ViewFormaRotorLoaded) CallViewHook(ViewHook::FormaRotorBuildFormaRotor);
  } else {
    CallViewHook(ViewHook::FormaRotorBuildFormaRotor);
    if (ViewFormaRotorDiagramLoaded) CallViewHook(ViewHook::FormaRotorDiagramBuildFormaRotorDiagram);
  }
}

void mnuSignalStatusBarParameter_Click() {
  Flip(mnuSignalStatusBarParameter);
  CallViewHook(ViewHook::SignalFormResize);
  // The panel is filled only after the resize, and only when the click has switched it on.
  if (Checked(mnuSignalStatusBarParameter)) CallViewHook(ViewHook::SignalOutStatusBarParameter);
}

void mnuSpectrStatusBarParameter_Click() {
  Flip(mnuSpectrStatusBarParameter);
  CallViewHook(ViewHook::SpectrFormResize);
  if (Checked(mnuSpectrStatusBarParameter) && ViewSpectrLoaded)
    CallViewHook(ViewHook::SpectrOutStatusBarParameter);
}

void mnuSignalViewColorProperty_Click() {
  Flip(mnuSignalViewColorProperty);
  if (Checked(mnuSignalViewColorProperty)) {
    if (ShowColorProperty) ShowColorProperty();
  } else {
    // Clearing the mark closes the window, which is identified by the address of its loaded flag.
    formhost::UnloadByFlag(&ViewColorPropertyLoaded);
  }
}

void mnuTraectoriaOtmetchick_Click() {
  SetChecked(mnuTraectoriaOtmetchick, !Checked(mnuTraectoriaOtmetchick));
  // The global copy of the mark is brought up to date before the redraw hook runs.
  TraectoriaOtmetchick = Checked(mnuTraectoriaOtmetchick);
  SaveMark(mnuTraectoriaOtmetchick);
  CallViewHook(ViewHook::TraectoriaBuildTraectoria);
}

// Unlike the groups in kRadios, a click on the checked item clears the group. With item 2 checked,
// clicking 2 passes -1 to SetRadio and stores 0, while clicking 3 checks and stores 3.
void mnuSpectrEvaluation_Click(int index) {
  const bool was = Checked(mnuSpectrEvaluation, index);
  SetRadio(mnuSpectrEvaluation, was ? -1 : index);
  SaveIndex(mnuSpectrEvaluation, was ? 0 : index);
  CallViewHook(ViewHook::SpectrBuildSpectr);
}

}  // namespace

// Can be called again: the handlers are registered anew, while the static flag keeps the signal
// connections to a single set.
void InstallPopupCommands() {
  for (const OptionDef& t : kToggles) {
    const OptionDef def = t;
    OnCommandProc(def.id, [def] {
      Flip(def.id);
      CallViewHook(def.redraw);
    });
  }
  for (const OptionDef& r : kRadios) {
    const OptionDef def = r;
    OnCommandProcIndex(def.id, [def](int index) {
      SetRadio(def.id, index);
      SaveIndex(def.id, index);
      CallViewHook(def.redraw);
    });
  }
  OnCommandProc(mnuSignalStatusBarParameter, mnuSignalStatusBarParameter_Click);
  OnCommandProc(mnuSpectrStatusBarParameter, mnuSpectrStatusBarParameter_Click);
  OnCommandProc(mnuSignalScaleY1, [] { ScaleY(mnuSignalScaleY1, mnuSignalScaleYall); });
  OnCommandProc(mnuSignalScaleYall, [] { ScaleY(mnuSignalScaleYall, mnuSignalScaleY1); });
  OnCommandProc(mnuSignalViewColorProperty, mnuSignalViewColorProperty_Click);
  OnCommandProc(mnuTraectoriaOtmetchick, mnuTraectoriaOtmetchick_Click);
  OnCommandProcIndex(mnuSpectrEvaluation, mnuSpectrEvaluation_Click);
  OnCommandProc(mnuFormaViewScale_STO, [] { Tolerance(false, false); });
  OnCommandProc(mnuFormaViewScale_GOST, [] { Tolerance(true, false); });
  OnCommandProc(mnuDiagramaViewScale_STO, [] { Tolerance(false, true); });
  OnCommandProc(mnuDiagramaViewScale_GOST, [] { Tolerance(true, true); });
  // The column switches of the table are not stored: the click's own flip
  // of the mark is the switch.
  OnCommandIndex(mnuTableViewCol, [](int) { CallViewHook(ViewHook::TableBuildData); });
  // The copy items run File > "Копировать" and are enabled as it is.
  static bool linked = false;
  for (const CommandId id : kCopyItems) {
    OnCommand(id, [] { RunCommand(mnuFileCopy); });
    // Greyed with File > "Копировать", for its reason.
    const auto follow = [id] { SetEnabledWhy(id, Enabled(mnuFileCopy), Action(mnuFileCopy)->statusTip()); };
    // The signal reports later changes only, so the present state is copied once by hand.
    follow();
    if (!linked) QObject::connect(Action(mnuFileCopy), &QAction::changed, Action(id), follow);
  }
  linked = true;
}

// For procedures that change the mark themselves. Qt flips a checkable action before its handler
// runs; that flip is undone first, so the procedure sees the mark as it was before the click.
void OnCommandProc(CommandId id, std::function<void()> procedure) {
  OnCommand(id, [id, procedure] {
    QAction* a = Action(id);
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    procedure();
  });
}

// The same for an item of an array, with its index handed on. mnuSpectrEvaluation_Click depends on
// this to tell a click on the checked item from a click on another.
void OnCommandProcIndex(CommandId id, std::function<void(int)> procedure) {
  OnCommandIndex(id, [id, procedure](int index) {
    QAction* a = Action(id, index);
    if (a && a->isCheckable()) a->setChecked(!a->isChecked());
    procedure(index);
  });
}
