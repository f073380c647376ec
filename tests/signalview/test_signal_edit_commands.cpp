// The editing commands as the user runs them: their questions and messages
// through the dialog script, what each answer changes, the busy pointer
// given back on every way out, and for every command the data unsaved with
// the double copy in step.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSlider>
#include <cmath>
#include <cstdlib>
#include <string>

#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "edit_fixture.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "signalview/modSignalEditCommands.h"

using namespace edittest;
using dialogs::Script;

namespace {

// Fixture for the menu commands. The dialog script, its log of shown dialogs, the settings locale
// and the export observer are reached through static or free functions, so they outlive a test.
// SetUp and TearDown therefore put them back, and a new piece of such state touched by a test
// needs its reset here as well.
class EditCommands : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    LoadLanguage();
    InstallSignalEditCommands();
    Script::Clear();
    Script::ClearShown();
  }
  void TearDown() override {
    // The observer in FiltersAskAndReport holds a reference to a local variable, so it must not
    // stay installed after the test, even if the test ends early.
    SetExportCallObserver({});
    signaltest::CloseSignalView();
    Script::Clear();
    // ParameterChannelNumberDialogue switches to the Russian locale; without this its number
    // format would carry over into the tests that follow.
    SetSettingsLocale(QLocale::c());
    ResetSettingsLocale();
  }
  // The last box or prompt shown.
  static dialogs::Shown Last() {
    const auto& s = Script::ShownDialogs();
    // Calling back() on an empty log would be undefined. The default value lets a check on a
    // dialog that never came fail normally instead.
    return s.empty() ? dialogs::Shown{} : s.back();
  }
  static std::size_t ShownCount() { return Script::ShownDialogs().size(); }
  // A pulse train on channel 4 as phase marker: a mark every 1000 frames.
  static void PhaseMarker(std::int32_t frames) {
    // A frame is high when f % 1000 is below 20, so the train starts inside a pulse (frames 1 to
    // 19) and the later pulses cover 1000 to 1019, 2000 to 2019 and so on. The codes are written
    // directly, hence the change mark and the conversion afterwards: without them the double copy
    // would still hold the old channel.
    ChannelType(4) = 3;
    for (std::int32_t f = 1; f <= frames; ++f) SignalData(4, f) = f % 1000 < 20 ? 2000 : 0;
    SignalData.MarkAllChanged();
    ConvertSignalToDouble();
  }
};

// ---- Cut ------------------------------------------------------------------------------------

TEST_F(EditCommands, CutAsksFirstAndNoChangesNothing) {
  Put(1, {101, 102, 103, 104, 105, 106, 107, 108});
  SelectBegin = 1;
  SelectEnd = 4;
  // The answer has to be queued before the command runs, because the command shows its question
  // and goes on within the same call.
  Script::Push(vbNo);
  mnuSignalDelete_Click();
  ASSERT_EQ(ShownCount(), 1u);
  EXPECT_EQ(Last().text, QStringLiteral("Удалить выделенный диапазон во всех каналах?"));
  EXPECT_EQ(Last().title, QStringLiteral("Удаление"));
  EXPECT_EQ(Last().buttons(), vbYesNo);
  EXPECT_EQ(Last().icon(), vbExclamation);
  EXPECT_EQ(SignalData(1, 1), 101);
  EXPECT_EQ(FreqDesc, 1000);
  EXPECT_EQ(SelectBegin, 1);
  EXPECT_TRUE(DataSave);

  Script::Push(vbYes);
  mnuSignalDelete_Click();
  // Four frames are left and are stretched back over eight. The values agree with source position
  // f / 2 rounded half to even, and 1 as the lowest: 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4 give frames 1,
  // 1, 2, 2, 2, 3, 4, 4 of 105 to 108. The length stays 8, so the rate grows by 8 / 4, from 1000
  // to 2000.
  EXPECT_EQ(Codes(1, 1, 8), (std::vector<std::int16_t>{105, 105, 106, 106, 106, 107, 108, 108}));
  EXPECT_EQ(FreqDesc, 2000);
  EXPECT_EQ(SelectBegin, 0);
  EXPECT_EQ(SelectEnd, 0);
  EXPECT_TRUE(EditedInStep({1}, 1, 8));
  // Qt keeps override cursors on a stack, and a null pointer means the stack is empty. A command
  // that sets the pointer twice and restores it once would fail here.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(EditCommands, CutOfTheWholeRecordIsRefusedWithoutAQuestion) {
  // Two ways to be refused with the same message. At 1000 Hz the selection covers all 8 frames. At
  // 2·10^9 Hz half the record would remain, but the doubled rate exceeds 2,147,483,647, the
  // largest std::int32_t.
  for (const std::int32_t rate : {1000, 2000000000}) {
    Put(1, {101, 102, 103, 104, 105, 106, 107, 108});
    FreqDesc = rate;
    SelectBegin = 1;
    SelectEnd = rate == 1000 ? 8 : 4;  // nothing left; or 4·10^9 Hz
    Script::ClearShown();
    Script::Push(vbOK);
    mnuSignalDelete_Click();
    ASSERT_EQ(ShownCount(), 1u);
    EXPECT_EQ(Last().text, QStringLiteral("Нельзя удалить весь сигнал."));
    EXPECT_EQ(Last().title, QStringLiteral("Удаление"));
    EXPECT_EQ(Last().icon(), vbExclamation);
    EXPECT_EQ(Codes(1, 1, 2), (std::vector<std::int16_t>{101, 102}));
    // The refusal must come before anything is written: codes, rate, selection and the saved flag
    // are all as they were.
    EXPECT_EQ(FreqDesc, rate);
    EXPECT_EQ(SelectBegin, 1);
    EXPECT_TRUE(DataSave);
  }
  EXPECT_EQ(Script::Unanswered(), 0);
}

// ---- Every edit: unsaved, double copy in step -------------------------------------------------

TEST_F(EditCommands, EveryEditLeavesUnsavedDataAndTheDoubleCopyInStep) {
  // One edit with what it needs to run: run sets the selection, the active channel and the dialog
  // answers itself, and channels lists those compared afterwards. An edit that leaves channel 1
  // alone or is not checked by value has changedFrame 0.
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<int> channels;
    std::int32_t changedFrame;  // a frame of channel 1 the edit changes; 0: none
  };
  const std::vector<Case> cases = {
      {"cut",
       [] {
         SelectBegin = 100;
         SelectEnd = 300;
         Script::Push(vbYes);
         mnuSignalDelete_Click();
       },
       {1, 2, 3, 4},
       150},
      {"bridge",
       [] {
         SelectBegin = 100;
         SelectEnd = 300;
         mnuSignalSmoothly_Click();
       },
       {1},
       150},
      {"zero",
       [] {
         SelectBegin = 100;
         SelectEnd = 300;
         mnuSignalZero_Click();
       },
       {1},
       150},
      {"paste",
       [] {
         // The source is channel 2, whose sine differs from that of channel 1, so frame 1950
         // really changes. Copying is not the edit under test, so DataSave is set again before the
         // paste, which has to clear it by itself.
         SelectBegin = 100;
         SelectEnd = 300;
         ActiveChannel = 2;
         mnuSignalMemory_Click();
         DataSave = true;
         ActiveChannel = 1;
         SelectBegin = 1900;
         mnuSignalPaste_Click();
       },
       {1},
       1950},
      {"shift",
       [] {
         OtmetchickCount = 0;
         Script::PushText(QStringLiteral("45"));
         mnuSignalShift_Click();
       },
       {1},
       150},
      {"smoothing",
       [] {
         Script::Push(vbYes);
         Script::Push(vbOK);
         mnuSetupMedium_Click();
       },
       {1},
       150},
      {"noise",
       [] {
         Script::Push(vbYes);
         Script::Push(vbOK);
         mnuSetupNoiseDown_Click();
       },
       {1},
       150},
      {"parameters",
       [] {
         // The marks are counted from the pulses on channel 4 before the command, which refuses to
         // work with fewer than two. The result goes to channel 6, so channel 1 has no changed
         // frame to compare.
         ActiveChannel = 4;
         AccountPhaseMarks();
         Script::PushText(QStringLiteral("6"));
         mnuSignalParameters_Click();
       },
       {6},
       0},
      {"cut-out",
       [] {
         ChannelOn(4) = 1;
         mnuSetupReAccount_Click();
       },
       {1, 2, 3, 4},
       0},
  };
  for (const Case& c : cases) {
    // Each edit starts from a fresh model. The cut, for example, raises FreqDesc and moves all
    // channels, which would otherwise reach the next case.
    signaltest::ResetModel(4);
    SCOPED_TRACE(c.name);
    constexpr std::int32_t n = 4096;
    FreqDesc = 1000;
    for (std::int32_t f = 1; f <= n; ++f)
      for (int ch = 1; ch <= 3; ++ch) SignalData(ch, f) = signaltest::Sine(1000 + 100 * ch, 97.0 + ch, f);
    SignalDataN = n;
    // This comes after channels 1 to 3 are filled and the length is set, because its conversion to
    // double also has to cover them: the value kept in before is read from the double copy.
    PhaseMarker(n);
    DataSave = true;
    const double before = c.changedFrame > 0 ? SignalDataR8(1, c.changedFrame) : 0.0;
    c.run();
    EXPECT_TRUE(EditedInStep(c.channels, 1, n));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (c.changedFrame > 0) {
      // The comparison uses the double copy, so an edit that reached just the 16-bit codes would
      // fail.
      EXPECT_NE(SignalDataR8(1, c.changedFrame), before);
    }
  }
  EXPECT_EQ(Script::Unanswered(), 0);
}

// ---- Shift --------------------------------------------------------------------------------------

TEST_F(EditCommands, ShiftAnswersTable) {
  struct Case {
    const char* answer;
    bool message;  // entry 38
    bool shifted;
    const char* stored;  // Signal|Corner afterwards
  };
  // Empty or non-numeric text ends the command silently, while a number outside -360 to 360 brings
  // the message; 1e12 shows that a value too large for an integer is still judged as a number.
  // Both limits are accepted. Fractions may use a point or a comma and round half to even: 12.5
  // gives 12 and 13,5 gives 14.
  const Case cases[] = {
      {"", false, false, "7"},       {"abc", false, false, "7"},  {"361", true, false, "7"},
      {"-361", true, false, "7"},    {"1e12", true, false, "7"},  {"360", false, true, "360"},
      {"-360", false, true, "-360"}, {"12.5", false, true, "12"}, {"13,5", false, true, "14"},
  };
  OtmetchickCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // All 3600 values differ, so a shift by anything but a whole turn is visible in the codes.
    std::vector<std::int16_t> ramp(3600);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i);
    Put(1, ramp);
    DataSave = true;
    // The stored 7 serves twice: it must appear as the default of the prompt, and it must survive
    // an answer that is not accepted.
    SaveSetting(QStringLiteral("Signal"), QStringLiteral("Corner"), QStringLiteral("7"));
    Script::ClearShown();
    Script::PushText(QString::fromUtf8(c.answer));
    mnuSignalShift_Click();
    ASSERT_GE(ShownCount(), 1u);
    const dialogs::Shown prompt = Script::ShownDialogs().front();
    EXPECT_EQ(prompt.kind, dialogs::Kind::InputBox);
    EXPECT_EQ(prompt.text, QStringLiteral("Угол сдвига"));
    EXPECT_EQ(prompt.title, QStringLiteral("Угол сдвига"));
    EXPECT_EQ(prompt.defaultText, QStringLiteral("7"));
    const bool told = ShownCount() == 2 && Last().text == MessageText(38) &&
                      Last().title == QStringLiteral("Угол сдвига") && Last().icon() == vbExclamation;
    EXPECT_EQ(told, c.message);
    // A whole turn brings the ramp back onto itself: for 360 and -360 the remainder is 0 and the
    // codes must equal the ramp. The edit still counts as made, so DataSave is cleared and the
    // angle is stored.
    EXPECT_EQ(Codes(1, 1, 3600) != ramp, c.shifted && std::abs(std::atoi(c.stored)) % 360 != 0);
    EXPECT_EQ(!DataSave, c.shifted);
    EXPECT_EQ(GetSetting(QStringLiteral("Signal"), QStringLiteral("Corner")), QString::fromUtf8(c.stored));
  }
  // A stored 0 gives an empty default.
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("Corner"), QStringLiteral("0"));
  Script::ClearShown();
  Script::PushText(QString());
  mnuSignalShift_Click();
  EXPECT_EQ(Script::ShownDialogs().front().defaultText, QString());
}

// ---- Zoom to the selection ----------------------------------------------------------------------

class ZoomCommand : public signaltest::SignalViewTest {
 protected:
  // The record has to be written before a test calls Open, which then shows all 8192 frames.
  void SetUp() override {
    SignalViewTest::SetUp();
    signaltest::WriteRecord(8192, 1000, 3, [](int, std::int32_t f) { return signaltest::Sine(900, 700, f); });
    InstallSignalEditCommands();
  }
};

TEST_F(ZoomCommand, StepsTheZoomTowardsTheSelection) {
  frmViewSignal* v = Open();
  ASSERT_EQ(ViewBegin, 1);
  ASSERT_EQ(ViewEnd, 8192);
  const std::int32_t zoom = v->State().SliderH.Value;
  SelectBegin = 1000;
  SelectEnd = 2000;
  RunCommand(mnuSignalMaxView);
  // One step of the slider halves the window: 8192, 4096, 2048, 1024. The selection of 1001 frames
  // fits into 1024 but not into 512, so the zoom stops after three steps.
  EXPECT_EQ(v->State().SliderH.Value, zoom + 3);
  // The view keeps the slider position in its state and in the widget; the command has to move
  // both.
  EXPECT_EQ(v->SliderH->value(), zoom + 3);
  EXPECT_EQ(ViewEnd - ViewBegin + 1, 1024);

  // A one-frame selection or one wider than twice the view: no step, a redraw.
  for (const auto& [b, e] : {std::pair{1500, 1500}, std::pair{1, 8000}}) {
    SelectBegin = b;
    SelectEnd = e;
    // Redraws still pending from earlier steps are finished before the passes are counted, so that
    // a higher count afterwards comes from the command.
    signaltest::Settle();
    v->FlushPicture();
    const int passes = v->PassCount();
    RunCommand(mnuSignalMaxView);
    signaltest::Settle();
    v->FlushPicture();
    EXPECT_EQ(v->State().SliderH.Value, zoom + 3);
    EXPECT_GT(v->PassCount(), passes);
  }
  // The zoom stops at the slider's end.
  SelectBegin = 1200;
  // Two frames are the smallest selection that still zooms, since a one-frame selection is left
  // alone above.
  SelectEnd = 1201;
  RunCommand(mnuSignalMaxView);
  EXPECT_EQ(v->State().SliderH.Value, v->State().SliderH.Max);
}

// A long record, whose bar moves in steps of 32 frames at small zooms: the
// command ends on a window that holds the selection whole, from any zoom.
// (The window of 32010..32013 once was 32000..32003.)
TEST_F(ZoomCommand, TheWindowHoldsTheSelectionOfALongRecord) {
  // The length is raised to 2^20 before the view opens. The slider then ends at 19, where the
  // window is 2^20 / 2^19 = 2 frames.
  SignalDataN = 1048576;
  SignalData.MarkAllChanged();
  frmViewSignal* v = Open();
  ScrollState& slider = v->State().SliderH;
  ASSERT_EQ(slider.Max, 19);
  // At zoom z the window has 2^(20 - z) frames, so 4 shown means zoom 18 and 128 means zoom 13. A
  // selection of 4 frames in a window of 4 leaves no room: the window must begin exactly at its
  // first frame. The neighbours 32010 and 32011 are both listed, so a bar that reached just even
  // or just odd positions would fail one of them.
  const struct {
    std::int32_t zoom, begin, end, shown;  // shown: frames of the resulting window
  } cases[] = {
      {0, 32010, 32013, 4},
      {0, 32011, 32014, 4},
      {10, 32010, 32013, 4},
      {16, 32001, 32002, 2},
      // 60 frames: 64 shown would leave less than a bar step (32) to spare.
      {0, 500001, 500060, 128},
      {0, 1048500, 1048576, 128},
      // Three frames: the two of the deepest zoom cannot hold them.
      {0, 1, 3, 4},
      {0, 700031, 700033, 4},
  };
  for (const auto& c : cases) {
    // The starting zoom goes into the state, then to the widgets, and the click handler applies
    // it, so that the command starts from the window of c.zoom and not from the one left by the
    // case before.
    slider.Value = c.zoom;
    v->SyncControls();
    v->SliderH_Click();
    SelectBegin = c.begin;
    SelectEnd = c.end;
    RunCommand(mnuSignalMaxView);
    EXPECT_LE(ViewBegin, c.begin) << c.begin << " from z " << c.zoom;
    EXPECT_GE(ViewEnd, c.end) << c.begin << " from z " << c.zoom;
    EXPECT_EQ(ViewEnd - ViewBegin + 1, c.shown) << c.begin << " from z " << c.zoom;
    // The bar on screen must agree with the position the view calculates with.
    EXPECT_EQ(v->HScroll1->value(), v->State().HScroll1.Value);
  }
}

// Records of other lengths: a selection that the windows of a zoom cannot
// hold (near the start, near the end, one frame more than a window rounded
// down) takes the next zoom out, whose window holds it whole.
TEST_F(ZoomCommand, TheWindowHoldsTheSelectionOfAnyRecordLength) {
  // Each of the first four just misses a window. Frames 2 to 189 are 188, one more than 187. Half
  // of 3000 is 1500, but the last such window is 1501 to 3000 and loses frame 1500. Half of 49152
  // is 24576: the first window ends one frame before 24577, and the second begins after frame 3.
  // Half of 81592 is 40796, and the selection has 40797. The last case is a power of two with
  // plenty of room.
  const struct {
    std::int32_t frames, begin, end;
  } cases[] = {
      {3000, 2, 189},         // 187.5 frames shown: 187 at the second position
      {3000, 1500, 2999},     // the last position ends at frame 3,000
      {49152, 3, 24577},      // steps of 2: the second position starts at 4
      {81592, 40795, 81591},  //
      {65536, 30000, 30010},
  };
  for (const auto& c : cases) {
    SignalDataN = c.frames;
    // The recorded length is set along with the current one, and both before Open, so the view is
    // built for this length.
    SetSignalDataNRecorded(c.frames);
    SignalData.MarkAllChanged();
    frmViewSignal* v = Open();
    ScrollState& slider = v->State().SliderH;
    slider.Value = 0;
    v->SyncControls();
    v->SliderH_Click();
    SelectBegin = c.begin;
    SelectEnd = c.end;
    RunCommand(mnuSignalMaxView);
    EXPECT_LE(ViewBegin, c.begin) << c.frames << " " << c.begin;
    EXPECT_GE(ViewEnd, c.end) << c.frames << " " << c.begin;
    EXPECT_EQ(v->HScroll1->value(), v->State().HScroll1.Value);
    // Closing the view makes the next case open a new one with its own length.
    signaltest::CloseSignalView();
  }
}

// ---- Parameter channel -----------------------------------------------------------------------------

TEST_F(EditCommands, ParameterChannelIsRefusedBeforeTheNumberIsAsked) {
  // A flat channel has no pulses. One message box and no input box shows that the pulses are
  // checked before a number is asked for.
  Put(3, std::vector<std::int16_t>(500, 0));
  ChannelType(3) = 12;
  ActiveChannel = 3;
  mnuSignalParameters_Click();
  ASSERT_EQ(ShownCount(), 1u);
  EXPECT_EQ(Last().kind, dialogs::Kind::MessageBox);
  EXPECT_EQ(Last().text, QStringLiteral("Построение параметров невозможно: найдено меньше двух импульсов."));
  EXPECT_EQ(Last().title, QStringLiteral("Параметры"));
  EXPECT_EQ(ChannelType(3), 12);
  EXPECT_TRUE(DataSave);
  // Other types: nothing at all.
  ChannelType(3) = 5;
  // Type 12 above got as far as the pulse check; type 5 must end the command before that, although
  // the channel is just as flat.
  Script::ClearShown();
  mnuSignalParameters_Click();
  EXPECT_EQ(ShownCount(), 0u);
}

TEST_F(EditCommands, ParameterChannelNumberDialogue) {
  // The answers below are written with a decimal comma, which this locale reads as a fraction: 2,6
  // is rounded to 3.
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  PhaseMarker(4096);
  ChannelOn(4) = 1;
  ActiveChannel = 4;
  // Three marks enclose two intervals, hence two speeds. They are set by hand, so the expected
  // result does not depend on how pulses are detected.
  OtmetchickCount = 3;
  OtmetchickPos(0) = 1000;
  OtmetchickPos(1) = 2000;
  OtmetchickPos(2) = 3000;
  OtmetchickRpm(0) = OtmetchickRpm(1) = 100;
  ChannelOn(5) = 0;
  // "0" and "x" are refused; "2,6" is channel 3, which is on: No asks again;
  // "4,5" is channel 4 (half to even), on: Cancel ends.
  Script::PushText(QStringLiteral("0"));
  Script::Push(vbOK);
  Script::PushText(QStringLiteral("x"));
  Script::Push(vbOK);
  Script::PushText(QStringLiteral("2,6"));
  Script::Push(vbNo);
  Script::PushText(QStringLiteral("4,5"));
  Script::Push(vbCancel);
  mnuSignalParameters_Click();
  const auto& shown = Script::ShownDialogs();
  // Four prompts, each followed by one box: prompts at the even indexes, the two refusals at 1 and
  // 3, the two questions about an occupied channel at 5 and 7.
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Введите номер нового канала для построение параметров:"));
  EXPECT_EQ(shown[0].title, QStringLiteral("Параметры"));
  EXPECT_EQ(shown[0].defaultText, QString());
  EXPECT_EQ(shown[1].text, QStringLiteral("Номер канала должен быть числовым значением от 1 до 32."));
  EXPECT_EQ(shown[1].icon(), vbCritical);
  EXPECT_EQ(shown[3].text, shown[1].text);
  EXPECT_EQ(shown[5].text, QStringLiteral("Выбранный Вами канал для построения параметров занят.\r\n"
                                          "Заменить данные канала ?"));
  EXPECT_EQ(shown[5].buttons(), vbYesNoCancel);
  EXPECT_EQ(shown[6].kind, dialogs::Kind::InputBox);
  EXPECT_EQ(shown[7].buttons(), vbYesNoCancel);
  // Neither No nor Cancel may touch the occupied channels or move the active one.
  EXPECT_EQ(ChannelType(3), 5);
  EXPECT_EQ(ChannelType(4), 3);
  EXPECT_EQ(ActiveChannel, 4);

  // A switched-off channel is taken without a question.
  Script::ClearShown();
  Script::PushText(QStringLiteral("5"));
  mnuSignalParameters_Click();
  EXPECT_EQ(ShownCount(), 1u);
  EXPECT_EQ(ChannelType(5), 13);
  EXPECT_EQ(ActiveChannel, 5);
  // 100 rpm times 10 is 1000. Frame 4000 lies behind the last mark at 3000, so this also checks
  // that the last speed is held to the end of the record.
  EXPECT_EQ(SignalData(5, 4000), 1000);  // 100 rpm in tenths
  EXPECT_TRUE(EditedInStep({5}, 1, 4096));
}

// ---- Setup menu -----------------------------------------------------------------------------------

TEST_F(EditCommands, FiltersAskAndReport) {
  struct Case {
    void (*run)();
    const char* title;
    const char* question;
    const char* done;
  };
  const Case cases[] = {
      {mnuSetupMedium_Click, "Сглаживание", "Применить сглаживание?", "Сглаживание завершено!"},
      {mnuSetupNoiseDown_Click, "Шумоподавление", "Применить шумоподавление?", "Шумоподавление завершено!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Frame 4 is the first high value after a step from 0 to 90, a place that both filters alter.
    // That makes it a sufficient sign of whether the filter ran.
    Put(1, {0, 0, 0, 90, 90, 90, 0, 0, 0, 90, 90, 90});
    DataSave = true;
    Script::ClearShown();
    Script::Push(vbNo);
    c.run();
    ASSERT_EQ(ShownCount(), 1u);
    EXPECT_TRUE(Last().text.endsWith(QStringLiteral("\r\n\r\n") + QString::fromUtf8(c.question)));
    EXPECT_EQ(Last().title, QString::fromUtf8(c.title));
    EXPECT_EQ(Last().buttons(), vbYesNo);
    EXPECT_EQ(Last().icon(), vbExclamation);
    EXPECT_EQ(SignalData(1, 4), 90);
    EXPECT_TRUE(DataSave);

    // Yes: the pointer is the hourglass while the filter and the refresh
    // step run (the library calls of the step see it), normal afterwards.
    Script::Push(vbYes);
    bool busyInRefresh = false;
    SetExportCallObserver([&busyInRefresh](const char*) {
      const QCursor* c = QGuiApplication::overrideCursor();
      // The flag latches: one library call that sees the wait cursor is enough, and later calls
      // cannot reset it.
      busyInRefresh = busyInRefresh || (c && c->shape() == Qt::WaitCursor);
    });
    c.run();
    // Removed inside the loop, because busyInRefresh ends with this pass while the observer would
    // still refer to it.
    SetExportCallObserver({});
    EXPECT_TRUE(busyInRefresh);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Last().text.startsWith(QString::fromUtf8(c.done) + QStringLiteral("\r\n\r\n")));
    EXPECT_EQ(Last().icon(), vbInformation);
    EXPECT_NE(SignalData(1, 4), 90);
    EXPECT_FALSE(DataSave);
  }
}

TEST_F(EditCommands, CutOutWithFewerThanTwoMarksChangesNothing) {
  Put(1, std::vector<std::int16_t>(4096, 5));
  ChannelType(4) = 3;
  for (std::int32_t f = 1; f <= 4096; ++f) SignalData(4, f) = f > 2000 && f < 2020 ? 2000 : 0;  // one mark
  FreqDesc = 1234;
  // FreqDesc and FreqDescR differ on purpose: if the command copied one to the other before
  // noticing the missing mark, the check for 1234 would fail.
  FreqDescR = 1000;
  StepDesc = 0.5;
  DataSave = true;
  mnuSetupReAccount_Click();
  ASSERT_EQ(ShownCount(), 1u);
  EXPECT_EQ(Last().text, QStringLiteral("Вырезка невозможна: меньше двух отметок."));
  EXPECT_EQ(FreqDesc, 1234);
  EXPECT_EQ(StepDesc, 0.5);
  EXPECT_TRUE(DataSave);
  // Frame 2005 lies within the single pulse, frames 2001 to 2019, so the marker channel itself is
  // shown to be uncut.
  EXPECT_EQ(SignalData(4, 2005), 2000);
}

// ---- S, V, A ----------------------------------------------------------------------------------------

TEST_F(EditCommands, ConversionRefusalAndClippingMessages) {
  ChannelType(1) = 1;
  // 1000 lies between 512 and 1024 and is no power of two, so the conversion has to refuse and
  // leave type and saved flag alone.
  Put(1, std::vector<std::int16_t>(1000, 3));
  RunCommand(tbV);
  ASSERT_EQ(ShownCount(), 1u);
  EXPECT_EQ(Last().text,
            QStringLiteral("Преобразование невозможно: число отсчетов должно быть степенью двойки."));
  EXPECT_EQ(Last().title, QStringLiteral("Ошибка"));
  EXPECT_EQ(Last().icon(), vbCritical);
  EXPECT_EQ(ChannelType(1), 1);
  EXPECT_TRUE(DataSave);

  // Every frame clipped: one message.
  FreqDesc = 2560;
  // 32768 is 2^15, so the length is accepted this time. The sine of 190 Hz at 2560 Hz makes 2432
  // whole periods, and its amplitude of 30000 is already close to the 16-bit limit of 32767, so
  // the converted signal overflows.
  std::vector<std::int16_t> sine(32768);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<std::int16_t>(std::lround(30000 * std::sin(2 * M_PI * 190 * i / 2560.0)));
  Put(1, sine);
  Script::ClearShown();
  RunCommand(tbA);
  ASSERT_EQ(ShownCount(), 1u);
  EXPECT_EQ(Last().text, QStringLiteral("Преобразованнный сигнал получился большого уровня.\r\n"
                                        "Произошло обрезание сигнала и возможно его потеря."));
  EXPECT_EQ(Last().title, QStringLiteral("Ошибка"));
  EXPECT_EQ(ChannelType(1), 15);
  EXPECT_FALSE(DataSave);

  // Not for this type: nothing, no message.
  Script::ClearShown();
  // The channel now has type 15, the result of the previous run, and that type is not converted
  // again.
  RunCommand(tbA);
  EXPECT_EQ(ShownCount(), 0u);
}

TEST_F(EditCommands, ConversionStartsFromTheEditedRecord) {
  // A zeroed stretch reaches the conversion: the double copy follows the edit.
  FreqDesc = 1024;
  // 1024 frames hold eight whole periods and are a power of two, so the conversion is not refused
  // for its length.
  std::vector<std::int16_t> sine(1024);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * M_PI * 8 * i / 1024.0)));
  ChannelType(1) = 1;
  Put(1, sine);
  SelectBegin = 1;
  SelectEnd = 1024;
  mnuSignalZero_Click();
  RunCommand(tbV);
  EXPECT_EQ(ChannelType(1), 14);
  // Had the zeroing reached just the 16-bit codes, the conversion would still work from the old
  // sine and give values other than 0.
  EXPECT_EQ(Codes(1, 1, 1024), std::vector<std::int16_t>(1024, 0));
}

}  // namespace
