// The keyed status bar: panels by key, visibility and enabling, size rules,
// bevels, clicks that carry their button and modifiers, and the order in
// which panels shorten when the bar is too narrow.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>
#include <string>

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

// ---- Shortening: read-outs keep their text before the other panels ---------------------------

namespace {

// The panels of a view's information bar: two plain labels, two read-outs,
// a fixed panel too narrow for its text and a spring.
struct Shortening : ::testing::Test {
  void SetUp() override {
    bar = std::make_unique<KeyedStatusBar>();
    using Size = KeyedStatusBar::Size;
    bar->AddPanel("Dimension", "dimension tip");
    bar->AddPanel("Cursor", "cursor tip");
    bar->AddPanel("Level", "level tip");
    bar->AddPanel("Count", "count tip");
    bar->AddPanel("Fixed", "fixed tip", Size::Fixed, 40);
    bar->AddPanel("Rest", "rest tip", Size::Spring, 10);
    bar->SetReadOut("Cursor");
    bar->SetReadOut("Level");
    bar->SetText("Dimension", QStringLiteral("Размерность: 1000 мкм "));
    bar->SetText("Cursor", QStringLiteral("Курсор: свободный (0:00:01.234) "));
    bar->SetText("Level", QStringLiteral("V: 1 043 мкм "));
    bar->SetText("Count", QStringLiteral("N: 40000 "));
    bar->SetText("Fixed", QStringLiteral("a text wider than forty pixels"));
    bar->SetText("Rest", QStringLiteral("Т, сек"));
    // What each label needs for its whole text, as the label itself measures
    // it with nothing shortened.
    bar->resize(4000, 24);
    bar->show();
    QCoreApplication::processEvents();
    for (const char* key : {"Dimension", "Cursor", "Level", "Count"})
      need[key] = bar->Panel(key)->sizeHint().width();
  }
  // The bar's width for panels of the given widths (margins 1, spacing 2).
  static int BarWidth(int panels) { return panels + 2 + 2 * 5; }
  int Least(const char* key) const {
    const QLabel* l = bar->Panel(key);
    return l->sizeHint().width() - l->fontMetrics().horizontalAdvance(l->text()) +
           l->fontMetrics().horizontalAdvance(QChar(0x2026));
  }
  void Resize(int width) {
    bar->resize(width, 24);
    QCoreApplication::processEvents();
  }
  std::unique_ptr<KeyedStatusBar> bar;
  std::map<std::string, int> need;
};

}  // namespace

TEST_F(Shortening, WideBarShowsEveryTextWhole) {
  const int all = need["Dimension"] + need["Cursor"] + need["Level"] + need["Count"] + 40 + 10;
  Resize(BarWidth(all) + 100);
  for (const char* key : {"Dimension", "Cursor", "Level", "Count"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(bar->Width(key), need[key]);
    EXPECT_FALSE(bar->Elided(key));
    EXPECT_EQ(bar->ShownText(key), bar->Text(key));
    EXPECT_EQ(bar->Panel(key)->toolTip(), bar->ToolTip(key));
    EXPECT_FALSE(bar->Panel(key)->property("elided").toBool());
  }
  EXPECT_EQ(bar->Width("Rest"), 110);
  // The fixed panel keeps its width and elides its text.
  EXPECT_EQ(bar->Width("Fixed"), 40);
  EXPECT_TRUE(bar->Elided("Fixed"));
  EXPECT_EQ(bar->Panel("Fixed")->toolTip(), QStringLiteral("fixed tip\na text wider than forty pixels"));
  EXPECT_EQ(bar->Text("Fixed"), QStringLiteral("a text wider than forty pixels"));
  // The bar asks for the width that shows everything whole.
  EXPECT_EQ(bar->sizeHint().width(), BarWidth(all));
  EXPECT_TRUE(bar->Panel("Cursor")->property("readOut").toBool());
  EXPECT_FALSE(bar->Panel("Dimension")->property("readOut").toBool());
}

TEST_F(Shortening, ThePanelsGiveWayInOrder) {
  const int all = need["Dimension"] + need["Cursor"] + need["Level"] + need["Count"] + 40 + 10;
  const int plainSlack = need["Dimension"] - Least("Dimension") + need["Count"] - Least("Count");
  struct Case {
    const char* what;
    int short_;  // pixels the bar lacks for every text whole
    bool dimension, count, cursor, level;  // elided?
  };
  // "Dimension" is the widest plain panel, "Cursor" the widest read-out.
  const int dimensionOverCount = need["Dimension"] - need["Count"];
  ASSERT_GT(dimensionOverCount, 10);
  ASSERT_GT(need["Cursor"] - need["Level"], 40);
  const Case cases[] = {
      {"the widest plain panel first", dimensionOverCount - 5, true, false, false, false},
      {"then both plain panels", dimensionOverCount + 10, true, true, false, false},
      {"the read-outs only when the plain panels are at their least", plainSlack + 30, true, true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Resize(BarWidth(all) - c.short_);
    EXPECT_EQ(bar->Elided("Dimension"), c.dimension);
    EXPECT_EQ(bar->Elided("Count"), c.count);
    EXPECT_EQ(bar->Elided("Cursor"), c.cursor);
    EXPECT_EQ(bar->Elided("Level"), c.level);
    // The panels fill the bar exactly; the spring and the fixed panel keep
    // their widths.
    EXPECT_EQ(bar->Width("Dimension") + bar->Width("Count") + bar->Width("Cursor") + bar->Width("Level"),
              all - 50 - c.short_);
    EXPECT_EQ(bar->Width("Rest"), 10);
    EXPECT_EQ(bar->Width("Fixed"), 40);
    for (const char* key : {"Dimension", "Count", "Cursor", "Level"}) {
      SCOPED_TRACE(key);
      const QLabel* l = bar->Panel(key);
      if (!bar->Elided(key)) {
        EXPECT_EQ(bar->Width(key), need[key]);
        continue;
      }
      // Shortened: the shown text ends in an ellipsis and fits the panel;
      // the tool tip carries the whole text under the panel's tip.
      EXPECT_TRUE(l->text().endsWith(QChar(0x2026))) << l->text().toStdString();
      EXPECT_LE(l->sizeHint().width(), bar->Width(key));
      EXPECT_EQ(l->toolTip(), bar->ToolTip(key) + u'\n' + bar->Text(key));
      EXPECT_TRUE(l->property("elided").toBool());
    }
  }
  // Wider again: everything whole, the tips as set.
  Resize(BarWidth(all));
  for (const char* key : {"Dimension", "Count", "Cursor", "Level"}) {
    EXPECT_FALSE(bar->Elided(key)) << key;
    EXPECT_EQ(bar->Panel(key)->toolTip(), bar->ToolTip(key)) << key;
  }
}

TEST_F(Shortening, AReadOutSpringWantsItsText) {
  // A read-out spring (the spectrum's cross-hair) takes its text's width
  // before the plain panels, and whatever is left over.
  KeyedStatusBar b;
  b.AddPanel("Label", QString());
  b.AddPanel("Cursor", QString(), KeyedStatusBar::Size::Spring);
  b.SetReadOut("Cursor");
  b.SetText("Label", QStringLiteral("Размерность: мкм "));
  b.SetText("Cursor", QStringLiteral("Курсор: свободный (2 гарм. (2,75 Гц) - 165,00 об/мин) "));
  b.resize(4000, 24);
  b.show();
  QCoreApplication::processEvents();
  const int cursor = b.Panel("Cursor")->sizeHint().width();
  const int label = b.Panel("Label")->sizeHint().width();
  b.resize(cursor + label / 2, 24);
  QCoreApplication::processEvents();
  EXPECT_FALSE(b.Elided("Cursor"));
  EXPECT_EQ(b.Width("Cursor"), cursor);
  EXPECT_TRUE(b.Elided("Label"));
  b.resize(cursor + label + 200, 24);
  QCoreApplication::processEvents();
  EXPECT_EQ(b.Width("Cursor"), cursor + 200 - 2 - 2);
}
