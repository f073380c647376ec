// How the main window opens the other subsystems' windows without naming their classes: each
// subsystem serves its command from its Install function with these helpers (disabled until then).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "core/modHost.h"

// Brings a window to the front with the focus: a child view's sub-window
// becomes the active one of the MDI area; any other window is shown,
// raised and activated.
void ActivateWindow(QWidget* window);

// Modeless, owned by the main window: loaded when needed, else shown and raised again.
template <class Form>
Form* LaunchOwned() {
  return Form::Show(Host().Window());
}

// A child window of the MDI area (it adds itself with Host().AddView); an open one is activated.
template <class Form>
Form* LaunchChild() {
  Form* f = Form::Instance();
  if (!f) f = Form::Load(Host().Window());
  ActivateWindow(f);
  return f;
}

// The child view windows that the View menu, the plug-in menu and the
// layouts open.
enum class ChildView {
  Signal,      // frmViewSignal, View > "Сигнал" (F5)
  Spectr,      // frmViewSpectr, "Спектр" (F6)
  Spectrum,    // frmViewSpectrum, "Каскад спектров" (F7)
  Traectoria,  // frmViewTraectoria, "Траектория" (F8)
  FormaRotor,  // frmViewFormaRotor, "Форма ротора" (Ctrl+F5), computed first
  FormaRotorDiagram,  // frmViewFormaRotorDiagram, "Диаграмма формы ротора" (Ctrl+F6), computed first
  FormaRotorSpectr,  // frmViewFormaRotorSpectr, "Спектр формы ротора" (Ctrl+F7), computed first
  Parameters,        // frmViewParameters, "Параметры"
  Table,             // frmViewTable, "Таблица"
  PluginAF,          // frmPluginAF, Plug-in > "АФХ"
  Count
};

// Registers how a child view is shown (open or activate, returning the view)
// and serves its menu command: the plain views open or activate, the three
// rotor-form views first compute the rotor form unless one of them is open.
void ServeChildView(ChildView view, std::function<QWidget*()> show);
template <class Form>
void ServeChildView(ChildView view) {
  ServeChildView(view, [] { return static_cast<QWidget*>(LaunchChild<Form>()); });
}
bool ChildViewServed(ChildView view);
// Opens (or activates) a child view without any computation, as the layouts
// do; nullptr when nothing serves it.
QWidget* OpenChildView(ChildView view);

// Setup > "Настройка каналов" (F2): shows the dialog, then, when the active
// channel is switched off, makes the first switched-on channel active.
void ServeSetupChannels(std::function<void()> show);
void mnuSetupChannels_Click();
// Service > "Информация АЦП": probes the module (E14-140, then E-502); with
// no module and the reminder on it warns and opens nothing.
void ServeHelpADC(std::function<void()> show);
void mnuHelpADC_Click();
// Help > "О программе": probes the E14-140, warns when it is missing and the
// reminder is on, then shows the about box in any case.
void ServeHelpAbout(std::function<void()> show);
void mnuHelpAbout_Click();

// Windows the main window shows or closes by itself, set by the subsystem
// that builds each (empty: nothing is shown).
// The channel legend of the signal view (frmViewColorProperty), owned.
extern std::function<void()> ShowColorProperty;
// The record date and time editor (frmEditDateTime), owned, modeless.
extern std::function<void()> ShowEditDateTime;
// The same editor for a marker's moment, in a window of its own modal over
// `owner`: the moment after "ОК", nothing after "Закрыть" (the record's
// window and moment stay as they are).
extern std::function<std::optional<double>(QWidget* owner, double moment)> EditMomentModal;
