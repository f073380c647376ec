#include "core/modConfig.h"

#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "compute/modAccount.h"
#include "core/DataFolder.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace {

const QString kProbeFreq = QStringLiteral("ProbeFreq");
const QString kFilter = QStringLiteral("Filter");
const QString kRemark = QStringLiteral("Remark");
const QString kSynchro = QStringLiteral("Synchro");
const QString kParameters = QStringLiteral("Parameters");
const QString kColor = QStringLiteral("Color");
const QString kSignal = QStringLiteral("Signal");
const QString kSpectr = QStringLiteral("Spectr");
const QString kSpectrum = QStringLiteral("Spectrum");
const QString kTraectoria = QStringLiteral("Traectoria");
const QString kFormaRotor = QStringLiteral("FormaRotor");
const QString kOtmetchick = QStringLiteral("Otmetchick");
const QString kSensor = QStringLiteral("Sensor");
const QString kMarker = QStringLiteral("Marker");
const QString kRecent = QStringLiteral("Recent");

QString Key(const char* name, int n) { return QLatin1String(name) + QString::number(n); }
QString Key2(const char* a, int i, const char* b, int n) {
  return QLatin1String(a) + QString::number(i) + QLatin1String(b) + QString::number(n);
}

// ---- Key tables -------------------------------------------------------------
// Each row: the key, its default and the global it goes to, in the order of
// reading.

struct LongKey {
  const char* key;
  std::int32_t def;
  std::int32_t* var;
};
struct IntegerKey {
  const char* key;
  std::int16_t def;
  std::int16_t* var;
};
struct BoolKey {
  const char* key;
  bool def;
  bool* var;
};
// A check mark held by a Boolean key.
struct MarkKey {
  CommandId id;
  const char* key;
  bool def;
};

void ReadLongs(const QString& section, const LongKey* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    *rows[i].var = GetSettingLong(section, QLatin1String(rows[i].key), rows[i].def);
}
void ReadBools(const QString& section, const BoolKey* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    *rows[i].var = GetSettingBool(section, QLatin1String(rows[i].key), rows[i].def);
}
void ReadMarks(const QString& section, const MarkKey* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    SetChecked(rows[i].id, GetSettingBool(section, QLatin1String(rows[i].key), rows[i].def));
}
template <typename Row, std::size_t N>
constexpr std::size_t Count(const Row (&)[N]) {
  return N;
}

// Checks the item of a menu array whose index the key holds and unchecks
// the others. A stored index without an item reads as the default; the
// default -1 (or 0 for the assessment curves) leaves every item unchecked.
void CheckOnly(CommandId array, std::int32_t index) { SetRadio(array, index); }

std::int32_t MenuIndex(const QString& section, const char* key, std::int32_t def, std::int32_t lo,
                       std::int32_t hi) {
  return GetSettingLongInRange(section, QLatin1String(key), def, lo, hi);
}

// Section Config, step 8: measurement object and recording setup (the
// strings and the two fractional keys are read in between, see ReadObject).
const MarkKey kBarMarks[] = {
    {mnuViewToolbarMain, "ViewToolbarMain", true},
    {mnuViewToolbarChannels, "ViewToolbarChannels", true},
    {mnuViewStatusBar, "ViewStatusBar", true},
    {mnuFileFiles, "ViewFiles", false},
};

const MarkKey kSignalMarks1[] = {
    {mnuSignalStatusBarParameter, "StatusBarParameter", true},
    {mnuSignalControl, "Control", true},
    {mnuSignalStatusBar, "StatusBar", true},
    {mnuSignalScaleX, "ScaleX", true},
    {mnuSignalScaleY1, "ScaleY1", true},
    {mnuSignalScaleYall, "ScaleYall", false},
};
const MarkKey kSignalMarks2[] = {
    {mnuSignalOtmetchick, "Otmetchick", true},
    {mnuSignalOtmetchickLine, "OtmetchickLine", true},
    {mnuSignalViewColorProperty, "SignalViewColorProperty", true},
    {mnuSignalLineCenter, "LineCenter", false},
    {mnuSignalLineZero, "LineZero", true},
    {mnuSignalBeginPoint, "BeginPoint", false},
};
const MarkKey kSpectrMarks[] = {
    {mnuSpectrStatusBarParameter, "StatusBarParameter", true},
    {mnuSpectrStatusBar, "StatusBar", true},
};
const MarkKey kTraectoriaMarks1[] = {
    {mnuTraectoriaStatusBar, "StatusBar", true},
    {mnuTraectoriaCursor, "Cursor", false},
    {mnuTraectoriaCenterRotor, "CenterRotor", true},
    {mnuTraectoriaFirstGarmonic, "TraectoriaFirstGarmonic", false},
};

const BoolKey kParameterBools1[] = {
    {"VisibleChannels", true, &VisibleChannels},
    {"ColorType", true, &ColorType},
    {"FileLastLoad", false, &FileLastLoad},
    {"AutoY0", true, &AutoY0},
    {"ViewRealTime", false, &ViewRealTime},
    {"AccountOffset", true, &AccountOffset},
    {"StatusFilterConst", true, &StatusFilterConst},
    {"StatusFilterBienie", false, &StatusFilterBienie},
    {"SignalParameterMax", false, &SignalParameterMax},
};
const BoolKey kParameterBools2[] = {
    {"RecordAuto", false, &RecordAuto},
    {"ReminderConvertFile", true, &ReminderConvertFile},
    {"ReminderOverload", true, &ReminderOverload},
    {"ReminderClearenceMin", true, &ReminderClearenceMin},
    {"ReminderClearenceMax", true, &ReminderClearenceMax},
    {"ReminderFileSave", true, &ReminderFileSave},
    {"ReminderDetectADC", true, &ReminderDetectADC},
    {"ReminderChannelConnect", true, &ReminderChannelConnect},
};
const LongKey kParameterRates[] = {
    {"FreqDescGoodBienie", 1000, &FreqDescGoodBienie},
    {"FreqDescGoodVibro", 2000, &FreqDescGoodVibro},
    {"FreqDescGoodVitok", 10000, &FreqDescGoodVitok},
};

const LongKey kColors[] = {
    {"ColorLineOtmetchick", 65535, &ColorLineOtmetchick},
    {"ColorLinePorogOtmetchick", 65280, &ColorLinePorogOtmetchick},
    {"ColorLineCenterSignal", 16776960, &ColorLineCenterSignal},
    {"ColorBeginPoint", 16711680, &ColorBeginPoint},
    {"ColorLineY0Signal", 4144959, &ColorLineY0Signal},
    {"ColorGrid", 4144959, &ColorGrid},
    {"ColorLineSynchro", 255, &ColorLineSynchro},
    {"ColorCarsetSpectrum", 12632256, &ColorCarsetSpectrum},
    {"ColorText", 4144959, &ColorText},
    {"ColorLinesGarmonic", 16777215, &ColorLinesGarmonic},
    {"ColorLinesProbeFreq", 16711935, &ColorLinesProbeFreq},
    {"ColorCursorRecordPosition", 255, &ColorCursorRecordPosition},
    {"ColorLevelAlarmSound", 255, &ColorLevelAlarmSound},
};

const LongKey kClearances[] = {
    {"ClearanceBegin", 1000, &ClearanceBegin},
    {"ClearanceEnd", 2000, &ClearanceEnd},
};

const BoolKey kSaveOptions[] = {
    {"SaveProbe", false, &SaveProbe},
    {"SaveFilter", false, &SaveFilter},
};

const IntegerKey kSynchroKeys[] = {
    {"InputMode", 0, &InputMode},
    {"SynchroAdType", 0, &SynchroAdType},
    {"SynchroAdMode", 0, &SynchroAdMode},
    {"SynchroAdChannel", 32, &SynchroAdChannel},
    {"SynchroAdPorog", 1000, &SynchroAdPorog},
};

const LongKey kOtmetchickKeys[] = {
    {"OtmetchickAuto", 1, &OtmetchickAuto},     {"OtmetchickLevel", 100, &OtmetchickLevel},
    {"OtmetchickDirect", 1, &OtmetchickDirect}, {"OtmetchickDrebezg", 10, &OtmetchickDrebezg},
    {"OtmetchickNoise", 100, &OtmetchickNoise},
};

const LongKey kSpicaKeys[] = {
    {"SpicaN", 8, &SpicaN},
    {"SpicaP", 1, &SpicaP},
    {"SpicaD", 1, &SpicaD},
    {"SpicaV", 1, &SpicaV},
};

const LongKey kRecTimes[] = {
    {"RecTimeHour", 0, &RecTimeHour},         {"RecTimeMin", 0, &RecTimeMin},
    {"RecTimeSec", 10, &RecTimeSec},          {"RecTimeHourCycle", 0, &RecTimeHourCycle},
    {"RecTimeMinCycle", 0, &RecTimeMinCycle}, {"RecTimeSecCycle", 5, &RecTimeSecCycle},
};

// ---- Steps of the load ----------------------------------------------------------

// The spectrum and cascade drawing types: the stored item checked, the
// global set, the key stored again, the open view redrawn.
void ApplySpectrViewType(std::int16_t index) {
  CheckOnly(mnuSpectrViewType, index);
  SpectrViewType = index;
  SaveSettingLong(kSpectr, QStringLiteral("SpectrViewType"), index);
  if (ViewSpectrLoaded) CallViewHook(ViewHook::SpectrBuildSpectr);
}

void ApplySpectrumViewType(std::int16_t index) {
  CheckOnly(mnuSpectrumViewType, index);
  SpectrumViewType = index;
  SaveSettingLong(kSpectrum, QStringLiteral("SpectrumViewType"), index);
  if (ViewSpectrumLoaded) CallViewHook(ViewHook::SpectrumBuildCascadeSpectrum);
}

// The overlay command in its switching-on direction: its item ends checked.
// The View command does it when it is served; until then the same steps
// are taken here.
void SwitchImpositionOn() {
  if (Served(mnuViewImposition) && Enabled(mnuViewImposition)) {
    SetChecked(mnuViewImposition, false);
    Trigger(mnuViewImposition);  // the mark toggles on, then the command runs
    if (Checked(mnuViewImposition)) return;
  }
  SetChecked(mnuViewImposition, true);
  Imposition = true;
  SaveSettingBool(kConfig, QStringLiteral("Imposition"), true);
  if (ActiveChannel >= 1 && ActiveChannel <= kChannelCount) {
    ChannelActive(ActiveChannel) = 1;
    SaveSettingLong(kChannel, Key("Active", ActiveChannel), 1);
    SetChecked(mnuViewChannel, true, ActiveChannel);
  }
  Host().RefreshToolbarChannels();
  AccountAllAndRefresh(1);
  if (Checked(mnuSignalViewColorProperty) && ServicesFromAbove().ShowViewColorProperty)
    ServicesFromAbove().ShowViewColorProperty();
  FollowImpositionInColorProperty();
}

// What says what channel n's samples are.
void ReadChannelLabels(int n) {
  ChannelOn(n) = GetSettingLong(kChannel, Key("Channel", n), 1);
  ChannelType(n) = GetSettingLongInRange(kChannel, Key("Type", n), 1, 0, ChannelTypeNames.UBound());
  ChannelPlace(n) = GetSetting(kChannel, Key("Place", n), QString());
  ChannelDirect(n) = GetSetting(kChannel, Key("Direct", n), QString());
  const bool meter = ChannelType(n) == 12;
  ChannelKu(n) = GetSettingSingle(kChannel, Key("Ku", n), meter ? 0.124f : 10.0f);
  ChannelZero(n) = GetSettingSingle(kChannel, Key("Zero", n), meter ? 0.04f : 0.0f);
  ChannelVolume(n) = GetSettingLongInRange(kChannel, Key("Volume", n), 0, 0, 3);
  ChannelSensorName(n) = GetSetting(kChannel, Key("SensorName", n), QString());
  ChannelF(n) = GetSetting(kChannel, Key("F", n), QString());
  ChannelKS(n) = GetSettingSingle(kChannel, Key("KS", n), 0.0f);
}

void ReadChannelDifferential() {
  ChannelDifferential = GetSettingLong(kChannel, QStringLiteral("ChannelDifferential"), 0);
  CountChannelsOn();
}

// The measurement object.
void ReadObject() {
  Station = GetSetting(kConfig, QStringLiteral("Station"), QString());
  Agregat = GetSettingLong(kConfig, QStringLiteral("Agregat"), 1);
  Mode = GetSetting(kConfig, QStringLiteral("Mode"), QString());
  Polus = GetSettingLong(kConfig, QStringLiteral("Polus"), 72);
  FreqSety = GetSettingLong(kConfig, QStringLiteral("FreqSety"), 50);
  FreqRotorN = GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 83.3);
  FreqOneGarmonic = GetSettingDouble(kConfig, QStringLiteral("FreqOneGarmonic"), 1.38);
  NumberRotorRecord = GetSettingLong(kConfig, QStringLiteral("NumberRotorRecord"), 17);
}

// The recording set-up's rate asked for, module's rate and kind.
void ReadAcquisition() {
  // 32,000 Hz over the 32 channels of the factory table.
  FreqDescR = GetSettingLong(kConfig, QStringLiteral("FreqDescR"), 1000);
  FreqADC = GetSettingLong(kConfig, QStringLiteral("FreqADC"), 32000);
  ModeRec = GetSettingLongInRange(kConfig, QStringLiteral("ModeRec"), 1, 0, 2);
}

// The input mode and the synchronisation of the acquisition.
void ReadSynchro() {
  for (const IntegerKey& k : kSynchroKeys) *k.var = GetSettingInteger(kSynchro, QLatin1String(k.key), k.def);
}

void ReadRemarks() {
  for (int i = 0; i <= 27; ++i) Remark(i) = GetSetting(kRemark, Key("Remark", i), QString());
}

void ReadChannels() {
  bool anyShown = false;
  for (int n = 1; n <= kChannelCount; ++n) {
    ReadChannelLabels(n);
    ChannelActive(n) = GetSettingLong(kChannel, Key("Active", n), 0);
    if (ChannelActive(n) == 1) anyShown = true;
    for (int i = 1; i <= 64; ++i)
      ChannelProbeFreq(i, n) = GetSettingSingle(kProbeFreq, Key2("ProbeFreq", i, "N", n), -1.0f);
    for (int k = 1; k <= 4; ++k)
      ChannelFilter(k, n) = GetSettingSingle(kFilter, Key2("Filter", k, "N", n), -1.0f);
    ChannelColor(n) = GetSettingValLong(kChannel, Key("ChannelColor", n), ChannelColorDefault(n - 1));
    EncodeChannelInColor(n);
    ChannelLineWidthSignal(n) = GetSettingValLong(kChannel, Key("ChannelLineWidthSignal", n), 1);
    ChannelLineWidthSpectr(n) = GetSettingValLong(kChannel, Key("ChannelLineWidthSpectr", n), 1);
  }
  // Some channel is always shown (the store keeps its values).
  if (!anyShown) ChannelActive(1) = 1;
  ReadChannelDifferential();
}

void ReadObjectAndRecording() {
  SignalDataN = GetSettingLongClamped(kConfig, QStringLiteral("SignalDataN"), 32768, 0, DataNGlobal);
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  // With the rate and FFT block the globals hold at this moment.
  AccountStepDesc(SignalDataN);
  BlockSizeFFTa = GetSettingLong(kConfig, QStringLiteral("BlockSizeFFTa"), 1048576);
  BlockSizeFFTr = GetSettingLong(kConfig, QStringLiteral("BlockSizeFFTr"), 1048576);
  BlockSizeFFT = BlockSizeFFTa;

  ReadObject();
  InitDirOpen = GetSetting(kConfig, QStringLiteral("InitDirOpen"), QStringLiteral("C:\\"));
  ResetDirSearch();
  FreqDescWaveN = GetSettingLong(kConfig, QStringLiteral("FreqDescWaveN"), 8);
  E140SN = GetSetting(kConfig, QStringLiteral("E140SN"), QString());
  StepDesc = GetSettingDouble(kConfig, QStringLiteral("StepDesc"), 1000.0 / 32768);
  FreqDesc = GetSettingLong(kConfig, QStringLiteral("FreqDesc"), 1000);
  TimeRefresh = GetSettingSingle(kConfig, QStringLiteral("TimeRefresh"), 0.25f);
  SolidFileName = GetSetting(kConfig, QStringLiteral("SolidFileName"), QStringLiteral("Kelvora"));
  ReadAcquisition();
  ReadLongs(kConfig, kRecTimes, Count(kRecTimes));
  // The refresh block the set-up was applied with; a store that never held
  // it computes it from the refresh time and the rate.
  AccountBlockSizeRealTime();
  BlockSizeRealTime =
      GetSettingLongClamped(kConfig, QStringLiteral("BlockSizeRealTime"), BlockSizeRealTime, 0, DataNGlobal);
}

void ReadViewOptions() {
  // The main window's bars and the file list.
  ReadMarks(kConfig, kBarMarks, Count(kBarMarks));
  Host().RefreshBars();
  if (Checked(mnuFileFiles) && ServicesFromAbove().ShowViewFiles) ServicesFromAbove().ShowViewFiles();

  ViewStyle = GetSettingLongInRange(kConfig, QStringLiteral("ViewStyle"), 1, 0, 10);

  // Signal view.
  ReadMarks(kSignal, kSignalMarks1, Count(kSignalMarks1));
  CheckOnly(mnuSignalCursor, MenuIndex(kSignal, "Cursor", -1, -1, 1));
  ReadMarks(kSignal, kSignalMarks2, Count(kSignalMarks2));

  // Spectrum view.
  ReadMarks(kSpectr, kSpectrMarks, Count(kSpectrMarks));
  CheckOnly(mnuSpectrCursor, MenuIndex(kSpectr, "Cursor", -1, -1, 1));
  CheckOnly(mnuSpectrGarmonicaN, MenuIndex(kSpectr, "ViewGarmonic", 0, 0, 20));
  SetChecked(mnuSpectrLinesProbeFreq, GetSettingBool(kSpectr, QStringLiteral("ViewLinesProbeFreq"), false));
  ApplySpectrViewType(static_cast<std::int16_t>(MenuIndex(kSpectr, "SpectrViewType", 1, 0, 1)));
  CheckOnly(mnuSpectrEvaluation, MenuIndex(kSpectr, "Evaluation", 0, 0, 3));

  // Cascade view.
  SetChecked(mnuSpectrumStatusBar, GetSettingBool(kSpectrum, QStringLiteral("StatusBar"), true));
  ApplySpectrumViewType(static_cast<std::int16_t>(MenuIndex(kSpectrum, "SpectrumViewType", 1, 0, 1)));

  // Orbit view.
  ReadMarks(kTraectoria, kTraectoriaMarks1, Count(kTraectoriaMarks1));
  TraectoriaOtmetchick = GetSettingBool(kTraectoria, QStringLiteral("TraectoriaOtmetchick"), true);
  SetChecked(mnuTraectoriaOtmetchick, TraectoriaOtmetchick);
  SetChecked(mnuTraectoriaBeginPoint, GetSettingBool(kTraectoria, QStringLiteral("BeginPoint"), true));

  // Overlay mode and channel scanning.
  Imposition = GetSettingBool(kConfig, QStringLiteral("Imposition"), false);
  if (Imposition) {
    SwitchImpositionOn();
  } else {
    // The mark follows the store, whatever an earlier load left on it.
    SetChecked(mnuViewImposition, false);
    FollowImpositionInColorProperty();
  }
  ViewScan = GetSettingBool(kConfig, QStringLiteral("ViewScan"), false);
}

void ReadProcessingAndColors() {
  ScanTime = GetSettingLong(kParameters, QStringLiteral("ScanTime"), 1000);
  ReadBools(kParameters, kParameterBools1, Count(kParameterBools1));
  SolidClerData = GetSettingLong(kParameters, QStringLiteral("SolidClerData"), 0);
  ReadBools(kParameters, kParameterBools2, Count(kParameterBools2));
  ReadLongs(kParameters, kParameterRates, Count(kParameterRates));
  ReadLongs(kColor, kColors, Count(kColors));
  ReadLongs(kParameters, kClearances, Count(kClearances));
  ReadBools(kConfig, kSaveOptions, Count(kSaveOptions));
  ReadSynchro();
}

void ReadBackground() {
  ColorBackKitSel = GetSettingLongInRange(kConfig, QStringLiteral("ColorBackKitSel"), 1, 0, 5);
  CheckOnly(mnuViewColorBack, ColorBackKitSel);
  for (int k = 1; k <= 6; ++k) ColorBackKit(5, k) = GetSettingLong(kConfig, Key("ColorBackKit", k), 0);
}

void ReadTools() {
  SensorName = GetSetting(kSensor, QStringLiteral("SensorName"), QStringLiteral("-"));
  SensorRem = GetSetting(kSensor, QStringLiteral("SensorRem"), QString());
  RazbrosIOP = GetSettingLong(kSensor, QStringLiteral("RazbrosIOP"), 10);
  SensorVibroName = GetSetting(kSensor, QStringLiteral("SensorVibroName"), QStringLiteral("-"));
  SensorVibroRem = GetSetting(kSensor, QStringLiteral("SensorVibroRem"), QString());
  RazbrosVibroIOP = GetSettingLong(kSensor, QStringLiteral("RazbrosVibroIOP"), 10);
  ReadLongs(kOtmetchick, kOtmetchickKeys, Count(kOtmetchickKeys));
}

// The spokes as their dialog can show them: a count beyond 1..36 or a pole
// beyond 1..360 comes to the nearer end of its list, a direction other than
// 0 (left) or 1 (right) becomes 0. A value that changes is stored at once,
// so that dialog, polar view and store agree from here on.
void NormaliseSpokes() {
  struct Bound {
    const char* key;
    std::int32_t* var;
    std::int32_t lo, hi, outside;  // outside: what a value beyond lo..hi becomes (-1: the nearer end)
  };
  // The dialog ticks its "shown" box for 1 only: any other value of SpicaV
  // is what it shows as "not drawn".
  const Bound bounds[] = {{"SpicaN", &SpicaN, 1, 36, -1},
                          {"SpicaP", &SpicaP, 1, 360, -1},
                          {"SpicaD", &SpicaD, 0, 1, 0},
                          {"SpicaV", &SpicaV, 0, 1, 0}};
  for (const Bound& b : bounds) {
    const std::int32_t v = *b.var;
    if (v >= b.lo && v <= b.hi) continue;
    *b.var = b.outside >= 0 ? b.outside : (v < b.lo ? b.lo : b.hi);
    SaveSettingLong(kFormaRotor, QLatin1String(b.key), *b.var);
  }
}

void ReadRotorForm() {
  CheckOnly(mnuFormaView, MenuIndex(kFormaRotor, "FormaView", 1, 0, 1));
  SetChecked(mnuFormaViewColor, GetSettingBool(kFormaRotor, QStringLiteral("FormaViewColor"), false));
  // Tolerance standard, compared exactly; any other text keeps the
  // tolerances and leaves both items unchecked.
  const QString dopusk = GetSetting(kFormaRotor, QStringLiteral("Dopusk"), QString());
  const bool sto = dopusk == QStringLiteral("СТО");
  const bool gost = dopusk == QStringLiteral("ГОСТ");
  if (sto) {
    Dopusk1 = 3;
    Dopusk2 = 8;
  }
  SetChecked(mnuFormaViewScale_STO, sto);
  if (gost) {
    Dopusk1 = 5;
    Dopusk2 = 10;
  }
  SetChecked(mnuFormaViewScale_GOST, gost);
  SetChecked(mnuFormaValue, GetSettingBool(kFormaRotor, QStringLiteral("FormaValue"), false));
  ReadLongs(kFormaRotor, kSpicaKeys, Count(kSpicaKeys));
  NormaliseSpokes();
  CheckOnly(mnuDiagramaViewType, MenuIndex(kFormaRotor, "DiagramaViewType", 1, 1, 2));
  CheckOnly(mnuDiagramaView, MenuIndex(kFormaRotor, "DiagramaView", 1, 1, 2));
  SetChecked(mnuDiagramaViewColor, GetSettingBool(kFormaRotor, QStringLiteral("DiagramaViewColor"), false));
  SetChecked(mnuDiagramaValue, GetSettingBool(kFormaRotor, QStringLiteral("DiagramaValue"), false));
  SetChecked(mnuSpectrFormsValue, GetSettingBool(kFormaRotor, QStringLiteral("SpectrFormsValue"), false));
}

void ReadMarkers() {
  MarkerN = GetSettingLongClamped(kMarker, QStringLiteral("MarkerN"), 0, 0, MarkerDate.UBound());
  for (int i = 1; i <= MarkerN; ++i) {
    MarkerDate(i) = GetSettingDate(kMarker, Key("MarkerDate", i), 0);
    MarkerRemark(i) = GetSetting(kMarker, Key("MarkerRemark", i), QStringLiteral("0"));
    MarkerColor(i) = GetSettingLong(kMarker, Key("MarkerColor", i), 0);
    MarkerOn(i) = GetSettingLong(kMarker, Key("MarkerOn", i), 1);
    MarkerShift(i) = GetSettingLong(kMarker, Key("MarkerShift", i), 0);
  }
}

}  // namespace

void FollowImpositionInColorProperty() {
  SetEnabledWhy(mnuSignalViewColorProperty, Imposition,
                QStringLiteral("Окно каналов показывается при наложении сигналов (Вид > \u00ABНаложение "
                               "сигналов\u00BB)"));
}

void LoadConfigReg() {
  const SettingsBatch batch;
  ScaleSpectr = GetSettingLongInRange(kConfig, QStringLiteral("ScaleSpectr"), 2, 0, 3);
  ScaleSpectrCaption();
  for (int t = 0; t <= ColorTypeKit.UBound(); ++t)
    ColorTypeKit(t) = GetSettingLongInRange(kConfig, Key("ColorTypeKit", t), ColorTypeKitDefault(t), 1, 64);
  ReadChannels();
  ReadObjectAndRecording();
  ReadRemarks();
  ActiveChannel = GetSettingLongInRange(kConfig, QStringLiteral("FirstChannelActive"), 1, 1, kChannelCount);
  ReadViewOptions();
  ReadProcessingAndColors();
  ReadBackground();
  ReadTools();
  ReadRotorForm();
  Advice = GetSettingBool(kConfig, QStringLiteral("Advice"), true);
  AdviceN = GetSettingLong(kConfig, QStringLiteral("AdviceN"), 0);
  ReadMarkers();
  FreqMaxADC = GetSettingLong(kConfig, QStringLiteral("FreqMaxADC"), 100000);
  ImpulseOn = GetSettingLong(kConfig, QStringLiteral("ImpulseOn"), 3500);
  ImpulseOff = GetSettingLong(kConfig, QStringLiteral("ImpulseOff"), 1000);
  // The store holds the recording set-up: the globals just read are it.
  SetSetup(RecordingSetup::FromGlobals());
}

bool StoredFileLastLoad() {
  for (const BoolKey& k : kParameterBools1)
    if (k.var == &FileLastLoad) return GetSettingBool(kParameters, QLatin1String(k.key), k.def);
  return false;
}

void LoadRecordLabels() {
  const SettingsBatch batch;
  for (int n = 1; n <= kChannelCount; ++n) ReadChannelLabels(n);
  ReadChannelDifferential();
  ReadObject();
  ReadRemarks();
  ReadSynchro();
}

namespace {

// The name of a configuration key, built only when the key is written: a
// word, optionally followed by a number, a second word and a number
// ("Polus", "Ku3", "ProbeFreq5N3").
struct ConfigKeyName {
  const char* a;
  int i = -1;
  const char* b = nullptr;
  int n = -1;
  QString Text() const {
    QString k = QLatin1String(a);
    if (i >= 0) k += QString::number(i);
    if (b) k += QLatin1String(b);
    if (n >= 0) k += QString::number(n);
    return k;
  }
};

template <class Put>
void ConfigValues(Put& put) {
  put.Long(kConfig, {"Polus"}, Polus);
  put.Long(kConfig, {"FreqSety"}, FreqSety);
  put.Long(kConfig, {"NumberRotorRecord"}, NumberRotorRecord);
  put.Double(kConfig, {"StepDesc"}, StepDesc);
  put.Long(kConfig, {"FreqDesc"}, FreqDesc);
  put.Long(kConfig, {"FreqDescR"}, SetupFreqDescR());
  put.Double(kConfig, {"FreqOneGarmonic"}, FreqOneGarmonic);
  put.Text(kConfig, {"Station"}, Station);
  put.Long(kConfig, {"Agregat"}, Agregat);
  put.Text(kConfig, {"Mode"}, Mode);
  put.Bool(kConfig, {"Imposition"}, Imposition);
  put.Long(kConfig, {"FirstChannelActive"}, ActiveChannel);
  put.Long(kConfig, {"BlockSizeFFTa"}, BlockSizeFFTa);
  put.Long(kConfig, {"BlockSizeFFTr"}, BlockSizeFFTr);

  for (int n = 1; n <= kChannelCount; ++n) {
    put.Long(kChannel, {"Channel", n}, ChannelOn(n));
    put.Long(kChannel, {"Active", n}, ChannelActive(n));
    put.Long(kChannel, {"Type", n}, ChannelType(n));
    put.Text(kChannel, {"Place", n}, ChannelPlace(n));
    put.Text(kChannel, {"Direct", n}, ChannelDirect(n));
    put.Single(kChannel, {"Ku", n}, ChannelKu(n));
    put.Single(kChannel, {"Zero", n}, ChannelZero(n));
    put.Text(kChannel, {"F", n}, ChannelF(n));
    put.Single(kChannel, {"KS", n}, ChannelKS(n));
    put.Long(kChannel, {"ChannelColor", n}, ChannelColor(n));
    put.Long(kChannel, {"Volume", n}, ChannelVolume(n));
    put.Text(kChannel, {"SensorName", n}, ChannelSensorName(n));
    put.Long(kChannel, {"ChannelY", n}, ChannelY(n));
    put.Long(kChannel, {"ChannelYm", n}, ChannelYm(n));
    put.Long(kChannel, {"ChannelLineWidthSignal", n}, ChannelLineWidthSignal(n));
    put.Long(kChannel, {"ChannelLineWidthSpectr", n}, ChannelLineWidthSpectr(n));
    for (int i = 1; i <= 64; ++i) put.Single(kProbeFreq, {"ProbeFreq", i, "N", n}, ChannelProbeFreq(i, n));
    for (int k = 1; k <= 4; ++k) put.Single(kFilter, {"Filter", k, "N", n}, ChannelFilter(k, n));
  }

  for (int i = 0; i <= 27; ++i) put.Text(kRemark, {"Remark", i}, Remark(i));

  put.Long(kChannel, {"ChannelDifferential"}, ChannelDifferential);
  put.Long(kConfig, {"SignalDataN"}, SetupSignalDataN());

  for (const IntegerKey& k : kSynchroKeys) put.Long(kSynchro, {k.key}, *k.var);

  put.Long(kConfig, {"ViewStyle"}, ViewStyle);
  put.Long(kConfig, {"ModeRec"}, SetupModeRec());
  put.Long(kConfig, {"FreqADC"}, SetupFreqADC());
  // The set-up's name and planned durations, not the record's labels.
  const RecordingSetup& setup = Setup();
  put.Text(kConfig, {"SolidFileName"}, setup.solidFileName);
  const std::int32_t recTimes[] = {setup.recTimeHour,      setup.recTimeMin,      setup.recTimeSec,
                                   setup.recTimeHourCycle, setup.recTimeMinCycle, setup.recTimeSecCycle};
  static_assert(std::size(recTimes) == std::size(kRecTimes));
  for (std::size_t i = 0; i < std::size(kRecTimes); ++i) put.Long(kConfig, {kRecTimes[i].key}, recTimes[i]);
  put.Double(kConfig, {"FreqRotorN"}, FreqRotorN);
  put.Single(kConfig, {"TimeRefresh"}, TimeRefresh);
  put.Long(kConfig, {"BlockSizeRealTime"}, SetupBlockSizeRealTime());
  for (const BoolKey& k : kSaveOptions) put.Bool(kConfig, {k.key}, *k.var);
  put.Text(kConfig, {"InitDirOpen"}, InitDirOpen);
  put.Text(kConfig, {"PathFileData"}, PathFileData);
}

// What SaveConfigReg last wrote, value by value in the order of
// ConfigValues, and the store's change count just after: in a section that
// has not changed since, a value equal to the one written then is still
// what the store holds, and only the others are written (an open changes
// the record's few keys, not the 2,700 of the channel table; a view that
// stores its scales changes the channel section, not the 2,200 keys of the
// probe frequencies and filters).
class ConfigWriter {
 public:
  void Long(const QString& section, const ConfigKeyName& key, std::int64_t v) {
    if (Changed(section, 0, static_cast<double>(v), nullptr)) SaveSettingLong(section, key.Text(), v);
  }
  void Single(const QString& section, const ConfigKeyName& key, float v) {
    if (Changed(section, 1, static_cast<double>(v), nullptr)) SaveSettingSingle(section, key.Text(), v);
  }
  void Double(const QString& section, const ConfigKeyName& key, double v) {
    if (Changed(section, 2, v, nullptr)) SaveSettingDouble(section, key.Text(), v);
  }
  void Bool(const QString& section, const ConfigKeyName& key, bool v) {
    if (Changed(section, 3, v ? 1.0 : 0.0, nullptr)) SaveSettingBool(section, key.Text(), v);
  }
  void Text(const QString& section, const ConfigKeyName& key, const QString& v) {
    if (Changed(section, 4, 0.0, &v)) SaveSetting(section, key.Text(), v);
  }

  void Begin() {
    const bool valid = valid_ && !SettingWritesHeld();
    for (Section& s : sections_) s.trusted = valid && SettingsSectionStamp(*s.name) <= stamp_;
    at_ = 0;
  }
  void End() {
    values_.resize(at_);
    // Held writes stored nothing: the next save writes everything.
    valid_ = !SettingWritesHeld();
    stamp_ = SettingsStamp();
  }

 private:
  struct Value {
    int kind = -1;
    std::uint64_t bits = 0;
    QString text;
  };
  struct Section {
    const QString* name;
    bool trusted = false;
  };
  // Whether the values of `section` written last are still the store's
  // (the sections are the constants ConfigValues names).
  bool Trusted(const QString& section) const {
    for (const Section& s : sections_)
      if (s.name == &section) return s.trusted;
    return false;
  }
  bool Changed(const QString& section, int kind, double number, const QString* text) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(number);
    if (at_ >= values_.size()) values_.resize(at_ + 1);
    Value& old = values_[at_++];
    const bool same =
        old.kind == kind && old.bits == bits && (!text || old.text == *text) && Trusted(section);
    old.kind = kind;
    old.bits = bits;
    if (text) old.text = *text;
    return !same;
  }

  std::vector<Value> values_;
  std::size_t at_ = 0;
  std::array<Section, 6> sections_{
      {{&kConfig}, {&kChannel}, {&kProbeFreq}, {&kFilter}, {&kRemark}, {&kSynchro}}};
  bool valid_ = false;
  std::uint64_t stamp_ = 0;
};

ConfigWriter& Writer() {
  static ConfigWriter writer;
  return writer;
}

// Holds of SaveConfigReg alive, and the calls they held.
int configSaveHolds = 0;
int configSavesHeld = 0;

}  // namespace

ConfigSaveHeld::ConfigSaveHeld() : heldBefore_(configSavesHeld) { ++configSaveHolds; }

ConfigSaveHeld::~ConfigSaveHeld() { --configSaveHolds; }

bool ConfigSaveHeld::Asked() const { return configSavesHeld != heldBefore_; }

void SaveConfigReg() {
  if (configSaveHolds > 0) {
    ++configSavesHeld;
    return;
  }
  const SettingsBatch batch;
  ConfigWriter& writer = Writer();
  writer.Begin();
  ConfigValues(writer);
  writer.End();
}

void SaveSpectrumLineStep() { SaveSettingDouble(kConfig, QStringLiteral("StepDesc"), StepDesc); }

const QStringList& ConfigSectionNames() {
  static const QStringList names = {kConfig,
                                    kChannel,
                                    kProbeFreq,
                                    kFilter,
                                    kRemark,
                                    kSynchro,
                                    kParameters,
                                    kColor,
                                    kSignal,
                                    kSpectr,
                                    kSpectrum,
                                    kTraectoria,
                                    kFormaRotor,
                                    kOtmetchick,
                                    kSensor,
                                    kMarker,
                                    kRecent,
                                    QStringLiteral("Lineka"),
                                    QStringLiteral("Generator"),
                                    QStringLiteral("SoundAlarm"),
                                    QStringLiteral("Plugin\\Bassein"),
                                    QStringLiteral("Plugin\\Vodovod")};
  return names;
}

void ResetConfigReg() {
  QString recent[10];
  for (int i = 1; i <= 9; ++i) recent[i] = GetSetting(kRecent, QString::number(i), QString());
  // The clean-exit flag belongs to the run, not to the settings: a run that
  // reset them and then ended badly still leads to the countdown.
  const QString goodRun = GetSetting(kConfig, QStringLiteral("GoodRun"), QString());
  // Every deletion below may find nothing to delete; that is no failure.
  DeleteSetting();
  static const char* const kSections[] = {
      "Config",     "Color",      "Parameters", "Channel",    "ProbeFreq",       "Filter",         "Remark",
      "Signal",     "Spectr",     "Spectrum",   "Traectoria", "Recent",          "Synchro",        "Sensor",
      "Otmetchick", "FormaRotor", "Lineka",     "Marker",     "Plugin\\Bassein", "Plugin\\Vodovod"};
  for (const char* s : kSections) DeleteSetting(QLatin1String(s));
  DeleteSetting();
  for (int i = 1; i <= 9; ++i) SaveSetting(kRecent, QString::number(i), recent[i]);
  SaveSetting(kChannel, QStringLiteral("Active1"), QStringLiteral("1"));
  if (!goodRun.isEmpty()) SaveSetting(kConfig, QStringLiteral("GoodRun"), goodRun);
}

void DeleteChannelParameterKeys() {
  // A thousand names, most of them absent: the file is looked at once.
  const SettingsBatch batch;
  for (int n = 1; n <= kChannelCount; ++n)
    for (int k = 1; k <= 32; ++k) DeleteSetting(kChannel, Key2("Ch", n, "Parameter", k));
}
