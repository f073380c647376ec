/*
 * Runs the menu and toolbar commands that edit the signal, putting the questions, messages and
 * refreshes around the procedures of modSignalEdit. A typical command checks the active channel
 * and selection, refuses while the record is held, asks if needed, edits, and then calls
 * AccountAllAndRefresh so that results and drawing follow the new samples. The selection in
 * SelectBegin and SelectEnd is shared with the view, and 0 means there is none.
 * InstallSignalEditCommands connects the handlers to their actions and has to run before the
 * actions can do anything here.
 */
#include "signalview/modSignalEditCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>

#include "common/rounding.h"
#include "model/SharedNames.h"
#include "core/FormHost.h"
#include "core/WaitCursor.h"
#include "core/frmWait.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "core/modHost.h"
#include "model/modLanguage.h"
#include "core/modRefresh.h"
#include "model/modRegistry.h"
#include "core/modResponsive.h"
#include "signalview/SignalGeometry.h"
#include "signalview/SignalViewState.h"
#include "signalview/frmViewSignal.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCopy.h"

namespace {

// A number typed into an input box, in the user's locale (or with a point).
bool NumericAnswer(const QString& text, double* value) {
  const QString t = text.trimmed();
  // The words True and False are turned away here, whatever TextToDouble would make of them: only
  // digits count as an answer.
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
      t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  return TextToDouble(t, value);
}

// A question with Yes and No, the warning icon and the command as title;
// the samples change only by Yes (Enter keeps them).
bool AskYes(const QString& text, const QString& title) { return AskToDiscard(text, title) == vbYes; }

// Both filters of the Setup menu: ask, filter the active channel under the
// busy pointer, refresh, then say that it is done.
void RunFilter(const QString& title, const QString& question, const QString& done,
               void (*filter)(std::int32_t), std::int32_t refreshMode) {
  // The hold is tested first, so the user is not asked about a command that would then be refused.
  if (RefuseWhileHeld(title) || !AskYes(question, title)) return;
  {
    // The inner block ends the busy pointer before the closing message waits for the user.
    const WaitCursor busy;
    if (ActiveIsChannel()) filter(ActiveChannel);
    AccountAllAndRefresh(refreshMode);
  }
  MsgBox(done, vbInformation, title);
}

}  // namespace

// The commands below edit the record in memory in place. While a
// measurement runs (its samples stream into that memory) or a report reads
// its files, each of them is refused with a message (RefuseWhileHeld).

// ---- Pop-up menu "Сигнал" --------------------------------------------------------------------------------

void mnuSignalDelete_Click() {
  const QString title = QStringLiteral("Удаление");
  const CutCheck check = CheckCut(SelectBegin, SelectEnd);
  // Without a selection the command ends silently, before the hold is tested, so no message
  // appears for a click that had nothing to cut.
  if (check == CutCheck::NoSelection || RefuseWhileHeld(title)) return;
  if (check != CutCheck::Allowed) {
    MsgBox(QStringLiteral("Нельзя удалить весь сигнал."), vbExclamation, title);
    return;
  }
  if (!AskYes(MessageText(37), title)) return;
  {
    const WaitCursor busy;
    CutRange(SelectBegin, SelectEnd);
    // After the cut and the stretch the old frame numbers point at other samples, so the selection
    // is dropped before the refresh.
    SelectBegin = 0;
    SelectEnd = 0;
  }
  AccountAllAndRefresh(1);
}

void mnuSignalSmoothly_Click() {
  if (!ActiveIsChannel() || !RangeInRecord(SelectBegin, SelectEnd)) return;
  if (RefuseWhileHeld(QStringLiteral("Сгладить"))) return;
  {
    const WaitCursor busy;
    BridgeRange(ActiveChannel, SelectBegin, SelectEnd);
    // BridgeRange takes the limits by value, so they may be cleared once it has returned. Zeroing,
    // in contrast, keeps the selection.
    SelectBegin = 0;
    SelectEnd = 0;
  }
  AccountAllAndRefresh(1);
}

void mnuSignalZero_Click() {
  if (!ActiveIsChannel() || !RangeInRecord(SelectBegin, SelectEnd)) return;
  if (RefuseWhileHeld(QStringLiteral("Обнулить"))) return;
  ZeroRange(ActiveChannel, SelectBegin, SelectEnd);
  AccountAllAndRefresh(1);
}

// Only reads the record, so unlike the editing commands it does not test for a hold.
void mnuSignalMemory_Click() {
  if (!ActiveIsChannel() || !RangeInRecord(SelectBegin, SelectEnd)) return;
  RememberRange(ActiveChannel, SelectBegin, SelectEnd);
  // Pasting becomes available once a piece exists; the range test above makes sure RememberRange
  // has stored one.
  SetEnabled(mnuSignalPaste, true);
  AccountAllAndRefresh(1);
}

void mnuSignalPaste_Click() {
  if (!ActiveIsChannel() || RefuseWhileHeld(QStringLiteral("Вставить"))) return;
  // With no selection SelectBegin is 0, which PasteMemory refuses, and nothing is recalculated.
  if (!PasteMemory(ActiveChannel, SelectBegin)) return;
  AccountAllAndRefresh(1);
}

void mnuSignalShift_Click() {
  const QString title = QStringLiteral("Угол сдвига");
  if (RefuseWhileHeld(title)) return;
  const std::int32_t stored = GetSettingLong(QStringLiteral("Signal"), QStringLiteral("Corner"), 0);
  // The last angle is offered as the default, but a stored 0 appears as an empty box.
  const QString answer = InputBox(title, title, stored == 0 ? QString() : QString::number(stored));
  double value = 0;
  if (answer.trimmed().isEmpty() || !NumericAnswer(answer, &value)) return;
  // Rounded before the range test, so 360.4 is accepted as 360 while 361 is not.
  const std::int32_t angle = kelvora::CLng(value);
  // A number beyond 32 bits saturates and is out of range as well.
  if (angle < -kShiftAngleLimit || angle > kShiftAngleLimit) {
    MsgBox(MessageText(38), vbExclamation, title);
    return;
  }
  // Saved before the channel is tested, so the angle is remembered even when there is no active
  // channel to shift.
  SaveSettingLong(QStringLiteral("Signal"), QStringLiteral("Corner"), angle);
  if (!ActiveIsChannel()) return;
  ShiftChannel(ActiveChannel, angle);
  AccountAllAndRefresh(1);
}

void mnuSignalMaxView_Click() {
  frmViewSignal* view = frmViewSignal::Instance();
  if (!view) return;
  if (SelectBegin != 0) {
    // Gives -1 when no zoom step applies, for example for a one-frame selection; the view is then
    // only redrawn at the end.
    const std::int32_t z = ZoomStepsToSelection(ViewBegin, ViewEnd, SelectBegin, SelectEnd);
    if (z >= 0) {
      SignalViewState& state = view->State();
      ScrollState& slider = state.SliderH;
      // Steps are added to the present zoom, not set absolutely: at 2, with three steps and a
      // maximum of 4, the slider goes to 4. The loop below can take some of them back.
      slider.Value = std::min(slider.Value + z, slider.Max);
      // The window ends on the selection: at the deepest of those zooms at
      // which a window can hold it whole, centred on it.
      while (slider.Value > slider.Min && !WindowCanHold(slider.Value, SelectBegin, SelectEnd))
        --slider.Value;
      // The middle of the selection, 201 for 101..301. The sum is formed in double, so large frame
      // numbers do not overflow.
      state.CenterSample = signalgeo::Nearest((static_cast<double>(SelectBegin) + SelectEnd) / 2.0);
      // The controls take the new slider value first; SliderHA then applies the zoom and saves it.
      // Only after that is the window placed over the selection, and the controls are synced again
      // if PlaceWindowOver returns true.
      view->SyncControls();
      view->SliderHA();
      if (PlaceWindowOver(state, SelectBegin, SelectEnd)) view->SyncControls();
    }
  }
  // Also reached without a selection, so the command redraws in every case where the view exists.
  view->BuildSignal();
}

void mnuSignalCopyData_Click() {
  WaitText = QStringLiteral("Копирование данных сигнала в буфер обмена");
  frmWait* wait = frmWait::Load(Host().Window());
  // Only the wait window takes input while the text is built: the record
  // it reads cannot be changed or replaced under it.
  wait->hide();
  // Qt applies a changed modality only when a window is shown, hence the hiding before and the
  // showing after.
  wait->setWindowModality(Qt::ApplicationModal);
  wait->show();
  SignalValuesText text;
  const std::int32_t blocks = text.BlockCount();
  // A QProgressBar with the range 0..0 shows an endless busy animation, so the maximum is at least
  // 1 even without blocks.
  wait->ProgressBar->setRange(0, std::max(blocks, 1));
  wait->ProgressBar->setValue(0);
  bool cancelled = false;
  for (std::int32_t b = 1; b <= blocks; ++b) {
    text.AppendBlock(b);
    // Lets pending events through between blocks, so the bar repaints and a cancel can arrive. The
    // window may also be closed in this call.
    TurnEventLoop();
    if (WaitCancel || !WaitLoaded) {
      cancelled = true;
      break;
    }
    // The window is looked up again instead of using `wait`, which may no longer be valid after
    // the events have run.
    if (frmWait* w = frmWait::Instance()) w->ProgressBar->setValue(b);
  }
  if (WaitLoaded) frmWait::Unload();
  // Leaves before the clipboard is touched, so a cancelled copy keeps its previous contents.
  if (cancelled) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text.Take());
}

void mnuSignalParameters_Click() {
  const QString title = QStringLiteral("Параметры");
  if (!ActiveIsChannel() || RefuseWhileHeld(title)) return;
  const std::int32_t source = ActiveChannel;
  const std::int32_t type = ChannelType(source);
  // Type 12 is read through its pulse fronts and type 3 through the phase marks; other types have
  // no parameter to derive.
  if (type != 12 && type != 3) return;
  // Read before anything is asked or written: the target may be the source.
  const ParameterCodes codes = type == 12 ? CurrentMeterParameter(source) : PhaseMarkerParameter();
  // One interval needs two pulses. This is tested before the target is asked for, so no channel
  // number is requested in vain.
  if (codes.pulses < 2) {
    MsgBox(QStringLiteral("Построение параметров невозможно: найдено меньше двух импульсов."), vbExclamation,
           title);
    return;
  }
  std::int32_t target = 0;
  for (;;) {
    const QString answer =
        InputBox(QStringLiteral("Введите номер нового канала для построение параметров:"), title);
    if (answer.trimmed().isEmpty()) return;
    double value = 0;
    // A number beyond 32 bits saturates and is out of range as well.
    target = NumericAnswer(answer, &value) ? kelvora::CLng(value) : 0;
    if (target < 1 || target > kChannelCount) {
      MsgBox(QStringLiteral("Номер канала должен быть числовым значением от 1 до 32."), vbCritical, title);
      continue;
    }
    // A channel that is not switched on is taken without a question. For one in use, Yes replaces
    // its data, No asks for another number and Cancel ends the command with nothing written.
    if (ChannelOn(target) != 1) break;
    const int reply = AskToDiscard(QStringLiteral("Выбранный Вами канал для построения параметров занят.") +
                                       kCrLf + QStringLiteral("Заменить данные канала ?"),
                                   title, vbYesNoCancel);
    if (reply == vbCancel) return;
    if (reply == vbYes) break;
  }
  WriteParameterChannel(target, source, codes);
  AccountAllAndRefresh(1);
  // The write changed which channels are on and which one is active, so the channel toolbar and
  // the status bar have to follow.
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();
}

// ---- Setup menu ------------------------------------------------------------------------------------------

void mnuSetupMedium_Click() {
  RunFilter(
      QStringLiteral("Сглаживание"),
      QStringLiteral("Функцию сглаживания в основном целесообразно применять для медленноменяющихся "
                     "сигналов. Для быстроизменяющихся сигналов, например сигналов прямоугольной формы, "
                     "данная функция приведет к сильному изменению формы сигнала.") +
          kCrLf + kCrLf + QStringLiteral("Применить сглаживание?"),
      QStringLiteral("Сглаживание завершено!") + kCrLf + kCrLf +
          QStringLiteral("Множественное применение функции сглаживания приводит к изменению общего "
                         "вида сигнала!"),
      SmoothChannel, -1);
}

void mnuSetupNoiseDown_Click() {
  RunFilter(
      QStringLiteral("Шумоподавление"),
      QStringLiteral("Функцию шумоподавления в основном целесообразно применять для медленноменяющихся "
                     "сигналов. Для быстроизменяющихся сигналов, например сигналов прямоугольной формы, "
                     "данная функция приведет к сильному изменению формы сигнала.") +
          kCrLf + kCrLf + QStringLiteral("Применить шумоподавление?"),
      QStringLiteral("Шумоподавление завершено!") + kCrLf + kCrLf +
          QStringLiteral("Множественное применение функции шумоподавления приводит к изменению общего "
                         "вида сигнала!"),
      NoiseDownChannel, 1);
}

void mnuSetupReAccount_Click() {
  // With fewer than two marks there is nothing to cut out, and the rates
  // of the record must stay as they are.
  if (RefuseWhileHeld(QStringLiteral("Вырезка эффективного сигнала"))) return;
  // Run before the test because OtmetchickCount is judged by the marks it leaves; the cut itself
  // comes only afterwards.
  AccountPhaseMarks();
  if (OtmetchickCount < 2) {
    MsgBox(QStringLiteral("Вырезка невозможна: меньше двух отметок."), vbExclamation,
           QStringLiteral("Вырезка эффективного сигнала"));
    return;
  }
  {
    const WaitCursor busy;
    // The revision is compared around the call so that the record is marked as unsaved only if the
    // sample buffer really changed.
    const std::uint64_t before = SignalData.Revision();
    AccountOtmetchick();
    if (SignalData.Revision() != before) RecordChanged(DataSaveAfter::Unsaved);
  }
  AccountAllAndRefresh(1);
}

// ---- S, V, A
// -----------------------------------------------------------------------------------------------

void ConvertVibroSignal(const QString& key) {
  if (RefuseWhileHeld(QStringLiteral("Преобразование сигнала"))) return;
  const VibroResult r = ConvertVibro(ActiveChannel, key);
  // Both cases left the channel unchanged, so the command ends with neither a message nor a
  // refresh.
  if (r == VibroResult::NotAllowed || r == VibroResult::NoLibrary) return;
  if (r == VibroResult::NotPowerOfTwo) {
    MsgBox(QStringLiteral("Преобразование невозможно: число отсчетов должно быть степенью двойки."),
           vbCritical, QStringLiteral("Ошибка"));
    return;
  }
  // Here the conversion has been carried out, so after the warning the command goes on to the
  // refreshes like a full success.
  if (r == VibroResult::Clipped)
    MsgBox(QStringLiteral("Преобразованнный сигнал получился большого уровня.") + kCrLf +
               QStringLiteral("Произошло обрезание сигнала и возможно его потеря."),
           vbCritical, QStringLiteral("Ошибка"));
  // The conversion changed the channel's type, so the toolbar and the status bar are renewed along
  // with the results.
  Host().RefreshToolbarMainMenu();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
}

void InstallSignalEditCommands() {
  OnCommand(mnuSignalDelete, mnuSignalDelete_Click);
  OnCommand(mnuSignalSmoothly, mnuSignalSmoothly_Click);
  OnCommand(mnuSignalZero, mnuSignalZero_Click);
  OnCommand(mnuSignalMemory, mnuSignalMemory_Click);
  OnCommand(mnuSignalPaste, mnuSignalPaste_Click);
  OnCommand(mnuSignalShift, mnuSignalShift_Click);
  OnCommand(mnuSignalMaxView, mnuSignalMaxView_Click);
  OnCommand(mnuSignalCopyData, mnuSignalCopyData_Click);
  OnCommand(mnuSignalParameters, mnuSignalParameters_Click);
  OnCommand(mnuSetupMedium, mnuSetupMedium_Click);
  OnCommand(mnuSetupNoiseDown, mnuSetupNoiseDown_Click);
  OnCommand(mnuSetupReAccount, mnuSetupReAccount_Click);
  // ConvertVibroSignal takes the key as an argument, so a small lambda supplies it for each
  // button. The letters must match those VibroTargetType compares, upper case included; any other
  // key is refused without a message.
  OnCommand(tbS, [] { ConvertVibroSignal(QStringLiteral("S")); });
  OnCommand(tbV, [] { ConvertVibroSignal(QStringLiteral("V")); });
  OnCommand(tbA, [] { ConvertVibroSignal(QStringLiteral("A")); });
}
