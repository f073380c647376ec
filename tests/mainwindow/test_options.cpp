// Pop-up menu options, the view-mode procedures, the View menu switches,
// the background presets, the launchers and the shortcuts.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QToolBar>
#include <map>

#include "core/KeyedStatusBar.h"
#include "core/modDialogs.h"
#include "core/modRnd.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "main_fixture.h"
#include "mainwindow/modLaunchers.h"
#include "model/modLanguage.h"

namespace {

// Counts the calls of refresh hooks made while their owner exists.
class HookLog {
 public:
  // Counting starts here: a hook that was not opened adds nothing to the log. The lambda captures
  // `this`, so the log must stay at one address; its QObject member rules out copying and moving.
  void Open(ViewHook h) {
    RegisterViewHook(h, &owner_, [this, h](int) { ++calls_[h]; });
  }
  // Uses find rather than operator[], which would not compile in a const method, so a hook that
  // was opened but never run reads as 0.
  int Calls(ViewHook h) const {
    auto it = calls_.find(h);
    return it == calls_.end() ? 0 : it->second;
  }
  // Sums over all opened hooks. Compared with Calls() of one hook, it shows whether another opened
  // hook ran as well.
  int Total() const {
    int n = 0;
    for (const auto& [h, c] : calls_) n += c;
    return n;
  }
  void Clear() { calls_.clear(); }

 private:
  QObject owner_;
  // Filled by operator[] in the lambda, so an entry appears at a hook's first call, not when it is
  // opened.
  std::map<ViewHook, int> calls_;
};

// Adds nothing to the shared fixture but the suite's name; `main`, used by BarSwitches, comes from
// the base class.
class Options : public mainfixture::MainWindowTest {};

}  // namespace

// Each row is pressed twice. The first press turns the mark on with no hook opened by the row, the
// second turns it off with two hooks opened, so both stored values and the redraw are checked.
TEST_F(Options, TogglesStoreTheirKeyAndRedrawOnlyTheirOpenView) {
  struct Case {
    CommandId id;
    const char* section;
    const char* key;
    // The one hook that must run when the mark changes: a FormResize hook for the status bars and
    // the control item, a Build hook for the rest.
    ViewHook redraw;
  };
  const Case cases[] = {
      {mnuSignalControl, "Signal", "Control", ViewHook::SignalFormResize},
      {mnuSignalStatusBar, "Signal", "StatusBar", ViewHook::SignalFormResize},
      {mnuSignalScaleX, "Signal", "ScaleX", ViewHook::SignalBuildSignal},
      {mnuSignalLineCenter, "Signal", "LineCenter", ViewHook::SignalBuildSignal},
      {mnuSignalLineZero, "Signal", "LineZero", ViewHook::SignalBuildSignal},
      {mnuSignalOtmetchickLine, "Signal", "OtmetchickLine", ViewHook::SignalBuildSignal},
      {mnuSignalBeginPoint, "Signal", "BeginPoint", ViewHook::SignalBuildSignal},
      {mnuSignalOtmetchick, "Signal", "Otmetchick", ViewHook::SignalBuildSignal},
      {mnuSpectrStatusBar, "Spectr", "StatusBar", ViewHook::SpectrFormResize},
      {mnuSpectrLinesProbeFreq, "Spectr", "ViewLinesProbeFreq", ViewHook::SpectrBuildSpectr},
      {mnuSpectrumStatusBar, "Spectrum", "StatusBar", ViewHook::SpectrumFormResize},
      {mnuTraectoriaStatusBar, "Traectoria", "StatusBar", ViewHook::TraectoriaFormResize},
      {mnuTraectoriaFirstGarmonic, "Traectoria", "TraectoriaFirstGarmonic",
       ViewHook::TraectoriaBuildTraectoria},
      {mnuTraectoriaCenterRotor, "Traectoria", "CenterRotor", ViewHook::TraectoriaBuildTraectoria},
      {mnuTraectoriaBeginPoint, "Traectoria", "BeginPoint", ViewHook::TraectoriaBuildTraectoria},
      {mnuTraectoriaOtmetchick, "Traectoria", "TraectoriaOtmetchick", ViewHook::TraectoriaBuildTraectoria},
      {mnuDiagramaViewColor, "FormaRotor", "DiagramaViewColor",
       ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
      {mnuDiagramaValue, "FormaRotor", "DiagramaValue", ViewHook::FormaRotorDiagramBuildFormaRotorDiagram},
      {mnuFormaViewColor, "FormaRotor", "FormaViewColor", ViewHook::FormaRotorBuildFormaRotor},
      {mnuFormaValue, "FormaRotor", "FormaValue", ViewHook::FormaRotorBuildFormaRotor},
      {mnuSpectrFormsValue, "FormaRotor", "SpectrFormsValue",
       ViewHook::FormaRotorSpectrBuildFormaSpectrForms},
  };
  for (const Case& c : cases) {
    // Adds the command's name to a failure message, since all rows share the same checks.
    SCOPED_TRACE(FindCommand(c.id)->name);
    // A known start: the first press must turn the mark on, whatever state the command had before.
    SetChecked(c.id, false);
    {
      // The view is closed: only the mark and the store change.
      HookLog closed;
      Trigger(c.id);
      EXPECT_TRUE(Checked(c.id));
      EXPECT_EQ(GetSetting(c.section, c.key), "True");
      EXPECT_EQ(closed.Total(), 0);
    }
    HookLog views;
    views.Open(c.redraw);
    // A second hook that must stay silent. It has to differ from the row's own: for
    // mnuSignalScaleX, which redraws through SignalBuildSignal, it is SpectrBuildSpectr; for
    // mnuSpectrStatusBar it is SignalBuildSignal.
    views.Open(c.redraw == ViewHook::SignalBuildSignal ? ViewHook::SpectrBuildSpectr
                                                       : ViewHook::SignalBuildSignal);
    Trigger(c.id);
    EXPECT_FALSE(Checked(c.id));
    EXPECT_EQ(GetSetting(c.section, c.key), "False");
    // One call for the expected hook and a total of one together prove that the second hook was
    // not called.
    EXPECT_EQ(views.Calls(c.redraw), 1);
    EXPECT_EQ(views.Total(), 1);  // no other view redraws
  }
  // The loop leaves each item unchecked, so the global that goes with mnuTraectoriaOtmetchick must
  // be false by now.
  EXPECT_FALSE(TraectoriaOtmetchick);  // copied from the mark
}

TEST_F(Options, ParameterBarsAndScales) {
  HookLog views;
  views.Open(ViewHook::SignalFormResize);
  views.Open(ViewHook::SignalOutStatusBarParameter);
  // Starts from off, so the presses below go on, then off, and the counts can be followed: the
  // resize runs on both, the refill only on the first.
  SetChecked(mnuSignalStatusBarParameter, false);
  Trigger(mnuSignalStatusBarParameter);
  EXPECT_EQ(GetSetting("Signal", "StatusBarParameter"), "True");
  EXPECT_EQ(views.Calls(ViewHook::SignalFormResize), 1);
  EXPECT_EQ(views.Calls(ViewHook::SignalOutStatusBarParameter), 1);
  Trigger(mnuSignalStatusBarParameter);  // now off: resize only
  EXPECT_EQ(views.Calls(ViewHook::SignalFormResize), 2);
  EXPECT_EQ(views.Calls(ViewHook::SignalOutStatusBarParameter), 1);

  // The spectrum's bar is refilled only while its window is open.
  views.Open(ViewHook::SpectrOutStatusBarParameter);
  SetChecked(mnuSpectrStatusBarParameter, false);
  // The hook is open here while the flag is false, so the zero below shows that the flag decides,
  // not the presence of a hook.
  ViewSpectrLoaded = false;
  Trigger(mnuSpectrStatusBarParameter);
  EXPECT_EQ(views.Calls(ViewHook::SpectrOutStatusBarParameter), 0);
  // Turns the mark off again, so that the next press switches it on, this time with the flag set.
  // Only a press that switches on can refill the bar.
  Trigger(mnuSpectrStatusBarParameter);
  ViewSpectrLoaded = true;
  Trigger(mnuSpectrStatusBarParameter);
  EXPECT_EQ(views.Calls(ViewHook::SpectrOutStatusBarParameter), 1);
  // The flag was set by hand with no spectrum window behind it, so it is put back by hand too.
  ViewSpectrLoaded = false;

  // Y scales: checking one clears the other; both may end up clear.
  SetChecked(mnuSignalScaleY1, true);
  // Starts with Y1 checked and Yall clear, so one press of Yall has to change both marks.
  SetChecked(mnuSignalScaleYall, false);
  Trigger(mnuSignalScaleYall);
  EXPECT_TRUE(Checked(mnuSignalScaleYall));
  EXPECT_FALSE(Checked(mnuSignalScaleY1));
  EXPECT_EQ(GetSetting("Signal", "ScaleYall"), "True");
  // The scale that was cleared is stored as well; otherwise both scales would read "True" from the
  // settings.
  EXPECT_EQ(GetSetting("Signal", "ScaleY1"), "False");
  Trigger(mnuSignalScaleYall);
  EXPECT_FALSE(Checked(mnuSignalScaleYall));
  EXPECT_FALSE(Checked(mnuSignalScaleY1));
  // Pressing the checked scale clears it and does not bring Y1 back, which is how both end up
  // clear.
  EXPECT_EQ(GetSetting("Signal", "ScaleYall"), "False");
}

TEST_F(Options, CursorTypes) {
  HookLog views;
  views.Open(ViewHook::SignalBuildSignal);
  views.Open(ViewHook::SignalSetTypeMouseCursor);
  // Index -1 leaves no item checked, so the press of item 0 below is a selection and not a
  // switching off.
  SetRadio(mnuSignalCursor, -1);
  // Marker values: they must survive the changes of cursor type and become 0 only when the cursor
  // is switched off.
  SelectBegin = 10;
  SelectEnd = 20;
  Trigger(mnuSignalCursor, 0);  // "Свободный": free cursor
  EXPECT_TRUE(Checked(mnuSignalCursor, 0));
  EXPECT_EQ(GetSetting("Signal", "Cursor"), "0");
  EXPECT_EQ(SelectBegin, 10);
  Trigger(mnuSignalCursor, 1);  // "Привязанный" moves the mark, the selection stays
  EXPECT_EQ(CheckedIndex(mnuSignalCursor), 1);
  EXPECT_EQ(GetSetting("Signal", "Cursor"), "1");
  EXPECT_EQ(SelectEnd, 20);
  // The procedure is called directly with the index that is already checked. It treats that as
  // switching off, stores -1 and resets both ends of the selection.
  SetTypeCursorViewSignal(1);  // the checked one again: off, selection gone
  EXPECT_EQ(CheckedIndex(mnuSignalCursor), -1);
  EXPECT_EQ(GetSetting("Signal", "Cursor"), "-1");
  EXPECT_EQ(SelectBegin, 0);
  EXPECT_EQ(SelectEnd, 0);
  // Three changes were made: to 0, to 1, and from 1 to off. Each one redraws the signal once and
  // sets the mouse cursor once.
  EXPECT_EQ(views.Calls(ViewHook::SignalBuildSignal), 3);
  EXPECT_EQ(views.Calls(ViewHook::SignalSetTypeMouseCursor), 3);

  SelectBegin = 5;
  Trigger(mnuSpectrCursor, 1);
  // The second press of the same item clears the mark, as with the signal's cursor, but without
  // touching SelectBegin.
  Trigger(mnuSpectrCursor, 1);
  EXPECT_EQ(CheckedIndex(mnuSpectrCursor), -1);
  EXPECT_EQ(GetSetting("Spectr", "Cursor"), "-1");
  EXPECT_EQ(SelectBegin, 5);  // the spectrum's cursor leaves the selection
}

TEST_F(Options, DrawingTypes) {
  HookLog views;
  views.Open(ViewHook::SpectrBuildSpectr);
  views.Open(ViewHook::SpectrumBuildCascadeSpectrum);
  // The two flags differ on purpose: both hooks are open, so only the flags can explain why the
  // spectrum redraws and the cascade does not.
  ViewSpectrLoaded = true;
  ViewSpectrumLoaded = false;
  Trigger(mnuSpectrViewType, 0);
  EXPECT_EQ(SpectrViewType, 0);
  EXPECT_EQ(CheckedIndex(mnuSpectrViewType), 0);
  EXPECT_EQ(GetSetting("Spectr", "SpectrViewType"), "0");
  Trigger(mnuSpectrViewType, 0);  // the checked type stays checked
  EXPECT_EQ(CheckedIndex(mnuSpectrViewType), 0);
  // The second press changed no mark but still redrew, hence two calls for two presses.
  EXPECT_EQ(views.Calls(ViewHook::SpectrBuildSpectr), 2);
  // The cascade closed: mark and store only.
  Trigger(mnuSpectrumViewType, 0);
  EXPECT_EQ(SpectrumViewType, 0);
  EXPECT_EQ(GetSetting("Spectrum", "SpectrumViewType"), "0");
  EXPECT_EQ(views.Calls(ViewHook::SpectrumBuildCascadeSpectrum), 0);
  // A stored value outside the items counts as the graph.
  SpectrumViewTypeChange(7);
  EXPECT_EQ(SpectrumViewType, 1);
  EXPECT_EQ(CheckedIndex(mnuSpectrumViewType), 1);
  ViewSpectrLoaded = false;
}

TEST_F(Options, RadiosEvaluationAndTolerance) {
  Trigger(mnuSpectrGarmonicaN, 20);
  EXPECT_EQ(GetSetting("Spectr", "ViewGarmonic"), "20");
  // Goes from 20 to 0, so item 0 becomes checked by a real change before the repeated press below.
  Trigger(mnuSpectrGarmonicaN, 0);
  EXPECT_EQ(GetSetting("Spectr", "ViewGarmonic"), "0");
  EXPECT_EQ(CheckedIndex(mnuSpectrGarmonicaN), 0);
  Trigger(mnuSpectrGarmonicaN, 0);  // radio: the checked one stays
  EXPECT_EQ(CheckedIndex(mnuSpectrGarmonicaN), 0);
  Trigger(mnuDiagramaView, 2);
  EXPECT_EQ(GetSetting("FormaRotor", "DiagramaView"), "2");
  Trigger(mnuFormaView, 0);
  EXPECT_EQ(GetSetting("FormaRotor", "FormaView"), "0");

  Trigger(mnuSpectrEvaluation, 2);
  EXPECT_EQ(CheckedIndex(mnuSpectrEvaluation), 2);
  EXPECT_EQ(GetSetting("Spectr", "Evaluation"), "2");
  Trigger(mnuSpectrEvaluation, 2);  // the checked one clears all
  EXPECT_EQ(CheckedIndex(mnuSpectrEvaluation), -1);
  // With nothing checked the stored value is "0", unlike the cursors, which store "-1".
  EXPECT_EQ(GetSetting("Spectr", "Evaluation"), "0");

  HookLog views;
  views.Open(ViewHook::FormaRotorBuildFormaRotor);
  views.Open(ViewHook::FormaRotorDiagramBuildFormaRotorDiagram);
  ViewFormaRotorLoaded = true;
  // The rotor form's flag is on and the diagram's is off, which separates the two ways a view gets
  // redrawn in the steps below.
  ViewFormaRotorDiagramLoaded = false;
  // The tolerance is one setting shown in two menus: pressing the diagram's item also checks its
  // twin in the form's menu.
  Trigger(mnuDiagramaViewScale_GOST);
  EXPECT_TRUE(Checked(mnuDiagramaViewScale_GOST));
  EXPECT_TRUE(Checked(mnuFormaViewScale_GOST));
  EXPECT_EQ(Dopusk1, 5);
  EXPECT_EQ(Dopusk2, 10);
  EXPECT_EQ(GetSetting("FormaRotor", "Dopusk"), "ГОСТ");
  // The diagram redraws although its flag is off, because the item pressed is its own. The rotor
  // form is the other view here and redraws by its flag.
  EXPECT_EQ(views.Calls(ViewHook::FormaRotorDiagramBuildFormaRotorDiagram), 1);
  EXPECT_EQ(views.Calls(ViewHook::FormaRotorBuildFormaRotor), 1);
  // Pressed from the form's menu this time. Choosing one standard must clear the other in both
  // menus, not only in the menu used.
  Trigger(mnuFormaViewScale_STO);
  EXPECT_FALSE(Checked(mnuDiagramaViewScale_GOST));
  EXPECT_FALSE(Checked(mnuFormaViewScale_GOST));
  EXPECT_TRUE(Checked(mnuDiagramaViewScale_STO));
  EXPECT_EQ(GetSetting("FormaRotor", "Dopusk"), "СТО");
  EXPECT_EQ(views.Calls(ViewHook::FormaRotorDiagramBuildFormaRotorDiagram), 1);  // its flag is off
  Trigger(mnuFormaViewScale_STO);  // cleared: limits stay the standard's
  EXPECT_FALSE(Checked(mnuFormaViewScale_STO));
  EXPECT_FALSE(Checked(mnuDiagramaViewScale_STO));
  EXPECT_EQ(GetSetting("FormaRotor", "Dopusk"), "");
  // 3 and 8 are the limits set by the STO item; clearing the mark does not bring back the 5 and 10
  // of the other standard.
  EXPECT_EQ(Dopusk1, 3);
  EXPECT_EQ(Dopusk2, 8);
  ViewFormaRotorLoaded = false;

  // Table columns: the mark and the table only, nothing stored.
  views.Open(ViewHook::TableBuildData);
  // A precondition: column 4 must start checked, or the press below would switch it on and the
  // next check would fail for a misleading reason.
  ASSERT_TRUE(Checked(mnuTableViewCol, 4));
  Trigger(mnuTableViewCol, 4);
  EXPECT_FALSE(Checked(mnuTableViewCol, 4));
  EXPECT_EQ(views.Calls(ViewHook::TableBuildData), 1);
}

TEST_F(Options, OverlayAndLegend) {
  int legends = 0;
  // The callback holds a reference to the local counter, so it has to be removed before the test
  // returns.
  ShowColorProperty = [&] { ++legends; };
  for (int i = 1; i <= 8; ++i) ChannelOn(i) = 1;
  // Channels 2, 5 and 7 are shown. Channel 5 is also the active one, so it alone must remain when
  // the overlay goes off.
  for (int i = 1; i <= 32; ++i) ChannelActive(i) = (i == 2 || i == 5 || i == 7) ? 1 : 0;
  ActiveChannel = 5;
  SetChecked(mnuSignalViewColorProperty, true);
  Trigger(mnuViewImposition);  // on: the shown channels stay
  EXPECT_TRUE(Imposition);
  EXPECT_EQ(GetSetting("Config", "Imposition"), "True");
  EXPECT_EQ(ChannelActive(2) + ChannelActive(5) + ChannelActive(7), 3);
  EXPECT_EQ(legends, 1);
  EXPECT_TRUE(Enabled(mnuSignalViewColorProperty));
  // The toolbar button follows the menu command, so both show the same overlay state.
  EXPECT_TRUE(Action(tbImposition)->isChecked());
  // The toolbar reaches the same switch by its button key and not through the menu's action.
  ToolbarChannels_ButtonClick("Imposition");  // off: only the active channel stays
  EXPECT_FALSE(Imposition);
  EXPECT_FALSE(Checked(mnuViewImposition));
  // Channels 2 and 7 drop to 0 and 5 stays at 1. The loop covers all 32 because the setting is
  // stored for each channel, including those that were not shown.
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(ChannelActive(i), i == 5 ? 1 : 0);
    EXPECT_EQ(GetSetting("Channel", QStringLiteral("Active%1").arg(i)), i == 5 ? "1" : "0");
  }
  EXPECT_FALSE(Enabled(mnuSignalViewColorProperty));
  // Without the legend item checked, no legend.
  SetChecked(mnuSignalViewColorProperty, false);
  // Switches the overlay on again. The legend count stays at 1, and the scan below has an overlay
  // to switch off.
  Trigger(mnuViewImposition);
  EXPECT_EQ(legends, 1);
  // Scanning switches the overlay off and leaves the channels.
  for (int i = 1; i <= 32; ++i) ChannelActive(i) = (i == 3 || i == 5) ? 1 : 0;
  Trigger(mnuViewScan);
  EXPECT_FALSE(Imposition);
  EXPECT_FALSE(Checked(mnuViewImposition));
  EXPECT_EQ(GetSetting("Config", "Imposition"), "False");
  EXPECT_EQ(ChannelActive(3), 1);
  ShowColorProperty = nullptr;
}

TEST_F(Options, BarSwitches) {
  struct Case {
    CommandId id;
    QWidget* bar;
    const char* key;
  };
  for (const Case& c : {Case{mnuViewToolbarMain, main->ToolbarMain, "ViewToolbarMain"},
                        Case{mnuViewToolbarChannels, main->ToolbarChannels, "ViewToolbarChannels"},
                        Case{mnuViewStatusBar, main->StatusBar, "ViewStatusBar"}}) {
    // Starts from checked, so the first press hides the bar and the second shows it again.
    SetChecked(c.id, true);
    Trigger(c.id);
    EXPECT_FALSE(Checked(c.id));
    // isHidden() reads the bar's own hidden state, so the check does not depend on the main window
    // being on screen.
    EXPECT_TRUE(c.bar->isHidden());
    EXPECT_EQ(GetSetting("Config", c.key), "False");
    Trigger(c.id);
    EXPECT_FALSE(c.bar->isHidden());
    EXPECT_EQ(GetSetting("Config", c.key), "True");
  }
}

TEST_F(Options, Backgrounds) {
  HookLog views;
  for (const ViewHook h : {ViewHook::SignalDrawBackground, ViewHook::SignalBuildSignal,
                           ViewHook::TraectoriaDrawBackground, ViewHook::TraectoriaBuildTraectoria})
    views.Open(h);
  // Only the signal view counts as open. All four hooks are registered, so the zero for the
  // trajectory comes from its flag.
  ViewSignalLoaded = true;
  ViewTraectoriaLoaded = false;
  Trigger(mnuViewColorBack, 1);
  EXPECT_EQ(ColorBackKitSel, 1);
  EXPECT_EQ(CheckedIndex(mnuViewColorBack), 1);
  EXPECT_EQ(GetSetting("Config", "ColorBackKitSel"), "1");
  // The components are numbered from 1 and the array from 0: ColorBackKit1 is compared with
  // standard[0], "103".
  const char* standard[] = {"103", "111", "131", "152", "144", "124"};
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(GetSetting("Config", QStringLiteral("ColorBackKit%1").arg(k)), standard[k - 1]);
  EXPECT_EQ(views.Calls(ViewHook::SignalDrawBackground), 1);
  EXPECT_EQ(views.Calls(ViewHook::SignalBuildSignal), 1);
  EXPECT_EQ(views.Calls(ViewHook::TraectoriaDrawBackground), 0);  // closed
  // White keeps the stored components.
  Trigger(mnuViewColorBack, 0);
  EXPECT_EQ(GetSetting("Config", "ColorBackKitSel"), "0");
  // Still the first component of preset 1: choosing white changes the selection alone.
  EXPECT_EQ(GetSetting("Config", "ColorBackKit1"), "103");
  // The random preset draws from the program's generator: two presses give
  // two gradients, each stored in full and in 0..255.
  Randomize(7);
  std::vector<double> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(Rnd());
  Randomize(7);
  for (int press = 0; press < 2; ++press) {
    Trigger(mnuViewColorBack, 5);
    for (int k = 1; k <= 6; ++k) {
      // Press 0 uses draws 0 to 5 and press 1 draws 6 to 11; for press 1 and k = 3 the index is 1
      // * 6 + 3 - 1 = 8.
      const double x = expected[static_cast<std::size_t>(press * 6 + k - 1)] * 255;
      const long want = std::lround(x);
      // The match must be exact unless the value lies on a half, where rounding rules differ:
      // 126.5 gives 127 with lround but 126 when rounding to even. Only then is a difference of 1
      // accepted.
      EXPECT_NEAR(ColorBackKit(5, k), want, std::abs(x - std::floor(x) - 0.5) < 1e-9 ? 1 : 0);
      EXPECT_GE(ColorBackKit(5, k), 0);
      EXPECT_LE(ColorBackKit(5, k), 255);
      EXPECT_EQ(GetSetting("Config", QStringLiteral("ColorBackKit%1").arg(k)),
                QString::number(ColorBackKit(5, k)));
    }
  }
  ViewSignalLoaded = false;
  // Ctrl+A is the random preset.
  EXPECT_EQ(Action(mnuViewColorBack, 5)->shortcut(), QKeySequence("Ctrl+A"));
}

TEST_F(Options, ChannelSetupActivatesAChannelThatIsOn) {
  int shown = 0;
  ServeSetupChannels([&] { ++shown; });
  // Two channels are on, so the test also shows which one is picked: 3, the lower, and not 9.
  for (int i = 1; i <= 32; ++i) ChannelOn(i) = (i == 3 || i == 9) ? 1 : 0;
  ActiveChannel = 1;  // switched off
  Trigger(mnuSetupChannels);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ActiveChannel, 3);
  // The new active channel is stored too, not just changed in memory.
  EXPECT_EQ(GetSetting("Config", "FirstChannelActive"), "3");
  ToolbarChannels_ButtonClick("Setup");  // channel 3 is on: nothing else
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(ActiveChannel, 3);
  // With no channel on there is nothing to move to, so the active channel keeps its number even
  // though it is off.
  for (int i = 1; i <= 32; ++i) ChannelOn(i) = 0;
  ActiveChannel = 3;
  Trigger(mnuSetupChannels);  // nothing on: nothing changes
  EXPECT_EQ(ActiveChannel, 3);
}

TEST_F(Options, ModuleProbes) {
  // A module that is not there (the simulated driver with no slot).
  QTemporaryDir dir;
  const QString config = dir.filePath("sim.ini");
  {
    // The inner block closes the file, so its text is written out before the probe reads it.
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[module]\nSlot=none\n");
  }
  // Has to be set before the first probe. The directory object lives to the end of the test, so
  // the path stays valid while the variable is in use.
  qputenv("KELVORA_E140_SIM", config.toLocal8Bit());
  LoadLanguage();
  int info = 0, about = 0;
  ServeHelpADC([&] { ++info; });
  ServeHelpAbout([&] { ++about; });
  // Without this callback no E-502 can be found, so the missing simulated module alone decides the
  // result.
  ServicesFromAbove().DetectE502 = nullptr;
  ReminderDetectADC = true;
  dialogs::Script::ClearShown();
  // The answer is queued before the press, since the dialog is expected while Trigger is still
  // running.
  dialogs::Script::Push(vbOK);
  Trigger(mnuHelpADC);
  // An ASSERT, because the lines below index the first dialog.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, MessageText(1));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].title, MessageText(5));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].icon(), vbExclamation);
  EXPECT_EQ(info, 0);
  // An E-502 instead: the window opens for it.
  ServicesFromAbove().DetectE502 = [] {
    ADCName = "E502";
    return std::int32_t{0};
  };
  ToolbarMain_ButtonClick("ADC");
  EXPECT_EQ(info, 1);
  EXPECT_EQ(ADCName, "E502");
  ServicesFromAbove().DetectE502 = nullptr;
  // With the reminder off the window opens without a module.
  ReminderDetectADC = false;
  Trigger(mnuHelpADC);
  EXPECT_EQ(info, 2);
  // The about box warns and opens anyway.
  ReminderDetectADC = true;
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbOK);
  Trigger(mnuHelpAbout);
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(about, 1);
  // The simulated module answers: no box, ADCName "E14".
  qunsetenv("KELVORA_E140_SIM");
  dialogs::Script::ClearShown();
  // Removes the "E502" left by the callback above, so that "E14" can only come from this probe.
  ADCName.clear();
  Trigger(mnuHelpADC);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(ADCName, "E14");
  EXPECT_EQ(info, 3);
}

TEST_F(Options, RotorFormWindowsComputeFirst) {
  // Records which window was asked for, 0 for the rotor form and 2 for its spectrum, so one list
  // shows both the choice and the number of openings.
  std::vector<int> opened;
  ServeChildView(ChildView::FormaRotor, [&]() -> QWidget* {
    opened.push_back(0);
    return nullptr;
  });
  ServeChildView(ChildView::FormaRotorSpectr, [&]() -> QWidget* {
    opened.push_back(2);
    return nullptr;
  });
  // The active channel is no turn coil: the library refuses, nothing opens.
  SignalDataN = 1000;
  ChannelType(1) = 5;
  ChannelType(4) = 4;
  ChannelOn(4) = 1;
  ActiveChannel = 1;
  // Both commands are enabled first, so that a window that stays closed is the result of the
  // refused computation and not of a disabled item.
  SetEnabled(mnuViewFormaRotor, true);
  SetEnabled(mnuViewFormaRotorSpectr, true);
  Trigger(mnuViewFormaRotor);
  EXPECT_TRUE(opened.empty());
  // With another rotor-form window open the results are there: it opens at
  // once.
  ViewFormaRotorLoaded = true;
  // The flag of the rotor form is enough to open the spectrum window: the channels are unchanged
  // since the refusal above, so the computation was not asked again.
  Trigger(mnuViewFormaRotorSpectr);
  EXPECT_EQ(opened, (std::vector<int>{2}));
  ViewFormaRotorLoaded = false;
}

TEST_F(Options, Shortcuts) {
  const std::vector<std::pair<QAction*, const char*>> keys = {
      {Action(mnuFileRecord), "F9"},
      {Action(mnuViewSignal), "F5"},
      {Action(mnuViewSpectr), "F6"},
      {Action(mnuViewSpectrum), "F7"},
      {Action(mnuViewTraectoia), "F8"},
      {Action(mnuViewFormaRotor), "Ctrl+F5"},
      {Action(mnuViewFormaRotorDiagram), "Ctrl+F6"},
      {Action(mnuViewFormaRotorSpectr), "Ctrl+F7"},
      {Action(mnuSetupChannels), "F2"},
      {Action(mnuSetupObject), "F3"},
      {Action(mnuSetupRecord), "F4"},
      {Action(mnuSetupCheckF), "F11"},
      {Action(mnuSetupFiltr), "F12"},
      {Action(mnuSetupNoiseDown), "Ctrl+F12"},
      {Action(mnuViewStyle, 0), "Shift+F1"},
      {Action(mnuViewStyle, 7), "Shift+F8"},
      {Action(mnuViewStyle, 8), "Shift+F9"},
      {Action(mnuViewStyle, 9), "Shift+F11"},
      {Action(mnuViewStyle, 10), "Shift+F12"},
      {Action(mnuViewColorBack, 5), "Ctrl+A"},
  };
  // The object name is added to the message because the loop would otherwise not show which action
  // failed.
  for (const auto& [a, k] : keys) EXPECT_EQ(a->shortcut(), QKeySequence(k)) << a->objectName().toStdString();
  // Shift+F10 belongs to no layout.
  for (QAction* a : ArrayActions(mnuViewStyle)) EXPECT_NE(a->shortcut(), QKeySequence("Shift+F10"));
}
