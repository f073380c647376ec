// The keyed status bar: panels by key, visibility and enabling, size rules,
// bevels, clicks that carry their button and modifiers, and a bar too
// narrow for its panels: values whole in more rows, free texts shortened.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// A bar filled panel by panel before it shows (a view being built) is laid
// out once as it shows, and answers as laid out when asked before.
TEST(KeyedBarHidden, IsLaidOutAsItShowsOrIsAsked) {
  KeyedStatusBar bar;
  bar.resize(160, 24);
  for (int i = 1; i <= 12; ++i) {
    const QString key = QString::number(i);
    bar.AddPanel(key);
    bar.SetText(key, QStringLiteral("value %1").arg(i));
  }
  bar.AddPanel("Note", QString(), KeyedStatusBar::Size::Spring);
  bar.SetFreeText("Note");
  const QString note = QStringLiteral("a free text far too long for what the bar leaves it");
  bar.SetText("Note", note);
  EXPECT_EQ(bar.Arrangements(), 0);

  // Asked while hidden: the answers of a laid-out bar.
  EXPECT_TRUE(bar.Elided("Note"));
  EXPECT_NE(bar.ShownText("Note"), note);
  EXPECT_EQ(bar.ShownText("3"), "value 3");
  EXPECT_EQ(bar.Arrangements(), 1);

  bar.SetText("3", "value three");
  bar.resize(2000, 24);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QCoreApplication::processEvents();
  EXPECT_LE(bar.Arrangements(), 3);
  EXPECT_EQ(bar.ShownText("3"), "value three");
  EXPECT_FALSE(bar.Elided("Note"));
  EXPECT_EQ(bar.ShownText("Note"), note);
  EXPECT_EQ(bar.Rows(), 1);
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

// A passing message stands over the panels, whole or elided with its whole
// text in the tip, and follows the bar's size; cleared, the panels show
// again with their texts and places as before.
TEST_F(KeyedBar, APassingMessageStandsOverThePanelsAndGoes) {
  bar->SetText("Text", "value 12,5 мкм");
  QCoreApplication::processEvents();
  const QRect place = bar->PanelGeometry("Text");
  EXPECT_EQ(bar->MessageLabel(), nullptr);
  bar->ShowMessage(QString());  // nothing to clear: no label made
  EXPECT_EQ(bar->MessageLabel(), nullptr);
  const QString reason = QStringLiteral("Идет измерение: команда доступна после остановки измерения");
  bar->ShowMessage(reason);
  QLabel* message = bar->MessageLabel();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(bar->Message(), reason);
  EXPECT_TRUE(message->isVisible());
  EXPECT_EQ(message->text(), reason);
  EXPECT_EQ(message->geometry(), bar->rect().adjusted(1, 1, -1, -1));
  EXPECT_TRUE(message->geometry().contains(place));
  EXPECT_EQ(bar->Text("Text"), "value 12,5 мкм");
  EXPECT_EQ(bar->PanelGeometry("Text"), place);
  // Too long for a narrow bar: elided, the whole text in the tip.
  bar->resize(120, 24);
  QCoreApplication::processEvents();
  EXPECT_EQ(message->geometry(), bar->rect().adjusted(1, 1, -1, -1));
  EXPECT_TRUE(message->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(message->toolTip(), reason);
  EXPECT_TRUE(message->property("elided").toBool());
  bar->resize(600, 24);
  QCoreApplication::processEvents();
  EXPECT_EQ(message->text(), reason);
  EXPECT_EQ(message->toolTip(), QString());
  bar->ShowMessage(QString());
  EXPECT_FALSE(message->isVisible());
  EXPECT_EQ(bar->Message(), QString());
  EXPECT_TRUE(bar->Panel("Text")->isVisible());
  EXPECT_EQ(bar->PanelGeometry("Text"), place);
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

// ---- Values whole: the bar takes more rows; only free texts shorten ---------------------------

namespace {

// The panels of a view's information bar: a label with its value, two
// read-outs, a count, a fixed panel narrower than its text, a free text
// (a path) and a spring.
struct Rows : ::testing::Test {
  void SetUp() override {
    bar = std::make_unique<KeyedStatusBar>();
    using Size = KeyedStatusBar::Size;
    bar->AddPanel("Dimension", "dimension tip");
    bar->AddPanel("Cursor", "cursor tip");
    bar->AddPanel("Level", "level tip");
    bar->AddPanel("Count", "count tip");
    bar->AddPanel("Fixed", "fixed tip", Size::Fixed, 40);
    bar->AddPanel("Path", "path tip", Size::Contents, 30);
    bar->AddPanel("Rest", "rest tip", Size::Spring, 10);
    bar->SetReadOut("Cursor");
    bar->SetReadOut("Level");
    bar->SetElideMode("Path", Qt::ElideMiddle);
    bar->SetText("Dimension", QStringLiteral("Размерность: 1000 мкм "));
    bar->SetText("Cursor", QStringLiteral("Курсор: свободный (0:00:01.234) "));
    bar->SetText("Level", QStringLiteral("V: 1 043 мкм "));
    bar->SetText("Count", QStringLiteral("N: 40000 "));
    bar->SetText("Fixed", QStringLiteral("1 гарм.: 50 мкм / 123° "));
    bar->SetText("Path", QStringLiteral("/home/user/Documents/Kelvora/record.klv"));
    bar->SetText("Rest", QStringLiteral("Т, сек"));
    // What each label needs for its whole text, as the label itself measures
    // it with nothing shortened.
    bar->resize(4000, 24);
    bar->show();
    QCoreApplication::processEvents();
    for (const char* key : kValues) need[key] = bar->Panel(key)->sizeHint().width();
    need["Path"] = bar->Panel("Path")->sizeHint().width();
    row = bar->heightForWidth(4000) - 2;
  }
  void Resize(int width) {
    bar->resize(width, bar->heightForWidth(width));
    QCoreApplication::processEvents();
  }
  int Sum() const {
    int sum = 0;
    for (const auto& [key, width] : need) sum += width;
    return sum;
  }
  static constexpr const char* kValues[] = {"Dimension", "Cursor", "Level", "Count", "Fixed", "Rest"};
  std::unique_ptr<KeyedStatusBar> bar;
  std::map<std::string, int> need;
  int row = 0;  // one row's panel height
};

}  // namespace

TEST_F(Rows, WideBarShowsEveryTextWholeInOneRow) {
  Resize(Sum() + 2 + 2 * 6 + 100);
  EXPECT_EQ(bar->Rows(), 1);
  for (const auto& [key, width] : need) {
    SCOPED_TRACE(key);
    if (key != "Rest") {
      EXPECT_EQ(bar->Width(key.c_str()), width);
    }
    EXPECT_FALSE(bar->Elided(key.c_str()));
    EXPECT_EQ(bar->ShownText(key.c_str()), bar->Text(key.c_str()));
    EXPECT_EQ(bar->Panel(key.c_str())->toolTip(), bar->ToolTip(key.c_str()));
  }
  // The fixed panel is wider than its width for its value; the spring takes
  // what is left.
  EXPECT_GT(bar->Width("Fixed"), 40);
  EXPECT_EQ(bar->Width("Rest"), need["Rest"] + 100);
  EXPECT_EQ(bar->sizeHint().width(), Sum() + 2 + 2 * 6);
  EXPECT_TRUE(bar->Panel("Path")->property("freeText").toBool());
  EXPECT_FALSE(bar->Panel("Cursor")->property("freeText").toBool());
  EXPECT_TRUE(bar->Panel("Cursor")->property("readOut").toBool());
}

// At every width down to the widest panel's, no value is cut: the panels
// flow into rows, each inside the bar, and the bar's height is its rows'.
TEST_F(Rows, ANarrowBarTakesMoreRowsAndCutsNoValue) {
  QSignalSpy rowsChanged(bar.get(), &KeyedStatusBar::RowsChanged);
  int widest = 0;
  for (const char* key : kValues) widest = std::max(widest, need[key]);
  int mostRows = 1;
  for (int width = Sum() + 200; width >= widest + 2; width -= 7) {
    SCOPED_TRACE(width);
    Resize(width);
    const int rows = bar->Rows();
    mostRows = std::max(mostRows, rows);
    EXPECT_EQ(bar->height(), 2 + rows * row + (rows - 1) * 2);
    for (const char* key : kValues) {
      SCOPED_TRACE(key);
      EXPECT_FALSE(bar->Elided(key));
      EXPECT_GE(bar->Width(key), need[key]);
      EXPECT_TRUE(bar->rect().contains(bar->PanelGeometry(key))) << bar->PanelGeometry(key).x();
    }
    // Panels of one row do not overlap.
    for (int i = 0; i + 1 < bar->Count(); ++i) {
      const QRect a = bar->PanelGeometry(bar->Key(i)), b = bar->PanelGeometry(bar->Key(i + 1));
      if (a.y() == b.y()) {
        EXPECT_LT(a.right(), b.left()) << i;
      }
    }
  }
  EXPECT_GE(mostRows, 4);
  EXPECT_GT(rowsChanged.count(), 0);
  // Wide again: one row.
  Resize(Sum() + 200);
  EXPECT_EQ(bar->Rows(), 1);
  EXPECT_EQ(bar->heightForWidth(Sum() + 200), row + 2);
}

// The view is laid out again once for the row changes made before the
// event loop turns, for the rows as they stand then.
TEST_F(Rows, TheViewIsLaidOutOnceForTheRowsItFindsThen) {
  QObject view;
  std::vector<int> seen;
  bar->RelayOutViewOnRows(&view, [&] { seen.push_back(bar->Rows()); });
  int widest = 0;
  for (const char* key : kValues) widest = std::max(widest, need[key]);
  auto width = [&](int w) { bar->resize(w, bar->heightForWidth(w)); };
  width(widest + 2);
  const int narrow = bar->Rows();
  ASSERT_GT(narrow, 1);
  width(Sum() + 200);
  width(widest + 2);
  EXPECT_TRUE(seen.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, std::vector<int>{narrow});
  width(Sum() + 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<int>{narrow, 1}));

  // Another bar of the same view that changes its rows before the loop
  // turns joins the same layout step.
  KeyedStatusBar other;
  other.AddPanel(QStringLiteral("A"));
  other.AddPanel(QStringLiteral("B"));
  other.SetText(QStringLiteral("A"), QStringLiteral("Диапазон: 0 … 1000 Гц"));
  other.SetText(QStringLiteral("B"), QStringLiteral("Размер блока БПФ: 65536"));
  other.resize(4000, other.heightForWidth(4000));
  other.show();
  other.RelayOutViewOnRows(&view, [&] { seen.push_back(-other.Rows()); });
  QCoreApplication::processEvents();
  seen.clear();
  width(widest + 2);
  other.resize(60, other.heightForWidth(60));
  ASSERT_GT(other.Rows(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 1u);
}

// A free text gives way before the bar takes a row; its tool tip then holds
// the whole text under the panel's tip.
TEST_F(Rows, AFreeTextShortensFirst) {
  const int fewer = 60;
  Resize(Sum() + 2 + 2 * 6 - fewer);
  EXPECT_EQ(bar->Rows(), 1);
  EXPECT_TRUE(bar->Elided("Path"));
  EXPECT_EQ(bar->Width("Path"), need["Path"] - fewer);
  EXPECT_TRUE(bar->ShownText("Path").contains(QChar(0x2026)));
  EXPECT_EQ(bar->Panel("Path")->toolTip(), QStringLiteral("path tip\n") + bar->Text("Path"));
  for (const char* key : kValues) EXPECT_FALSE(bar->Elided(key)) << key;
}

// A fixed panel wider than its text gives up the difference before the
// bar takes another row.
TEST(KeyedBarRows, AFixedPanelGivesUpItsSpareWidthFirst) {
  KeyedStatusBar b;
  b.SetGaps(0, 0);
  for (const char* key : {"1", "2", "3"}) b.AddPanel(key, QString(), KeyedStatusBar::Size::Fixed, 100);
  b.SetText("1", QStringLiteral("ОУ (0-200Гц): 1234 / 1000 мкм "));
  b.SetText("2", QStringLiteral("1"));
  b.SetText("3", QStringLiteral("2"));
  b.resize(4000, 20);
  b.show();
  QCoreApplication::processEvents();
  const int first = b.Panel("1")->sizeHint().width();
  ASSERT_GT(first, 100);
  b.resize(first + 150, b.heightForWidth(first + 150));
  QCoreApplication::processEvents();
  EXPECT_EQ(b.Rows(), 1);
  EXPECT_EQ(b.Width("1"), first);
  EXPECT_EQ(b.Width("2") + b.Width("3"), 150);
  EXPECT_FALSE(b.Elided("1"));
  // Too narrow for the three texts: another row, values whole.
  b.resize(first + 10, b.heightForWidth(first + 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(b.Rows(), 2);
  EXPECT_FALSE(b.Elided("1"));
  EXPECT_EQ(b.PanelGeometry("2").y(), b.PanelGeometry("1").bottom() + 1);
}

TEST_F(Rows, AReadOutSpringWantsItsText) {
  // A read-out spring (the spectrum's cross-hair) takes its text's width
  // before a free text, and whatever is left over.
  KeyedStatusBar b;
  b.AddPanel("Label", QString());
  b.AddPanel("Cursor", QString(), KeyedStatusBar::Size::Spring);
  b.SetReadOut("Cursor");
  b.SetFreeText("Label");
  b.SetText("Label", QStringLiteral("Объект: Новая станция, агрегат 3 "));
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

TEST_F(Rows, ALargerFontMeasuresAgain) {
  QFont font = bar->font();
  font.setPointSizeF(font.pointSizeF() * 1.5);
  bar->setFont(font);
  QCoreApplication::processEvents();
  for (const char* key : {"Dimension", "Cursor", "Level", "Count"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(bar->Elided(key));
    EXPECT_GT(bar->Width(key), need[key]);
    EXPECT_EQ(bar->Width(key), bar->Panel(key)->sizeHint().width());
  }
  EXPECT_GT(bar->sizeHint().height(), row + 2);
}
