// The active channel: the channel toolbar, View > "Каналы", selection in
// single and overlay mode with the keys stored, right-click stepping.
#include <QApplication>
#include <QIcon>
#include <QWindow>
#include <thread>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/modResponsive.h"
#include "core/modViewHooks.h"
#include "main_fixture.h"

namespace {

class Channels : public mainfixture::MainWindowTest {
 protected:
  void Show(std::initializer_list<int> shown, int active) {
    for (int i = 1; i <= 32; ++i) ChannelActive(i) = 0;
    for (const int i : shown) ChannelActive(i) = 1;
    ActiveChannel = active;
  }
  void On(std::initializer_list<int> on) {
    for (int i = 1; i <= 32; ++i) ChannelOn(i) = 0;
    for (const int i : on) ChannelOn(i) = 1;
  }
  static QAction* Button(int ch) { return Action(static_cast<CommandId>(tbCh1 + ch - 1)); }
  static QString Stored(int ch) { return GetSetting("Channel", QStringLiteral("Active%1").arg(ch)); }
};

}  // namespace

TEST_F(Channels, SingleModeLeavesOnlyTheChosenChannel) {
  On({1, 2, 3, 4, 5});
  Show({1, 2}, 1);
  // The refresh step runs once, after the window is brought up to date: it
  // rebuilds the (stand-in) signal view.
  int refreshes = 0;
  QObject owner;
  RegisterViewHook(ViewHook::SignalBuildSignal, &owner, [&](int) { ++refreshes; });
  ViewSignalLoaded = true;
  ToolbarChannels_ButtonClick("Ch5");
  ViewSignalLoaded = false;
  EXPECT_EQ(ActiveChannel, 5);
  EXPECT_EQ(refreshes, 1);
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(ChannelActive(i), i == 5 ? 1 : 0) << i;
    EXPECT_EQ(Stored(i), i == 5 ? "1" : "0") << i;
    EXPECT_EQ(Checked(mnuViewChannel, i), i == 5) << i;
    EXPECT_EQ(Button(i)->isChecked(), i == 5) << i;
  }
  EXPECT_EQ(GetSetting("Config", "FirstChannelActive"), "5");
  // The menu item does the same.
  Trigger(mnuViewChannel, 3);
  EXPECT_EQ(ActiveChannel, 3);
  EXPECT_EQ(Stored(5), "0");
  EXPECT_EQ(Stored(3), "1");
}

TEST_F(Channels, OverlayTogglesAndKeepsOneShown) {
  Imposition = true;
  On({1, 2, 3, 4, 5, 6, 7, 8});
  Show({2, 5, 7}, 5);
  SelectActiveChannel(3);  // not shown: shown and active
  EXPECT_EQ(ActiveChannel, 3);
  EXPECT_EQ(ChannelActive(3), 1);
  EXPECT_EQ(Stored(3), "1");
  SelectActiveChannel(5);  // shown: hidden, the lowest shown becomes active
  EXPECT_EQ(ChannelActive(5), 0);
  EXPECT_EQ(ActiveChannel, 2);
  EXPECT_EQ(Stored(5), "0");
  EXPECT_FALSE(Checked(mnuViewChannel, 5));
  EXPECT_FALSE(Button(5)->isChecked());
  EXPECT_EQ(GetSetting("Config", "FirstChannelActive"), "2");
  // The other shown channels keep their marks and buttons.
  for (const int i : {2, 3, 7}) {
    EXPECT_TRUE(Checked(mnuViewChannel, i)) << i;
    EXPECT_TRUE(Button(i)->isChecked()) << i;
  }
  // The only shown channel cannot be hidden.
  Show({4}, 4);
  SelectActiveChannel(4);
  EXPECT_EQ(ChannelActive(4), 1);
  EXPECT_EQ(ActiveChannel, 4);
  EXPECT_TRUE(Button(4)->isChecked());
  EXPECT_TRUE(Checked(mnuViewChannel, 4));
}

TEST_F(Channels, RightClickSteppingOverlay) {
  Imposition = true;
  On({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Show({3, 7, 12}, 7);
  const QString before = Stored(7);
  ToolbarChannels_MouseUp(2, 0, 10, 10);
  EXPECT_EQ(ActiveChannel, 12);
  ToolbarChannels_MouseUp(2, 0, 10, 10);
  EXPECT_EQ(ActiveChannel, 3);  // wraps
  ToolbarChannels_MouseUp(2, 1, 10, 10);
  EXPECT_EQ(ActiveChannel, 12);  // Shift: backwards
  ToolbarChannels_MouseUp(2, 2, 10, 10);
  EXPECT_EQ(ActiveChannel, 7);  // any modifier
  ToolbarChannels_MouseUp(1, 0, 10, 10);
  EXPECT_EQ(ActiveChannel, 7);  // the left button does nothing
  // Shown flags and the store stay.
  EXPECT_EQ(Stored(7), before);
  EXPECT_EQ(ChannelActive(3) + ChannelActive(7) + ChannelActive(12), 3);
  // A shown channel that is switched off is skipped.
  ChannelOn(12) = 0;
  ToolbarChannels_MouseUp(2, 0, 10, 10);
  EXPECT_EQ(ActiveChannel, 3);
}

TEST_F(Channels, RightClickSteppingSingle) {
  On({2, 9, 20});
  Show({9}, 9);
  ToolbarChannels_MouseUp(2, 0, 0, 0);
  EXPECT_EQ(ActiveChannel, 20);
  EXPECT_EQ(Stored(20), "1");
  EXPECT_EQ(ChannelActive(9), 0);
  ToolbarChannels_MouseUp(2, 0, 0, 0);
  EXPECT_EQ(ActiveChannel, 2);
  ToolbarChannels_MouseUp(2, 4, 0, 0);
  EXPECT_EQ(ActiveChannel, 20);
  // No other channel on: nothing happens.
  On({20});
  ToolbarChannels_MouseUp(2, 0, 0, 0);
  EXPECT_EQ(ActiveChannel, 20);
}

// As a real mouse does it: press and release arrive at the main window's
// window, the press first. No pop-up menu of Qt's own takes the release.
TEST_F(Channels, RightClickThroughTheWindowStepsAndShowsNoMenu) {
  On({1, 2, 3});
  Show({1}, 1);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  QWindow* window = main->windowHandle();
  auto at = [this](QWidget* w) { return w->mapTo(main, w->rect().center()); };
  auto* channels = main->findChild<QToolBar*>(QStringLiteral("ToolbarChannels"));
  ASSERT_NE(channels, nullptr);
  QWidget* button = channels->widgetForAction(Button(2));
  ASSERT_NE(button, nullptr);
  for (const int expected : {2, 3, 1}) {
    QTest::mousePress(window, Qt::RightButton, {}, at(button));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseRelease(window, Qt::RightButton, {}, at(button));
    EXPECT_EQ(ActiveChannel, expected);
  }
  // The main toolbar: no menu, and it stays shown.
  auto* bar = main->findChild<QToolBar*>(QStringLiteral("ToolbarMain"));
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(window, Qt::RightButton, {}, at(bar));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(main->createPopupMenu(), nullptr);
}

TEST_F(Channels, RightClickOnTheToolbarItself) {
  On({1, 2, 3});
  Show({1}, 1);
  RefreshToolbarChannels();
  QWidget* button = main->ToolbarChannels->widgetForAction(Button(2));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::RightButton);
  EXPECT_EQ(ActiveChannel, 2);  // stepped from 1, not a click on 2's button
  QTest::mouseClick(button, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(ActiveChannel, 1);
  QTest::mouseClick(button, Qt::LeftButton);  // a left click selects the button's channel
  EXPECT_EQ(ActiveChannel, 2);
}

TEST_F(Channels, ButtonsAndItemsFollowTheChannelTable) {
  On({1, 2});
  ChannelType(2) = 0;
  ChannelPlace(2) = "ВГП";
  ChannelDirect(2) = "+X";
  ChannelOn(3) = 0;
  VisibleChannels = true;
  RefreshToolbarChannels();
  EXPECT_EQ(Button(2)->toolTip(), "Биение: ВГП +X");
  EXPECT_TRUE(Button(2)->isVisible());
  EXPECT_FALSE(Button(3)->isVisible());
  EXPECT_FALSE(Action(mnuViewChannel, 3)->isVisible());
  EXPECT_TRUE(Action(mnuViewChannel, 2)->isVisible());
  VisibleChannels = false;
  RefreshToolbarChannels();
  EXPECT_TRUE(Button(3)->isVisible());
  EXPECT_FALSE(Enabled(static_cast<CommandId>(tbCh3)));
  EXPECT_TRUE(Action(mnuViewChannel, 3)->isVisible());
  EXPECT_FALSE(Enabled(mnuViewChannel, 3));
  // A channel that is off says so, on its button and its item alike.
  EXPECT_TRUE(Button(3)->toolTip().startsWith(QStringLiteral("Канал 3 выключен")))
      << Button(3)->toolTip().toStdString();
  EXPECT_EQ(Button(3)->statusTip(), Button(3)->toolTip());
  EXPECT_EQ(Action(mnuViewChannel, 3)->statusTip(), Button(3)->toolTip());
  // The overlay and scan buttons follow their modes.
  Imposition = true;
  SetChecked(mnuViewScan, true);
  RefreshToolbarChannels();
  EXPECT_TRUE(Action(tbImposition)->isChecked());
  EXPECT_TRUE(Action(tbScan)->isChecked());
}

TEST_F(Channels, IconsInTheTypeColour) {
  // Channel i of type t: picture (ColorTypeKit(t) - 1) * 32 + 2 + i.
  ChannelType(7) = 3;
  ColorTypeKit(3) = 5;
  EXPECT_EQ(ChannelImageIndex(7), 4 * 32 + 2 + 7);
  ColorTypeKit(3) = 1;
  EXPECT_EQ(ChannelImageIndex(7), 9);
  // Out of the tables: no picture.
  ColorTypeKit(3) = 65;
  EXPECT_EQ(ChannelImageIndex(7), 0);
  ColorTypeKit(3) = 0;
  EXPECT_EQ(ChannelImageIndex(7), 0);
  ChannelType(7) = 17;
  EXPECT_EQ(ChannelImageIndex(7), 0);
  EXPECT_EQ(ChannelImageIndex(33), 0);
  // The picture's fill is the palette colour of its set.
  const int set = 12;
  const QImage img = ImageList2Icon((set - 1) * 32 + 2 + 1).pixmap(20, 20).toImage();
  const std::int32_t c = ColorPalette(set);
  EXPECT_EQ(img.pixelColor(4, 10), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  EXPECT_TRUE(ImageList2Icon(2051).isNull());
  // A change of the type's colour changes the button at the next refresh;
  // a colour outside the palette leaves it.
  On({1, 7});
  ChannelType(7) = 3;
  ColorTypeKit(3) = set;
  RefreshToolbarChannels();
  EXPECT_EQ(Button(7)->icon().pixmap(20, 20).toImage().pixelColor(4, 10), img.pixelColor(4, 10));
  ColorTypeKit(3) = 99;
  RefreshToolbarChannels();
  EXPECT_EQ(Button(7)->icon().pixmap(20, 20).toImage().pixelColor(4, 10), img.pixelColor(4, 10));
}

TEST_F(Channels, ToolbarPicturesDrawnOnAWorkerAreThoseDrawnOnTheInterfaceThread) {
  // The main window's build takes its pictures from a kept worker: pixel for
  // pixel, they are what the same drawing gives on the interface thread, and
  // the buttons show them.
  const ToolbarPictureOrder order = ToolbarPicturesWanted();
  ASSERT_GE(order.mainButtons.size(), 25);
  ToolbarPictures there;
  std::thread([&] { there = DrawToolbarPictures(order); }).join();
  const ToolbarPictures here = DrawToolbarPictures(order);
  const auto pixels = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); };
  int drawn = 0;
  for (const QString& name : order.mainButtons) {
    const QImage picture = here.main.value(name);
    EXPECT_EQ(pixels(there.main.value(name)), pixels(picture)) << qPrintable(name);
    QAction* button = nullptr;
    for (QAction* a : main->ToolbarMain->actions())
      if (a->objectName() == name) button = a;
    ASSERT_NE(button, nullptr) << qPrintable(name);
    if (picture.isNull()) {
      EXPECT_TRUE(button->icon().isNull()) << qPrintable(name);
      continue;
    }
    ++drawn;
    EXPECT_EQ(pixels(button->icon().pixmap(16, 16).toImage()), pixels(picture)) << qPrintable(name);
  }
  EXPECT_GE(drawn, 25);
  const std::pair<CommandId, int> list[] = {{tbSetup, 2058}, {tbImposition, 2059}, {tbScan, 2060}};
  for (const auto& [id, index] : list) {
    ASSERT_FALSE(here.list.value(index).isNull());
    EXPECT_EQ(pixels(there.list.value(index)), pixels(here.list.value(index))) << index;
    EXPECT_EQ(pixels(Action(id)->icon().pixmap(16, 16).toImage()), pixels(here.list.value(index))) << index;
  }
  ASSERT_EQ(here.channels.size(), 32u);
  ASSERT_EQ(there.channels.size(), 32u);
  for (int n = 1; n <= 32; ++n) {
    const QImage picture = here.channels[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(pixels(there.channels[static_cast<std::size_t>(n - 1)]), pixels(picture)) << n;
    EXPECT_EQ(pixels(ImageList2Icon(2 + n).pixmap(20, 20).toImage()), pixels(picture)) << n;
  }
}

TEST_F(Channels, ScanTimerStepsToTheNextChannelOn) {
  On({2, 5, 31});
  Show({5}, 5);
  ScanTime = 250;
  Trigger(mnuViewScan);
  EXPECT_TRUE(Checked(mnuViewScan));
  EXPECT_TRUE(ViewScan);
  EXPECT_EQ(main->TimerScan->interval(), 250);
  EXPECT_TRUE(main->TimerScan->isActive());
  TimerScan_Timer();
  EXPECT_EQ(ActiveChannel, 31);
  TimerScan_Timer();
  EXPECT_EQ(ActiveChannel, 2);
  // Through the command gate: a tick while the program is busy, or while
  // the next channel's item is disabled, leaves the channel as it is.
  {
    const BusySequence busy;
    TimerScan_Timer();
  }
  EXPECT_EQ(ActiveChannel, 2);
  SetEnabled(mnuViewChannel, false, 5);
  TimerScan_Timer();
  EXPECT_EQ(ActiveChannel, 2);
  SetEnabled(mnuViewChannel, true, 5);
  TimerScan_Timer();
  EXPECT_EQ(ActiveChannel, 5);
  Trigger(mnuViewScan);
  EXPECT_FALSE(main->TimerScan->isActive());
  EXPECT_EQ(GetSetting("Config", "ViewScan"), "False");
}
