// Loading and saving the general settings: the factory settings of an
// empty store, every key through a save and a load, the menu check marks
// and stored values that are wrong or out of range (the store itself under
// the locales, the reset and the parameter keys: test_config_store.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "config_fixture.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modServices.h"
#include "core/modSettingsFile.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "model/SetupModeRec.h"

using configtest::Config;
using configtest::kChannel;
using configtest::kConfig;
using configtest::Put;
using configtest::Str;

namespace {

// Globals at values no default has, so that a load must overwrite them.
void Scramble() {
  // The number 7 differs from the factory value of each setting it goes into, so an expectation
  // that finds the factory value shows that the load wrote it. A setting added to the factory test
  // should be added here too; otherwise a load that skips it could leave a matching start-up value
  // and pass unnoticed.
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = 7;
    ChannelActive(n) = 7;
    ChannelType(n) = 7;
    ChannelPlace(n) = QStringLiteral("?");
    ChannelKu(n) = 7;
    ChannelZero(n) = 7;
    // Volume takes 2 instead of 7: the loader accepts 0 to 3 here (a stored 4 reads as 0), and 2
    // still differs from the factory 0.
    ChannelVolume(n) = 2;
    ChannelColor(n) = 7;
    ChannelLineWidthSignal(n) = 7;
    ChannelLineWidthSpectr(n) = 7;
    for (int i = 1; i <= 64; ++i) ChannelProbeFreq(i, n) = 7;
    for (int k = 1; k <= 4; ++k) ChannelFilter(k, n) = 7;
  }
  SignalDataN = ViewBegin = ViewEnd = 7;
  Station = Mode = QStringLiteral("?");
  Agregat = Polus = FreqSety = FreqDesc = FreqDescR = FreqADC = ModeRec = 7;
  FreqRotorN = FreqOneGarmonic = StepDesc = 7;
  TimeRefresh = 7;
  ActiveChannel = 7;
  MarkerN = 7;
  // 3 is an ordinary selection, just not the factory 1. The Boolean settings in this function
  // follow the same idea and take the opposite of their factory state, such as Imposition true and
  // Advice false.
  ColorBackKitSel = 3;
  Imposition = true;
  ScanTime = 7;
  FileLastLoad = true;
  ReminderFileSave = false;
  ColorGrid = 7;
  SynchroAdChannel = 7;
  SensorName = QStringLiteral("?");
  OtmetchickLevel = 7;
  Advice = false;
  FreqMaxADC = 7;
  for (int t = 0; t <= 16; ++t) ColorTypeKit(t) = 7;
}

// ---- The check marks the loader sets, with their keys ------------------------------

struct Mark {
  // The id names the menu item, while section and key together name its stored setting. The key
  // alone is not enough: "StatusBar" occurs under Signal, Spectr, Spectrum and Traectoria, and
  // "BeginPoint" under Signal and Traectoria.
  CommandId id;
  const char* section;
  const char* key;
  bool factory;  // checked in an empty store
};

// Several tests walk this table: the factory settings, the comparison with the command table and
// the two-way check of stored Booleans. A row added here is therefore covered by all of them, and
// its factory column must be the state that a load gives when the key is absent.
const Mark kMarks[] = {
    {mnuViewToolbarMain, "Config", "ViewToolbarMain", true},
    {mnuViewToolbarChannels, "Config", "ViewToolbarChannels", true},
    {mnuViewStatusBar, "Config", "ViewStatusBar", true},
    {mnuFileFiles, "Config", "ViewFiles", false},
    {mnuSignalStatusBarParameter, "Signal", "StatusBarParameter", true},
    {mnuSignalControl, "Signal", "Control", true},
    {mnuSignalStatusBar, "Signal", "StatusBar", true},
    {mnuSignalScaleX, "Signal", "ScaleX", true},
    {mnuSignalScaleY1, "Signal", "ScaleY1", true},
    {mnuSignalScaleYall, "Signal", "ScaleYall", false},
    {mnuSignalOtmetchick, "Signal", "Otmetchick", true},
    {mnuSignalOtmetchickLine, "Signal", "OtmetchickLine", true},
    {mnuSignalViewColorProperty, "Signal", "SignalViewColorProperty", true},
    {mnuSignalLineCenter, "Signal", "LineCenter", false},
    {mnuSignalLineZero, "Signal", "LineZero", true},
    {mnuSignalBeginPoint, "Signal", "BeginPoint", false},
    {mnuSpectrStatusBarParameter, "Spectr", "StatusBarParameter", true},
    {mnuSpectrStatusBar, "Spectr", "StatusBar", true},
    {mnuSpectrLinesProbeFreq, "Spectr", "ViewLinesProbeFreq", false},
    {mnuSpectrumStatusBar, "Spectrum", "StatusBar", true},
    {mnuTraectoriaStatusBar, "Traectoria", "StatusBar", true},
    {mnuTraectoriaCursor, "Traectoria", "Cursor", false},
    {mnuTraectoriaCenterRotor, "Traectoria", "CenterRotor", true},
    {mnuTraectoriaFirstGarmonic, "Traectoria", "TraectoriaFirstGarmonic", false},
    {mnuTraectoriaOtmetchick, "Traectoria", "TraectoriaOtmetchick", true},
    {mnuTraectoriaBeginPoint, "Traectoria", "BeginPoint", true},
    {mnuFormaViewColor, "FormaRotor", "FormaViewColor", false},
    {mnuFormaValue, "FormaRotor", "FormaValue", false},
    {mnuDiagramaViewColor, "FormaRotor", "DiagramaViewColor", false},
    {mnuDiagramaValue, "FormaRotor", "DiagramaValue", false},
    {mnuSpectrFormsValue, "FormaRotor", "SpectrFormsValue", false},
};

// Menu arrays whose stored index checks one item: key, factory item (-1 none).
struct Group {
  // Unlike a Mark, the stored value is a number that picks one item of a menu array. The number is
  // compared with what CheckedIndex returns, so -1 in factory means that no item of the array
  // carries a mark.
  CommandId id;
  const char* section;
  const char* key;
  int factory;
};

// The factory column is also what a group falls back to when the stored number has no item. A
// stored 21 for ViewGarmonic gives item 0, and a stored 2 for the Cursor of Signal gives no mark
// at all.
const Group kGroups[] = {
    {mnuSignalCursor, "Signal", "Cursor", -1},
    {mnuSpectrCursor, "Spectr", "Cursor", -1},
    {mnuSpectrGarmonicaN, "Spectr", "ViewGarmonic", 0},
    {mnuSpectrViewType, "Spectr", "SpectrViewType", 1},
    {mnuSpectrEvaluation, "Spectr", "Evaluation", -1},
    {mnuSpectrumViewType, "Spectrum", "SpectrumViewType", 1},
    {mnuViewColorBack, "Config", "ColorBackKitSel", 1},
    {mnuFormaView, "FormaRotor", "FormaView", 1},
    {mnuDiagramaViewType, "FormaRotor", "DiagramaViewType", 1},
    {mnuDiagramaView, "FormaRotor", "DiagramaView", 1},
};

// A stored text and what the load makes of it.
struct Stored {
  // One row pairs a setting with the raw text put into the store. The text stays a string even for
  // numbers and Booleans, because its parsing is part of what is tested.
  const char* section;
  const char* key;
  const char* text;
  // Called only after the load, so it reads the globals as the loader left them. It returns a bool
  // instead of an expected value so that one row can check a derived global as well, such as
  // ScaleSpectr together with ScaleSpectrN.
  std::function<bool()> loaded;
};

// Stores every text, loads once and checks every result.
void ExpectLoaded(const std::vector<Stored>& cases) {
  // All texts are stored before the single load, so a key may appear only once in a list: a second
  // row for it would replace the first text and make the first check fail. Tests that try several
  // values for one key load once per value instead.
  for (const Stored& c : cases) Put(c.section, c.key, c.text);
  LoadConfigReg();
  for (const Stored& c : cases) EXPECT_TRUE(c.loaded()) << c.section << "|" << c.key << " = " << c.text;
}

// Despite the name, this puts the menu into a state that the factory settings contradict, which
// for many items means checked. It does for the menu what Scramble does for the globals and has to
// run before the load.
void UncheckEverything() {
  // Each mark gets the opposite of its factory state, so the loader must both set and clear marks
  // to pass.
  for (const Mark& m : kMarks) SetChecked(m.id, !m.factory);
  // Marks are requested on all the items of a group, not just on one. A loader that only checked
  // the right item and left the others alone would be noticed.
  for (const Group& g : kGroups)
    for (QAction* a : ArrayActions(g.id)) a->setChecked(true);
  // The overlay mark is cleared while Scramble leaves Imposition true, so the flag and its menu
  // item disagree until the load brings both to off.
  SetChecked(mnuViewImposition, false);
  SetChecked(mnuFormaViewScale_STO, true);
  SetChecked(mnuFormaViewScale_GOST, true);
}

}  // namespace

// ---- Factory settings ----------------------------------------------------------------------

TEST_F(Config, EmptyStoreGivesTheFactorySettings) {
  // Both preparations come before the load. Run after it, they would overwrite the very results
  // the expectations look at.
  Scramble();
  UncheckEverything();
  LoadConfigReg();

  // Channels: on, type 1, coefficient 10, zero 0, range 0, no probe
  // frequencies or filters, the built-in colours with their number, pen 1;
  // none stored as shown, so channel 1 is.
  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ChannelOn(n), 1);
    EXPECT_EQ(ChannelActive(n), n == 1 ? 1 : 0);
    EXPECT_EQ(ChannelType(n), 1);
    EXPECT_EQ(ChannelPlace(n), QString());
    EXPECT_EQ(ChannelDirect(n), QString());
    EXPECT_FLOAT_EQ(ChannelKu(n), 10.0f);
    EXPECT_FLOAT_EQ(ChannelZero(n), 0.0f);
    EXPECT_EQ(ChannelF(n), QString());
    EXPECT_FLOAT_EQ(ChannelKS(n), 0.0f);
    EXPECT_EQ(ChannelVolume(n), 0);
    EXPECT_EQ(ChannelSensorName(n), QString());
    for (int i = 1; i <= 64; ++i) EXPECT_FLOAT_EQ(ChannelProbeFreq(i, n), -1.0f);
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(ChannelFilter(k, n), -1.0f);
    // The built-in colour, its low bits carrying the channel number.
    EXPECT_EQ(ChannelColor(n) & ~0x030303, ChannelColorDefault(n - 1) & ~0x030303);
    // The mask above drops the two low bits of each of the three colour bytes. That is six bits,
    // enough for channel numbers 1 to 32, and ChannelFromColor has to get the same number back
    // from the finished colour. ChannelColorDefault counts from 0, hence n - 1 there.
    EXPECT_EQ(ChannelFromColor(ChannelColor(n)), n);
    EXPECT_EQ(ChannelLineWidthSignal(n), 1);
    EXPECT_EQ(ChannelLineWidthSpectr(n), 1);
  }
  EXPECT_EQ(ChannelDifferential, 0);
  // A derived count, not a stored key: with all 32 channels on it is 32, and the save test gets 22
  // when every third channel is off.
  EXPECT_EQ(ChannelsOnCount, 32);
  EXPECT_EQ(ActiveChannel, 1);

  // Colours by type: 5, 56, 33, 41, 57, 9, 1, 53, 4, 57, 28, 29, 22, 12, 56, 56, 56.
  const int kTypeKit[17] = {5, 56, 33, 41, 57, 9, 1, 53, 4, 57, 28, 29, 22, 12, 56, 56, 56};
  for (int t = 0; t <= 16; ++t) EXPECT_EQ(ColorTypeKit(t), kTypeKit[t]) << t;

  // Section Config.
  EXPECT_EQ(ScaleSpectr, 2);
  // Follows from ScaleSpectr instead of having a key checked here: scale 2 gives 28, and a stored
  // scale of 0 gives 10 in a later test.
  EXPECT_EQ(ScaleSpectrN, 28);
  EXPECT_EQ(SignalDataN, 32768);
  EXPECT_EQ(ViewBegin, 1);
  // The view covers the whole signal after a load, so its end equals SignalDataN. The same holds
  // for a stored length of 100000 and for one cut down to 1048576.
  EXPECT_EQ(ViewEnd, 32768);
  EXPECT_EQ(BlockSizeFFTa, 1048576);
  EXPECT_EQ(BlockSizeFFTr, 1048576);
  EXPECT_EQ(BlockSizeFFT, 1048576);
  EXPECT_EQ(Station, QString());
  EXPECT_EQ(Agregat, 1);
  EXPECT_EQ(Mode, QString());
  EXPECT_EQ(FreqDescWaveN, 8);
  EXPECT_EQ(E140SN, QString());
  EXPECT_EQ(Polus, 72);
  EXPECT_EQ(FreqSety, 50);
  EXPECT_DOUBLE_EQ(FreqRotorN, 83.3);
  EXPECT_DOUBLE_EQ(FreqOneGarmonic, 1.38);
  EXPECT_EQ(NumberRotorRecord, 17);
  // 32,000 Hz shared by the 32 channels of the factory table: the rate a
  // channel the recording setup shows, and a measurement runs at.
  EXPECT_DOUBLE_EQ(StepDesc, 1000.0 / 32768);
  // The figures belong together: 32000 divided by 32 channels is 1000, and 1000 divided by the
  // 32768 values of SignalDataN gives the StepDesc above, about 0.0305.
  EXPECT_EQ(FreqDesc, 1000);
  EXPECT_EQ(FreqDescR, 1000);
  EXPECT_FLOAT_EQ(TimeRefresh, 0.25f);
  EXPECT_EQ(SolidFileName, QStringLiteral("Kelvora"));
  EXPECT_EQ(FreqADC, 32000);
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(RecTimeHour, 0);
  EXPECT_EQ(RecTimeMin, 0);
  EXPECT_EQ(RecTimeSec, 10);
  EXPECT_EQ(RecTimeHourCycle, 0);
  EXPECT_EQ(RecTimeMinCycle, 0);
  EXPECT_EQ(RecTimeSecCycle, 5);
  // 0.25 s at 1000 Hz: 250 frames, the largest power of two below is 128.
  EXPECT_EQ(BlockSizeRealTime, 128);
  // The leading colons are needed inside a test body. The gtest base class has a private member
  // called Setup, which would otherwise hide the program's function.
  EXPECT_TRUE(::Setup() == FactorySetup());
  for (int i = 0; i <= 27; ++i) EXPECT_EQ(Remark(i), QString()) << i;
  EXPECT_EQ(ViewStyle, 1);
  EXPECT_FALSE(Imposition);
  EXPECT_FALSE(ViewScan);
  EXPECT_FALSE(SaveProbe);
  EXPECT_FALSE(SaveFilter);
  EXPECT_TRUE(Advice);
  EXPECT_EQ(AdviceN, 0);
  EXPECT_EQ(FreqMaxADC, 100000);
  EXPECT_EQ(ImpulseOn, 3500);
  EXPECT_EQ(ImpulseOff, 1000);
  // "C:\" is a drive of another system: "Kelvora" in the user's documents
  // folder instead (the test's own), made for the user.
  EXPECT_EQ(InitDirOpen,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kelvora"));
  // The load does more than choose the path: the folder has to exist on disk afterwards.
  EXPECT_TRUE(QFileInfo(InitDirOpen).isDir());
  // Checks that the folder was made below the directory named by the environment variable, and not
  // among the real documents of whoever runs the tests.
  EXPECT_TRUE(InitDirOpen.startsWith(qEnvironmentVariable("KELVORA_TEST_HOME"))) << qPrintable(InitDirOpen);

  // Section Parameters.
  EXPECT_EQ(ScanTime, 1000);
  EXPECT_TRUE(VisibleChannels);
  EXPECT_TRUE(ColorType);
  EXPECT_FALSE(FileLastLoad);
  EXPECT_TRUE(AutoY0);
  EXPECT_FALSE(ViewRealTime);
  EXPECT_TRUE(AccountOffset);
  EXPECT_TRUE(StatusFilterConst);
  EXPECT_FALSE(StatusFilterBienie);
  EXPECT_FALSE(SignalParameterMax);
  EXPECT_EQ(SolidClerData, 0);
  EXPECT_FALSE(RecordAuto);
  EXPECT_TRUE(ReminderConvertFile);
  EXPECT_TRUE(ReminderOverload);
  EXPECT_TRUE(ReminderClearenceMin);
  EXPECT_TRUE(ReminderClearenceMax);
  EXPECT_TRUE(ReminderFileSave);
  EXPECT_TRUE(ReminderDetectADC);
  EXPECT_TRUE(ReminderChannelConnect);
  EXPECT_EQ(FreqDescGoodBienie, 1000);
  EXPECT_EQ(FreqDescGoodVibro, 2000);
  EXPECT_EQ(FreqDescGoodVitok, 10000);
  EXPECT_EQ(ClearanceBegin, 1000);
  EXPECT_EQ(ClearanceEnd, 2000);

  // Section Color.
  EXPECT_EQ(ColorLineOtmetchick, 65535);
  EXPECT_EQ(ColorLinePorogOtmetchick, 65280);
  EXPECT_EQ(ColorLineCenterSignal, 16776960);
  EXPECT_EQ(ColorBeginPoint, 16711680);
  EXPECT_EQ(ColorLineY0Signal, 4144959);
  EXPECT_EQ(ColorGrid, 4144959);
  EXPECT_EQ(ColorLineSynchro, 255);
  EXPECT_EQ(ColorCarsetSpectrum, 12632256);
  EXPECT_EQ(ColorText, 4144959);
  EXPECT_EQ(ColorLinesGarmonic, 16777215);
  EXPECT_EQ(ColorLinesProbeFreq, 16711935);
  EXPECT_EQ(ColorCursorRecordPosition, 255);
  EXPECT_EQ(ColorLevelAlarmSound, 255);

  // Synchro, Sensor, Otmetchick, FormaRotor, Marker.
  EXPECT_EQ(InputMode, 0);
  EXPECT_EQ(SynchroAdType, 0);
  EXPECT_EQ(SynchroAdMode, 0);
  EXPECT_EQ(SynchroAdChannel, 32);
  EXPECT_EQ(SynchroAdPorog, 1000);
  EXPECT_EQ(SensorName, QStringLiteral("-"));
  EXPECT_EQ(SensorRem, QString());
  EXPECT_EQ(RazbrosIOP, 10);
  EXPECT_EQ(SensorVibroName, QStringLiteral("-"));
  EXPECT_EQ(SensorVibroRem, QString());
  EXPECT_EQ(RazbrosVibroIOP, 10);
  EXPECT_EQ(OtmetchickAuto, 1);
  EXPECT_EQ(OtmetchickLevel, 100);
  EXPECT_EQ(OtmetchickDirect, 1);
  EXPECT_EQ(OtmetchickDrebezg, 10);
  EXPECT_EQ(OtmetchickNoise, 100);
  EXPECT_EQ(SpicaN, 8);
  EXPECT_EQ(SpicaP, 1);
  EXPECT_EQ(SpicaD, 1);
  EXPECT_EQ(SpicaV, 1);
  EXPECT_EQ(MarkerN, 0);
  EXPECT_EQ(ColorBackKitSel, 1);
  EXPECT_TRUE(TraectoriaOtmetchick);
  EXPECT_EQ(SpectrViewType, 1);
  EXPECT_EQ(SpectrumViewType, 1);

  // Check marks.
  for (const Mark& m : kMarks) EXPECT_EQ(Checked(m.id), m.factory) << FindCommand(m.id)->name;
  for (const Group& g : kGroups) EXPECT_EQ(CheckedIndex(g.id), g.factory) << FindCommand(g.id)->name;
  EXPECT_FALSE(Checked(mnuViewImposition));
  // The legend item is usable only while the overlay is on, so with Imposition off it must be
  // disabled, although its check mark is set by default.
  EXPECT_FALSE(Enabled(mnuSignalViewColorProperty));
  EXPECT_FALSE(Checked(mnuFormaViewScale_STO));
  EXPECT_FALSE(Checked(mnuFormaViewScale_GOST));

  // The loader stores only the two drawing types again.
  const QMap<QString, QString> all = AllSettings();
  // The whole key list is compared, so a load that writes any further default into the store fails
  // here. QMap returns its keys sorted, and the expected list has to be in that order too.
  EXPECT_EQ(all.keys(), QStringList({"Spectr/SpectrViewType", "Spectrum/SpectrumViewType"}));
  EXPECT_EQ(all.value("Spectr/SpectrViewType"), QStringLiteral("1"));
}

TEST_F(Config, MarksAndKeysOfTheCommandTable) {
  // Where the command table names the store key of a check mark, it is the
  // key the loader reads.
  for (const Mark& m : kMarks) {
    const CommandDef* d = FindCommand(m.id);
    // An ASSERT instead of an EXPECT, because the next lines read through the pointer. An id
    // without a command ends the test at this point.
    ASSERT_NE(d, nullptr);
    // Str makes the comparison go by content. Comparing two plain C strings with EXPECT_EQ would
    // compare their addresses.
    EXPECT_EQ(Str(d->section), Str(m.section)) << d->name;
    EXPECT_EQ(Str(d->key), Str(m.key)) << d->name;
  }
  for (const Group& g : kGroups) {
    const CommandDef* d = FindCommand(g.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Str(d->section), Str(g.section)) << d->name;
    EXPECT_EQ(Str(d->key), Str(g.key)) << d->name;
  }
}

// ---- Every key through the store ----------------------------------------------------------

TEST_F(Config, SaveThenLoadGivesBackEveryGlobalWritten) {
  // Starts from a complete factory state, so settings not changed below still hold values that a
  // save can write and a load accepts.
  LoadConfigReg();
  for (int n = 1; n <= 32; ++n) {
    // The values vary with n, so a setting that lands in the wrong channel tends to show up. Types
    // run through the full range of 0 to 16 (channel 17 gets 0), and places, sensor names and
    // remarks bring in Cyrillic letters, commas, semicolons and quotation marks that the store
    // must return unchanged.
    ChannelOn(n) = n % 3 == 0 ? 0 : 1;
    ChannelActive(n) = n % 4 == 0 ? 1 : 0;
    ChannelType(n) = n % 17;
    ChannelPlace(n) = QStringLiteral("ВГП, место %1").arg(n);
    ChannelDirect(n) = QStringLiteral("ВБ; %1").arg(n);
    ChannelKu(n) = 0.1f * n + 0.123f;
    ChannelZero(n) = -1.5f * n;
    ChannelF(n) = QStringLiteral("x*%1+1").arg(n);
    ChannelKS(n) = 100.25f * n;
    // The channel number is worked into the colour beforehand because the loader does so as well:
    // a stored 255 for channel 5 loads as ColorWithChannel(255, 5). A plain colour could come back
    // with other low bits and fail the comparison.
    ChannelColor(n) = ColorWithChannel(0x123456 + n * 1000, n);
    ChannelVolume(n) = n % 4;
    ChannelSensorName(n) = QStringLiteral("ИП-%1 \"А\"").arg(n);
    ChannelY(n) = 10 * n;
    ChannelYm(n) = 5 * n;
    ChannelLineWidthSignal(n) = 1 + n % 3;
    ChannelLineWidthSpectr(n) = 2 + n % 2;
    // Only one of the 64 places is filled for each channel, place n of channel n, and the rest
    // hold -1 for "none". A value that moves to a neighbouring place or channel is then visible.
    for (int i = 1; i <= 64; ++i) ChannelProbeFreq(i, n) = i == n ? 12.5f * n : -1.0f;
    for (int k = 1; k <= 4; ++k) ChannelFilter(k, n) = k == 2 ? 0.5f + n : -1.0f;
  }
  for (int i = 0; i <= 27; ++i)
    Remark(i) = QStringLiteral("Замечание %1, с запятой; и точкой с запятой").arg(i);
  Polus = 48;
  FreqSety = 60;
  NumberRotorRecord = 9;
  StepDesc = 0.0123456789012345;
  FreqDesc = 5000;
  FreqDescR = 6000;
  FreqOneGarmonic = 2.08333333333333;
  Station = QStringLiteral("Северная, ГЭС");
  Agregat = 3;
  Mode = QStringLiteral("Холостой ход");
  // Left off on purpose for this round trip: a stored True makes the load switch the overlay on,
  // and that step sets check marks and can change which channels are shown.
  Imposition = false;
  ActiveChannel = 8;
  BlockSizeFFTa = 65536;
  BlockSizeFFTr = 4096;
  ChannelDifferential = 1;
  SignalDataN = 100000;
  InputMode = 3;
  SynchroAdType = 1;
  SynchroAdMode = 1;
  SynchroAdChannel = 5;
  // A negative threshold, to show that the sign survives. The value must fit 16 bits: a stored
  // 40000 is refused and read as 1000.
  SynchroAdPorog = -2000;
  ViewStyle = 7;
  ModeRec = 2;
  FreqADC = 64000;
  SolidFileName = QStringLiteral("Запись 1");
  RecTimeHour = 1;
  RecTimeMin = 2;
  RecTimeSec = 3;
  RecTimeHourCycle = 4;
  RecTimeMinCycle = 5;
  RecTimeSecCycle = 6;
  // Must follow the assignments of SolidFileName and the recording times. The save takes these
  // from the set-up and not from the globals, so an earlier call would store the old name and
  // lengths and the comparisons after the load would fail.
  SetSetup(RecordingSetup::FromGlobals());  // the set-up applied, the record its empty one
  FreqRotorN = 125.0;
  TimeRefresh = 0.5f;
  SaveProbe = true;
  SaveFilter = true;
  // The folder "data" is not created, so this is a path that does not exist on the present system.
  // The loader keeps it, whereas the factory drive path is replaced by the documents folder.
  InitDirOpen = dir_.filePath(QStringLiteral("data/record.klv"));
  PathFileData = dir_.filePath(QStringLiteral("data/record.klv"));

  // What a save must reproduce, taken before the globals are scrambled.
  struct Snapshot {
    // The members are values, so they hold their own copies and stay as they are when the globals
    // change. The initialiser below fills them strictly by position; two arrays of the same type
    // in the wrong order would still compile, so a new member needs its global at the same place
    // in the list.
    VbArray<std::int32_t, 1, 32> on, active, type, volume, color, widthSignal, widthSpectr;
    VbArray<float, 1, 32> ku, zero, ks;
    VbArray<QString, 1, 32> place, direct, f, sensor;
    VbArray2<float, 1, 64, 1, 32> probe;
    VbArray2<float, 1, 4, 1, 32> filter;
    VbArray<QString, 0, 27> remark;
  } before{ChannelOn,
           ChannelActive,
           ChannelType,
           ChannelVolume,
           ChannelColor,
           ChannelLineWidthSignal,
           ChannelLineWidthSpectr,
           ChannelKu,
           ChannelZero,
           ChannelKS,
           ChannelPlace,
           ChannelDirect,
           ChannelF,
           ChannelSensorName,
           ChannelProbeFreq,
           ChannelFilter,
           Remark};
  // The order save, scramble, load is what gives the test its force. Without the scrambling, a
  // load that did nothing would still find the right values in memory.
  SaveConfigReg();
  Scramble();
  // Scramble does not touch these two, so they are moved away from their saved values here, 1 and
  // the record path.
  ChannelDifferential = 0;
  InitDirOpen.clear();
  LoadConfigReg();

  for (int n = 1; n <= 32; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ChannelOn(n), before.on(n));
    EXPECT_EQ(ChannelActive(n), before.active(n));
    EXPECT_EQ(ChannelType(n), before.type(n));
    EXPECT_EQ(ChannelPlace(n), before.place(n));
    EXPECT_EQ(ChannelDirect(n), before.direct(n));
    // Singles to the 7 digits they are written with.
    EXPECT_FLOAT_EQ(ChannelKu(n), before.ku(n));
    EXPECT_FLOAT_EQ(ChannelZero(n), before.zero(n));
    EXPECT_EQ(ChannelF(n), before.f(n));
    EXPECT_FLOAT_EQ(ChannelKS(n), before.ks(n));
    EXPECT_EQ(ChannelColor(n), before.color(n));
    EXPECT_EQ(ChannelVolume(n), before.volume(n));
    EXPECT_EQ(ChannelSensorName(n), before.sensor(n));
    EXPECT_EQ(ChannelLineWidthSignal(n), before.widthSignal(n));
    EXPECT_EQ(ChannelLineWidthSpectr(n), before.widthSpectr(n));
    for (int i = 1; i <= 64; ++i) EXPECT_FLOAT_EQ(ChannelProbeFreq(i, n), before.probe(i, n));
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(ChannelFilter(k, n), before.filter(k, n));
    // Written for the signal view, which reads them itself.
    EXPECT_EQ(GetSettingLong(kChannel, QStringLiteral("ChannelY%1").arg(n), -1), 10 * n);
    // The default of -1 tells a missing key from a stored one, since the values written here are 5
    // to 160.
    EXPECT_EQ(GetSettingLong(kChannel, QStringLiteral("ChannelYm%1").arg(n), -1), 5 * n);
  }
  for (int i = 0; i <= 27; ++i) EXPECT_EQ(Remark(i), before.remark(i)) << i;
  EXPECT_EQ(Polus, 48);
  EXPECT_EQ(FreqSety, 60);
  EXPECT_EQ(NumberRotorRecord, 9);
  // Compared exactly, not to a tolerance. The number has 15 significant digits, as many as a
  // double is sure to carry from decimal text and back, and FreqOneGarmonic below is chosen the
  // same way.
  EXPECT_EQ(StepDesc, 0.0123456789012345);
  EXPECT_EQ(FreqDesc, 5000);
  EXPECT_EQ(FreqDescR, 6000);
  EXPECT_EQ(FreqOneGarmonic, 2.08333333333333);
  EXPECT_EQ(Station, QStringLiteral("Северная, ГЭС"));
  EXPECT_EQ(Agregat, 3);
  EXPECT_EQ(Mode, QStringLiteral("Холостой ход"));
  EXPECT_FALSE(Imposition);
  EXPECT_EQ(ActiveChannel, 8);
  EXPECT_EQ(BlockSizeFFTa, 65536);
  EXPECT_EQ(BlockSizeFFTr, 4096);
  // With the two stored sizes different, it can be seen which one is taken: BlockSizeFFTa with
  // 65536, not BlockSizeFFTr with 4096.
  EXPECT_EQ(BlockSizeFFT, 65536);
  EXPECT_EQ(ChannelDifferential, 1);
  EXPECT_EQ(ChannelsOnCount, 22);  // channels 3, 6, ..., 30 are off
  EXPECT_EQ(SignalDataN, 100000);
  EXPECT_EQ(ViewEnd, 100000);
  EXPECT_EQ(InputMode, 3);
  EXPECT_EQ(SynchroAdType, 1);
  EXPECT_EQ(SynchroAdMode, 1);
  EXPECT_EQ(SynchroAdChannel, 5);
  EXPECT_EQ(SynchroAdPorog, -2000);
  EXPECT_EQ(ViewStyle, 7);
  EXPECT_EQ(ModeRec, 2);
  EXPECT_EQ(FreqADC, 64000);
  EXPECT_EQ(SolidFileName, QStringLiteral("Запись 1"));
  EXPECT_EQ(RecTimeHour, 1);
  EXPECT_EQ(RecTimeMin, 2);
  EXPECT_EQ(RecTimeSec, 3);
  EXPECT_EQ(RecTimeHourCycle, 4);
  EXPECT_EQ(RecTimeMinCycle, 5);
  EXPECT_EQ(RecTimeSecCycle, 6);
  EXPECT_EQ(FreqRotorN, 125.0);
  EXPECT_EQ(TimeRefresh, 0.5f);
  EXPECT_TRUE(SaveProbe);
  EXPECT_TRUE(SaveFilter);
  EXPECT_EQ(InitDirOpen, dir_.filePath(QStringLiteral("data/record.klv")));  // merely missing: kept
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("PathFileData")),
            dir_.filePath(QStringLiteral("data/record.klv")));
  // Booleans are stored as words.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("SaveProbe")), QStringLiteral("True"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Imposition")), QStringLiteral("False"));
}

// The store keeps the recording set-up's file name and planned durations,
// not the labels of the record in memory (an opened file's own name and
// plan), and reads them back into the set-up.
TEST_F(Config, TheStoreKeepsTheSetupsNameAndPlannedLengthsNotTheRecords) {
  LoadConfigReg();
  // A copy of the loaded set-up, so the fields not changed below keep their loaded values and the
  // comparison of the whole set-up at the end can hold.
  RecordingSetup setup = ::Setup();
  setup.solidFileName = QStringLiteral("Mine");
  setup.recTimeHour = 0;
  setup.recTimeMin = 0;
  // Zero is a real length here and not a missing value. It must come back as 0 even though the
  // factory setting for the seconds is 10.
  setup.recTimeSec = 0;
  setup.recTimeHourCycle = 0;
  setup.recTimeMinCycle = 0;
  setup.recTimeSecCycle = 17;
  SetSetup(setup);
  // The record's labels: a file's.
  SolidFileName = QStringLiteral("Rec3");
  // From here the record and the set-up disagree: "Rec3" against "Mine", 1 second against 0, and
  // 51000 hours against 0. Whatever the store holds after the save therefore shows which of the
  // two it was taken from.
  RecTimeSec = 1;
  RecTimeHourCycle = 51000;
  SaveConfigReg();
  const QString config = QStringLiteral("Config");
  EXPECT_EQ(GetSetting(config, QStringLiteral("SolidFileName")), QStringLiteral("Mine"));
  EXPECT_EQ(GetSetting(config, QStringLiteral("RecTimeSec")), QStringLiteral("0"));
  EXPECT_EQ(GetSetting(config, QStringLiteral("RecTimeHourCycle")), QStringLiteral("0"));
  EXPECT_EQ(GetSetting(config, QStringLiteral("RecTimeSecCycle")), QStringLiteral("17"));
  // Puts the set-up back to the factory one, so that "Mine" and the 17 seconds can only return
  // from the store.
  SetSetup(FactorySetup());
  LoadConfigReg();
  EXPECT_TRUE(::Setup() == setup);
}

// Some rows carry a rule besides the plain reading. Booleans may be stored as words or as 0 and 1,
// a line width of 3.6 is rounded to 4 and not cut to 3, and a stored colour receives its channel
// number.
TEST_F(Config, StoredTextsOfTheOtherKeysAreRead) {
  // The keys that their own commands and dialogs store.
  ExpectLoaded({
      {"Config", "ScaleSpectr", "0", [] { return ScaleSpectr == 0 && ScaleSpectrN == 10; }},
      {"Config", "ColorTypeKit3", "17", [] { return ColorTypeKit(3) == 17; }},
      {"Config", "FreqDescWaveN", "4", [] { return FreqDescWaveN == 4; }},
      {"Config", "E140SN", "A1B2", [] { return E140SN == QStringLiteral("A1B2"); }},
      {"Config", "ViewScan", "True", [] { return ViewScan; }},
      {"Config", "Advice", "False", [] { return !Advice; }},
      {"Config", "AdviceN", "12", [] { return AdviceN == 12; }},
      {"Config", "FreqMaxADC", "200000", [] { return FreqMaxADC == 200000; }},
      {"Config", "ImpulseOn", "3000", [] { return ImpulseOn == 3000; }},
      {"Config", "ImpulseOff", "900", [] { return ImpulseOff == 900; }},
      {"Config", "ColorBackKit4", "77", [] { return ColorBackKit(5, 4) == 77; }},
      {"Parameters", "ScanTime", "250", [] { return ScanTime == 250; }},
      {"Parameters", "FileLastLoad", "True", [] { return FileLastLoad; }},
      {"Parameters", "StatusFilterConst", "0", [] { return !StatusFilterConst; }},
      {"Parameters", "SolidClerData", "1", [] { return SolidClerData == 1; }},
      {"Parameters", "RecordAuto", "1", [] { return RecordAuto; }},
      {"Parameters", "ReminderFileSave", "False", [] { return !ReminderFileSave; }},
      {"Parameters", "FreqDescGoodVitok", "20000", [] { return FreqDescGoodVitok == 20000; }},
      {"Parameters", "ClearanceEnd", "2500", [] { return ClearanceEnd == 2500; }},
      {"Color", "ColorGrid", "123", [] { return ColorGrid == 123; }},
      {"Color", "ColorLevelAlarmSound", "456", [] { return ColorLevelAlarmSound == 456; }},
      {"Sensor", "SensorName", "ДБ-1", [] { return SensorName == QStringLiteral("ДБ-1"); }},
      {"Sensor", "RazbrosVibroIOP", "15", [] { return RazbrosVibroIOP == 15; }},
      {"Otmetchick", "OtmetchickDirect", "-1", [] { return OtmetchickDirect == -1; }},
      {"Otmetchick", "OtmetchickAuto", "0", [] { return OtmetchickAuto == 0; }},
      {"FormaRotor", "SpicaN", "12", [] { return SpicaN == 12; }},
      {"Traectoria", "TraectoriaOtmetchick", "False",
       [] { return !TraectoriaOtmetchick && !Checked(mnuTraectoriaOtmetchick); }},
      {"Channel", "ChannelColor5", "255", [] { return ChannelColor(5) == ColorWithChannel(255, 5); }},
      {"Channel", "ChannelLineWidthSignal2", "3.6", [] { return ChannelLineWidthSignal(2) == 4; }},
  });

  // Every Boolean check mark follows its key, in both directions.
  for (const Mark& m : kMarks) Put(m.section, m.key, m.factory ? "False" : "True");
  LoadConfigReg();
  for (const Mark& m : kMarks) EXPECT_EQ(Checked(m.id), !m.factory) << m.key;
  // The second round turns each mark back again, this time with digits instead of words. Since the
  // state changes at both loads, a mark that merely stayed as it was fails one of them.
  for (const Mark& m : kMarks) Put(m.section, m.key, m.factory ? "1" : "0");
  LoadConfigReg();
  for (const Mark& m : kMarks) EXPECT_EQ(Checked(m.id), m.factory) << m.key;
}

// The spokes come into the lists of their dialog once, at the load, and the
// store is told: dialog, polar view and store then agree. Values inside the
// lists are neither changed nor written again.
TEST_F(Config, SpokesOutsideTheirListsAreBroughtInAndStored) {
  // There are two ways of bringing a value in. SpicaN and SpicaP go to the nearer end of their
  // lists, 1 to 36 and 1 to 360: 50 becomes 36 and -3 becomes 1. SpicaD and SpicaV know just 0 and
  // 1, and anything else becomes 0, so 5 does not turn into 1.
  const struct {
    const char* key;
    const char* stored;
    // Points at the global itself, so it is read after the load of its own case and not when the
    // table is built.
    std::int32_t* var;
    std::int32_t loaded;
    const char* after;  // the store after the load
  } cases[] = {
      {"SpicaD", "5", &SpicaD, 0, "0"},    {"SpicaD", "-1", &SpicaD, 0, "0"},
      {"SpicaD", "1", &SpicaD, 1, "1"},    {"SpicaD", "0", &SpicaD, 0, "0"},
      {"SpicaN", "50", &SpicaN, 36, "36"}, {"SpicaN", "0", &SpicaN, 1, "1"},
      {"SpicaN", "36", &SpicaN, 36, "36"}, {"SpicaP", "400", &SpicaP, 360, "360"},
      {"SpicaP", "-3", &SpicaP, 1, "1"},   {"SpicaP", "72", &SpicaP, 72, "72"},
      {"SpicaV", "2", &SpicaV, 0, "0"},    {"SpicaV", "-1", &SpicaV, 0, "0"},
      {"SpicaV", "1", &SpicaV, 1, "1"},    {"SpicaV", "0", &SpicaV, 0, "0"},
  };
  for (const auto& c : cases) {
    // The cases share keys, so each one is stored, loaded and checked before the next replaces its
    // text.
    Put("FormaRotor", c.key, c.stored);
    LoadConfigReg();
    EXPECT_EQ(*c.var, c.loaded) << c.key << " " << c.stored;
    EXPECT_EQ(GetSetting(QStringLiteral("FormaRotor"), Str(c.key)), QString::fromLatin1(c.after))
        << c.key << " " << c.stored;
  }
}

TEST_F(Config, MarkersReadUpToTheirCount) {
  // The store gets five markers but a count of 2. The count decides how many are read, not the
  // keys that exist.
  Put("Marker", "MarkerN", "2");
  for (int i = 1; i <= 5; ++i) {
    Put("Marker", QStringLiteral("MarkerDate%1").arg(i), "01.01.2000 12:00:00");
    Put("Marker", QStringLiteral("MarkerColor%1").arg(i), "255");
  }
  Put("Marker", "MarkerRemark1", "abc");
  Put("Marker", "MarkerRemark2", "0123456789012345678901234567890123456789012345678901234567890123456789");
  Put("Marker", "MarkerOn2", "0");
  Put("Marker", "MarkerShift2", "-7");
  MarkerColor(3) = 99;  // beyond the count: left as it was
  LoadConfigReg();
  EXPECT_EQ(MarkerN, 2);
  // The date is a number of days with the time as its fraction. Counted from 30 December 1899, 1
  // January 2000 is day 36526, and noon adds 0.5.
  EXPECT_DOUBLE_EQ(MarkerDate(1), 36526.5);
  // A remark has a fixed length of 50 characters: "abc" is filled up with 47 spaces, and the
  // longer text of marker 2 is cut after its 50th character.
  EXPECT_EQ(MarkerRemark(1).str(), QStringLiteral("abc") + QString(47, QLatin1Char(' ')));
  EXPECT_EQ(MarkerRemark(2).str(), QStringLiteral("01234567890123456789012345678901234567890123456789"));
  EXPECT_EQ(MarkerColor(1), 255);
  // Marker 1 has no MarkerOn key and is on by default, while marker 2 is turned off by its stored
  // 0.
  EXPECT_EQ(MarkerOn(1), 1);
  EXPECT_EQ(MarkerOn(2), 0);
  EXPECT_EQ(MarkerShift(2), -7);
  // The store holds 255 for this marker, so the surviving 99 shows that the loader stopped at the
  // count.
  EXPECT_EQ(MarkerColor(3), 99);
}

TEST_F(Config, CurrentMeterChannelsTakeTheirOwnDefaults) {
  // The defaults for coefficient and zero depend on the type, so the type must be known before
  // they are read. Type 12 gives 0.124 and 0.04; channel 6, left at type 1, gets the usual 10.
  Put("Channel", "Type4", "12");
  Put("Channel", "Type5", "12");
  // A stored coefficient takes precedence over the default of the type, and a decimal comma is
  // read like a point. The zero of this channel is not stored and still comes from type 12.
  Put("Channel", "Ku5", "0,5");
  Put("Channel", "Active2", "2");  // not exactly 1: not shown
  LoadConfigReg();
  EXPECT_FLOAT_EQ(ChannelKu(4), 0.124f);
  EXPECT_FLOAT_EQ(ChannelZero(4), 0.04f);
  EXPECT_FLOAT_EQ(ChannelKu(5), 0.5f);
  EXPECT_FLOAT_EQ(ChannelZero(5), 0.04f);
  EXPECT_FLOAT_EQ(ChannelKu(6), 10.0f);
  // Channel 1 is shown because no channel is stored as exactly 1. The 2 of channel 2 does not
  // count as shown, yet it stays in the global as read.
  EXPECT_EQ(ChannelActive(1), 1);
  EXPECT_EQ(ChannelActive(2), 2);
  // The store keeps what it held.
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Active1"), QStringLiteral("none")), QStringLiteral("none"));
}

// ---- Check-mark groups ----------------------------------------------------------------------

TEST_F(Config, EachGroupIsSetFromTheStoreAlone) {
  // One item checked, or none; never a mark left over from an earlier load.
  struct Case {
    // The rows cover both ends of the arrays. A number that has no item leads to the factory
    // column of kGroups: none for Cursor and Evaluation, item 0 for ViewGarmonic, and item 1 for
    // the others.
    CommandId id;
    const char* section;
    const char* key;
    const char* text;
    int checked;
  } cases[] = {
      {mnuSignalCursor, "Signal", "Cursor", "1", 1},
      {mnuSignalCursor, "Signal", "Cursor", "0", 0},
      {mnuSignalCursor, "Signal", "Cursor", "-1", -1},
      {mnuSignalCursor, "Signal", "Cursor", "2", -1},
      {mnuSpectrEvaluation, "Spectr", "Evaluation", "2", 2},
      {mnuSpectrEvaluation, "Spectr", "Evaluation", "0", -1},
      {mnuSpectrEvaluation, "Spectr", "Evaluation", "5", -1},
      {mnuSpectrGarmonicaN, "Spectr", "ViewGarmonic", "20", 20},
      {mnuSpectrGarmonicaN, "Spectr", "ViewGarmonic", "21", 0},
      {mnuSpectrViewType, "Spectr", "SpectrViewType", "0", 0},
      {mnuSpectrViewType, "Spectr", "SpectrViewType", "3", 1},
      {mnuSpectrumViewType, "Spectrum", "SpectrumViewType", "0", 0},
      {mnuViewColorBack, "Config", "ColorBackKitSel", "5", 5},
      {mnuViewColorBack, "Config", "ColorBackKitSel", "7", 1},
      {mnuFormaView, "FormaRotor", "FormaView", "0", 0},
      {mnuFormaView, "FormaRotor", "FormaView", "9", 1},
      {mnuDiagramaViewType, "FormaRotor", "DiagramaViewType", "2", 2},
      {mnuDiagramaViewType, "FormaRotor", "DiagramaViewType", "0", 1},
      {mnuDiagramaView, "FormaRotor", "DiagramaView", "2", 2},
  };
  for (const Case& c : cases) {
    // Marks the whole group before each load, so the result cannot depend on what the preceding
    // case left behind.
    for (QAction* a : ArrayActions(c.id)) a->setChecked(true);
    Put(c.section, c.key, c.text);
    LoadConfigReg();
    EXPECT_EQ(CheckedIndex(c.id), c.checked) << c.key << " = " << c.text;
    // CheckedIndex gives a single index and cannot reveal a second mark, so the marks are counted
    // separately: one, or none when -1 is expected.
    int marks = 0;
    for (QAction* a : ArrayActions(c.id)) marks += a->isChecked() ? 1 : 0;
    EXPECT_EQ(marks, c.checked < 0 ? 0 : 1) << c.key << " = " << c.text;
  }
  // The drawing types are stored again as read (an index without an item as the default).
  EXPECT_EQ(SpectrViewType, 1);
  // The last text put under this key was "3", so the "1" found here was written by the load.
  EXPECT_EQ(GetSetting(QStringLiteral("Spectr"), QStringLiteral("SpectrViewType")), QStringLiteral("1"));
  EXPECT_EQ(SpectrumViewType, 0);
  EXPECT_EQ(GetSetting(QStringLiteral("Spectrum"), QStringLiteral("SpectrumViewType")), QStringLiteral("0"));
  EXPECT_EQ(ColorBackKitSel, 1);
}

TEST_F(Config, ToleranceStandards) {
  struct Case {
    // The name must match exactly, including upper case: the lower-case spelling selects neither
    // standard. A match sets both tolerances, 3 and 8 or 5 and 10.
    const char* text;
    bool sto, gost;
    int d1, d2;
  } cases[] = {{"СТО", true, false, 3, 8},
               {"ГОСТ", false, true, 5, 10},
               {"гост", false, false, 11, 22},
               {"", false, false, 11, 22}};
  for (const Case& c : cases) {
    // 11 and 22 belong to neither standard. Finding them after the load shows that a text without
    // a match leaves the tolerances alone, while both check marks are still cleared.
    Dopusk1 = 11;
    Dopusk2 = 22;
    SetChecked(mnuFormaViewScale_STO, true);
    SetChecked(mnuFormaViewScale_GOST, true);
    SetChecked(mnuDiagramaViewScale_STO, true);
    Put("FormaRotor", "Dopusk", c.text);
    LoadConfigReg();
    EXPECT_EQ(Checked(mnuFormaViewScale_STO), c.sto) << c.text;
    EXPECT_EQ(Checked(mnuFormaViewScale_GOST), c.gost) << c.text;
    EXPECT_EQ(Dopusk1, c.d1) << c.text;
    EXPECT_EQ(Dopusk2, c.d2) << c.text;
    EXPECT_TRUE(Checked(mnuDiagramaViewScale_STO));  // the diagram's items are not the loader's
  }
}

TEST_F(Config, StoredOverlaySwitchesTheOverlayOn) {
  // Nothing serves the View command here: the loader takes its steps
  // itself. The legend item is served (by the signal view in the program).
  OnCommand(mnuSignalViewColorProperty, [] {});
  Put("Config", "Imposition", "True");
  // With the overlay stored on, the load also shows the first active channel. Channel 5 gets its
  // global, its check mark and its key "Active5", none of which the test sets itself.
  Put("Config", "FirstChannelActive", "5");
  SetChecked(mnuViewImposition, false);
  LoadConfigReg();
  EXPECT_TRUE(Imposition);
  EXPECT_TRUE(Checked(mnuViewImposition));
  EXPECT_TRUE(Enabled(mnuSignalViewColorProperty));
  EXPECT_EQ(ChannelActive(5), 1);
  EXPECT_TRUE(Checked(mnuViewChannel, 5));
  EXPECT_EQ(GetSetting(kChannel, QStringLiteral("Active5")), QStringLiteral("1"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Imposition")), QStringLiteral("True"));
  // Loaded again with the item already checked: it stays on.
  LoadConfigReg();
  EXPECT_TRUE(Checked(mnuViewImposition));
  EXPECT_TRUE(Imposition);

  // With the command served, the loader runs it in its switching-on direction.
  int runs = 0;
  // Holds the state of the mark as seen from inside the handler. True means that the loader had
  // checked the item before running the command, which the handler needs because it copies the
  // mark into Imposition.
  bool markWhenRun = false;
  OnCommand(mnuViewImposition, [&] {
    ++runs;
    markWhenRun = Checked(mnuViewImposition);
    Imposition = markWhenRun;
  });
  // The item is still checked from the loads before. A loader that simply toggled it would run the
  // command with the mark off.
  LoadConfigReg();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(markWhenRun);
  EXPECT_TRUE(Checked(mnuViewImposition));
  // The handler refers to local variables of this test, so it is taken out before they go out of
  // scope. The load below then takes the loader's own steps again.
  OnCommand(mnuViewImposition, nullptr);

  // Stored off: the overlay item loses its mark (an earlier load left it
  // checked) and the channel-window item is disabled.
  ASSERT_TRUE(Checked(mnuViewImposition));
  Put("Config", "Imposition", "False");
  LoadConfigReg();
  EXPECT_FALSE(Imposition);
  EXPECT_FALSE(Checked(mnuViewImposition));
  // The item has had a handler since the start of this test, so it is the overlay being off that
  // disables it here.
  EXPECT_FALSE(Enabled(mnuSignalViewColorProperty));
}

TEST_F(Config, TheFileListOpensWhenItsItemIsStoredOn) {
  int shown = 0;
  ServicesFromAbove().ShowViewFiles = [&] { ++shown; };
  // First a load without the key: its default is off, and the list must not be opened.
  LoadConfigReg();
  EXPECT_EQ(shown, 0);
  Put("Config", "ViewFiles", "True");
  LoadConfigReg();
  EXPECT_EQ(shown, 1);
  // The callback refers to the local counter and is kept outside the test, so it must not outlive
  // it.
  ServicesFromAbove().ShowViewFiles = nullptr;
}

// ---- Wrong values ------------------------------------------------------------------------------

TEST_F(Config, WrongAndOutOfRangeValuesReadAsDefaultsAndTheLoadGoesOn) {
  // A bad text has one of two results. Unreadable values and numbers outside a fixed range give
  // the default, as Type 99 gives 1. Two counts that are too large are cut to their limit instead:
  // 5000000 becomes 1048576 for SignalDataN, and 150 becomes 100 for MarkerN.
  ExpectLoaded({
      {"Channel", "Type7", "99", [] { return ChannelType(7) == 1; }},
      {"Channel", "Type8", "-1", [] { return ChannelType(8) == 1; }},
      {"Channel", "Volume7", "4", [] { return ChannelVolume(7) == 0; }},
      {"Channel", "Ku7", "abc", [] { return ChannelKu(7) == 10.0f; }},
      {"Channel", "Ku8", "1e60", [] { return ChannelKu(8) == 10.0f; }},  // beyond a Single
      {"Channel", "Channel9", "", [] { return ChannelOn(9) == 1; }},
      {"ProbeFreq", "ProbeFreq1N3", "1,2,3", [] { return ChannelProbeFreq(1, 3) == -1.0f; }},
      {"Channel", "ChannelColor4", "blue", [] { return ChannelFromColor(ChannelColor(4)) == 4; }},
      {"Config", "FirstChannelActive", "40", [] { return ActiveChannel == 1; }},
      {"Config", "SignalDataN", "5000000", [] { return SignalDataN == 1048576 && ViewEnd == 1048576; }},
      {"Config", "ModeRec", "3", [] { return ModeRec == 1; }},
      {"Config", "ScaleSpectr", "9", [] { return ScaleSpectr == 2 && ScaleSpectrN == 28; }},
      {"Config", "ViewStyle", "11", [] { return ViewStyle == 1; }},
      {"Config", "ColorTypeKit2", "65", [] { return ColorTypeKit(2) == 33; }},
      {"Config", "FreqRotorN", "fast", [] { return FreqRotorN == 83.3; }},
      {"Config", "Agregat", "99999999999", [] { return Agregat == 1; }},
      {"Config", "Advice", "maybe", [] { return Advice; }},
      {"Synchro", "SynchroAdPorog", "40000", [] { return SynchroAdPorog == 1000; }},  // beyond an Integer
      {"Marker", "MarkerN", "150", [] { return MarkerN == 100; }},
      {"Marker", "MarkerDate1", "yesterday", [] { return MarkerDate(1) == 0; }},
      {"Otmetchick", "OtmetchickNoise", "12;3", [] { return OtmetchickNoise == 100; }},
      // The last key read: the load ran to its end.
      {"Config", "ImpulseOff", "777", [] { return ImpulseOff == 777; }},
  });
  // A negative marker count reads no marker.
  Put("Marker", "MarkerN", "-5");
  LoadConfigReg();
  // The load before left MarkerN at 100, so the 0 comes from the negative text.
  EXPECT_EQ(MarkerN, 0);
}
