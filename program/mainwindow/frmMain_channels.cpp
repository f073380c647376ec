// The active channel: the channel toolbar's buttons, View > "Каналы",
// selecting a channel, right-click stepping and channel scanning.
#include <QAction>
#include <QTimer>
#include <QToolBar>

#include "core/modCommands.h"
#include "core/modRefresh.h"
#include "core/modResponsive.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace {

// Guards the name table: a type outside 0..16 gives an empty name instead of an index past its
// rows.
QString TypeName(std::int32_t type) { return type >= 0 && type <= 16 ? ChannelTypeNames(type) : QString(); }

bool ValidChannel(std::int32_t ch) { return ch >= 1 && ch <= 32; }

void SaveActive(std::int32_t ch) {
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("Active") + QString::number(ch),
              LongToText(ChannelActive(ch)));
}

// The window and everything shown after a change of the active channel.
void RefreshAfterChannelChange() {
  // ActiveChannel and the ChannelActive flags must already be final here, because the buttons, the
  // marks and the commands enabled by channel type are all worked out from them.
  RefreshToolbarChannels();
  RefreshToolbarMainMenu();
  RefreshStatusBar();
  AccountAllAndRefresh(1);
}

}  // namespace

std::int32_t NextChannel(std::int32_t from, bool forward,
                         const std::function<bool(std::int32_t)>& candidate) {
  // A valid start needs 31 steps to meet every other channel. An invalid one is replaced by 0 or
  // 33, just outside the range, and needs 32 steps to meet them all.
  for (int step = 1; step < 32 + (ValidChannel(from) ? 0 : 1); ++step) {
    // Channels in the order after `from`, all 32 once (without `from`).
    std::int32_t base = ValidChannel(from) ? from : (forward ? 0 : 33);
    std::int32_t ch = forward ? base + step : base - step;
    // Wraps into 1..32. Forward from 32 gives 33, which becomes 1; backward from 1 gives 0, which
    // becomes 32. The added 32 is needed because % keeps the sign of a negative operand in C++.
    ch = ((ch - 1) % 32 + 32) % 32 + 1;
    if (ch == from) continue;
    if (candidate(ch)) return ch;
  }
  return 0;
}

void RefreshToolbarChannels() {
  for (int i = 1; i <= 32; ++i)
    if (ChannelOn(i) == 1) Action(mnuViewChannel, i)->setVisible(true);
  for (int i = 1; i <= 32; ++i) {
    const bool on = ChannelOn(i) != 0;
    const QString tip = on ? TypeName(ChannelType(i)) + QStringLiteral(": ") + ChannelPlace(i) +
                                 QLatin1Char(' ') + ChannelDirect(i)
                           : QString();
    QAction* button = Action(ChannelButton(i));
    QAction* item = Action(mnuViewChannel, i);
    // A channel that is off is shown greyed (unless off channels are
    // hidden), saying so.
    const QString off = QStringLiteral("Канал %1 выключен: включите его в «Настройке каналов» (F2)").arg(i);
    // With VisibleChannels set, channels that are off disappear from both toolbar and menu;
    // otherwise they stay visible but disabled, with the reason.
    if (VisibleChannels) {
      button->setVisible(on);
      SetEnabledWhy(ChannelButton(i), on, off);
      item->setVisible(on);
    } else {
      button->setVisible(true);
      SetEnabledWhy(ChannelButton(i), on, off);
      item->setVisible(true);
      SetEnabledWhy(mnuViewChannel, on, off, i);
    }
    // Set after SetEnabledWhy and only for a channel that is on, so the text saying why an off
    // channel is greyed is not overwritten.
    if (on) button->setToolTip(tip);
    // A type or colour outside its table leaves the picture as it was.
    if (const int image = ChannelImageIndex(i); image > 0) button->setIcon(ImageList2Icon(image));
    // The button is set both ways, but the menu mark is only ever added here; clearing it is left
    // to SelectActiveChannel.
    if (ChannelActive(i) == 1) {
      button->setChecked(true);
      SetChecked(mnuViewChannel, true, i);
    } else {
      button->setChecked(false);
    }
  }
  if (ValidChannel(ActiveChannel)) {
    Action(ChannelButton(ActiveChannel))->setChecked(true);
    SetChecked(mnuViewChannel, true, ActiveChannel);
  }
  Action(tbImposition)->setChecked(Imposition);
  Action(tbScan)->setChecked(Checked(mnuViewScan));
  if (frmMain* m = MainForm()) m->ToolbarChannels->update();
}

// With Imposition several channels are shown together and a selection toggles the given one;
// without it the selection replaces whatever was shown. An invalid number changes nothing.
void SelectActiveChannel(std::int32_t ch) {
  if (!ValidChannel(ch)) return;
  if (Imposition) {
    if (ChannelActive(ch) == 0) {
      ChannelActive(ch) = 1;
      ActiveChannel = ch;
      SetChecked(mnuViewChannel, true, ch);
    } else {
      // The flag is cleared before the search so that the channel cannot find itself. With 3 and 7
      // shown, removing 3 makes 7 active. With only 3 shown the search finds nothing, the flag is
      // put back, and the refresh at the end restores the menu mark cleared below.
      ChannelActive(ch) = 0;
      std::int32_t first = 0;
      for (int i = 1; i <= 32 && !first; ++i)
        if (ChannelActive(i) == 1) first = i;
      if (first)
        ActiveChannel = first;
      else
        ChannelActive(ch) = 1;  // the last shown channel stays
      SetChecked(mnuViewChannel, false, ch);
    }
  } else {
    // Every cleared flag is saved too, otherwise channels shown together earlier would remain
    // marked as active in the stored settings.
    for (int i = 1; i <= 32; ++i) {
      ChannelActive(i) = 0;
      SaveActive(i);
      SetChecked(mnuViewChannel, false, i);
    }
    ChannelActive(ch) = 1;
    SaveActive(ch);
    ActiveChannel = ch;
    SetChecked(mnuViewChannel, true, ch);
  }
  // With Imposition this is the only save of the toggled flag, so it has to come after the branch
  // that may put the flag back.
  SaveActive(ch);
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("FirstChannelActive"), ActiveChannel);
  RefreshAfterChannelChange();
}

void mnuViewChannel_Click(int index) { SelectActiveChannel(index); }

void ToolbarChannels_MouseUp(int button, int shift, int /*x*/, int /*y*/) {
  if (button != 2) return;
  // A plain right click steps forward; holding any modifier key steps backward.
  const bool forward = shift == 0;
  if (Imposition) {
    // Steps only among the channels already shown and moves ActiveChannel directly. Going through
    // SelectActiveChannel would toggle the next channel off instead of stepping to it.
    const std::int32_t next = NextChannel(
        ActiveChannel, forward, [](std::int32_t i) { return ChannelActive(i) == 1 && ChannelOn(i) == 1; });
    if (next) ActiveChannel = next;
    RefreshAfterChannelChange();
    return;
  }
  const std::int32_t next =
      NextChannel(ActiveChannel, forward, [](std::int32_t i) { return ChannelOn(i) == 1; });
  if (next) mnuViewChannel_Click(next);
}

void TimerScan_Timer() {
  // Through the gate: inside another command the next channel comes at a
  // later tick.
  const std::int32_t next =
      NextChannel(ActiveChannel, true, [](std::int32_t i) { return ChannelOn(i) == 1; });
  // NextChannel never returns its start, so with the active channel the only one on, next is 0 and
  // the tick does nothing.
  if (next) RunCommand(mnuViewChannel, next, CommandRoute::Timer);
}

void InstallChannelCommands() { OnCommandIndex(mnuViewChannel, mnuViewChannel_Click); }
