// The keyed status bar: panels by key, visibility and enabling, size rules,
// bevels, and clicks that carry their button and modifiers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "core/KeyedStatusBar.h"

namespace {

class KeyedBar : public ::testing::Test {
 protected:
  void SetUp() override {
    bar = std::make_unique<KeyedStatusBar>();
    bar->AddPanel("Fixed", "fixed tip", KeyedStatusBar::Size::Fixed, 80);
    bar->AddPanel("Text", "text tip", KeyedStatusBar::Size::Contents, 30);
    bar->AddPanel("Rest", "rest tip", KeyedStatusBar::Size::Spring, 10, KeyedStatusBar::Bevel::Raised);
    bar->resize(600, 24);
    bar->show();
    QCoreApplication::processEvents();
  }
  std::unique_ptr<KeyedStatusBar> bar;
};

}  // namespace

TEST_F(KeyedBar, PanelsByKeyInOrder) {
  EXPECT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->IndexOf("Text"), 1);
  EXPECT_EQ(bar->Key(2), "Rest");
  EXPECT_EQ(bar->IndexOf("None"), -1);
  EXPECT_EQ(bar->AddPanel("Text"), -1);  // keys are unique
  EXPECT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->ToolTip("Rest"), "rest tip");
  EXPECT_EQ(bar->PanelBevel("Rest"), KeyedStatusBar::Bevel::Raised);
  EXPECT_EQ(bar->PanelBevel("Text"), KeyedStatusBar::Bevel::Sunken);
  // Unknown keys are ignored.
  bar->SetText("None", "x");
  EXPECT_EQ(bar->Text("None"), QString());
}

TEST_F(KeyedBar, SizeRules) {
  bar->SetText("Text", "a rather long text for a panel");
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Width("Fixed"), 80);
  const int textWidth = bar->Width("Text");
  EXPECT_GE(textWidth, bar->Panel("Text")->fontMetrics().horizontalAdvance("a rather long text for a panel"));
  // The spring takes what is left, all the way to the right edge.
  EXPECT_GT(bar->Width("Rest"), 100);
  EXPECT_GE(bar->PanelGeometry("Rest").right(), bar->width() - 4);
  // An empty contents panel keeps its minimum width.
  bar->SetText("Text", "");
  QCoreApplication::processEvents();
  EXPECT_GE(bar->Width("Text"), 30);
  EXPECT_LT(bar->Width("Text"), textWidth);
  // A hidden panel gives its width to the spring.
  const int rest = bar->Width("Rest");
  bar->SetPanelVisible("Fixed", false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar->PanelVisible("Fixed"));
  EXPECT_GE(bar->Width("Rest"), rest + 80);
}

TEST_F(KeyedBar, VisibleAsSetWhileTheBarIsHidden) {
  bar->hide();
  bar->SetPanelVisible("Text", false);
  EXPECT_FALSE(bar->PanelVisible("Text"));
  EXPECT_TRUE(bar->PanelVisible("Fixed"));
  bar->SetPanelVisible("Text", true);
  EXPECT_TRUE(bar->PanelVisible("Text"));
}

TEST_F(KeyedBar, ClicksCarryKeyButtonAndModifiers) {
  QSignalSpy clicks(bar.get(), &KeyedStatusBar::PanelClick);
  QTest::mouseClick(bar->Panel("Text"), Qt::LeftButton);
  QTest::mouseClick(bar->Panel("Rest"), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(clicks.count(), 2);
  EXPECT_EQ(clicks[0][0].toString(), "Text");
  EXPECT_EQ(clicks[0][1].value<Qt::MouseButton>(), Qt::LeftButton);
  EXPECT_EQ(clicks[1][0].toString(), "Rest");
  EXPECT_EQ(clicks[1][1].value<Qt::MouseButton>(), Qt::RightButton);
  EXPECT_EQ(clicks[1][2].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier | Qt::ControlModifier);
  // A disabled panel is greyed and reports nothing.
  bar->SetPanelEnabled("Text", false);
  EXPECT_FALSE(bar->PanelEnabled("Text"));
  QTest::mouseClick(bar->Panel("Text"), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 2);
  bar->SetPanelEnabled("Text", true);
  QTest::mouseClick(bar->Panel("Text"), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 3);
  // A double click is its own signal.
  QSignalSpy doubles(bar.get(), &KeyedStatusBar::PanelDblClick);
  QTest::mouseDClick(bar->Panel("Fixed"), Qt::LeftButton);
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_EQ(doubles[0][0].toString(), "Fixed");
}

TEST_F(KeyedBar, PictureBeforeTheText) {
  bar->SetText("Text", "FFT: 65536 ");
  const int plain = bar->Panel("Text")->sizeHint().width();
  QPixmap mark(12, 13);
  mark.fill(Qt::red);
  bar->SetPicture("Text", mark);
  EXPECT_TRUE(bar->HasPicture("Text"));
  // Room for the picture and the whole text beside it.
  EXPECT_GT(bar->Panel("Text")->sizeHint().width(), plain);
  EXPECT_GE(bar->Panel("Text")->sizeHint().width(),
            12 + bar->Panel("Text")->fontMetrics().horizontalAdvance(QStringLiteral("FFT: 65536 ")));
  EXPECT_EQ(bar->Text("Text"), "FFT: 65536 ");
  // The picture lets a click through to the panel.
  QSignalSpy clicks(bar.get(), &KeyedStatusBar::PanelClick);
  QTest::mouseClick(bar->Panel("Text"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks.count(), 1);
  bar->SetPicture("Text", QPixmap());
  EXPECT_FALSE(bar->HasPicture("Text"));
  EXPECT_EQ(bar->Panel("Text")->sizeHint().width(), plain);
  bar->SetPicture("None", mark);  // an unknown key is ignored
  EXPECT_FALSE(bar->HasPicture("None"));
}
