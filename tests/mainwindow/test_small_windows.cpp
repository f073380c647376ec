// The main window's small windows, each opened the way the program opens
// it, and a screenshot of each.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <cmath>

#include "common/daycount.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modDialogs.h"
#include "core/modServices.h"
#include "main_fixture.h"
#include "mainwindow/frmEditDateTime.h"
#include "mainwindow/modSmallWindowsCommands.h"
#include "support/DrawingKit.h"

using dialogs::Script;

namespace {

double Date(int y, int mo, int d, int h, int mi, int s) {
  kelvora::DateParts p;
  p.year = y;
  p.month = mo;
  p.day = d;
  p.hour = h;
  p.minute = mi;
  p.second = s;
  return kelvora::MakeDayCount(p);
}

void Flush() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void Click(QWidget* w, QEvent::Type type = QEvent::MouseButtonRelease) {
  const QPointF p(3, 3);
  QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

class SmallWindows : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    InstallSmallWindowsCommands();
    Script::Clear();
    Script::ClearShown();
  }
  void TearDown() override {
    frmEditDateTime::Unload();
    Flush();
    ResetSettingsLocale();
    MainWindowTest::TearDown();
  }
};

// ---- Record date and time -------------------------------------------------------------------

TEST_F(SmallWindows, DateEditorFromTheStatusBar) {
  RecordDateTime = Date(2024, 2, 29, 9, 5, 7);
  DataSave = true;
  StatusBar_PanelClick(QStringLiteral("DateTime"));
  frmEditDateTime* f = frmEditDateTime::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_FALSE(f->isModal());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Дата и время"));
  EXPECT_EQ(f->lblHour->text(), QStringLiteral("9"));
  EXPECT_EQ(f->lblMinutes->text(), QStringLiteral("5"));
  EXPECT_EQ(f->lblSeconds->text(), QStringLiteral("7"));
  EXPECT_EQ(f->lblHour->toolTip(), QStringLiteral("Часы"));
  EXPECT_EQ(f->fsbHour->value(), 9);
  EXPECT_EQ(f->fsbHour->maximum(), 23);
  EXPECT_EQ(f->fsbSeconds->maximum(), 59);
  EXPECT_EQ(f->MonthView1->selectedDate(), QDate(2024, 2, 29));
  drawing::SaveScreenshot(f, QStringLiteral("frmEditDateTime"));

  f->fsbHour->setValue(13);
  EXPECT_EQ(f->lblHour->text(), QStringLiteral("13"));
  f->MonthView1->setSelectedDate(QDate(2024, 3, 1));
  f->cmdCancel->click();
  EXPECT_EQ(RecordDateTime, Date(2024, 2, 29, 9, 5, 7));
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);

  StatusBar_PanelClick(QStringLiteral("DateTime"));
  f = frmEditDateTime::Instance();
  f->fsbHour->setValue(13);
  f->fsbSeconds->setValue(0);
  f->MonthView1->setSelectedDate(QDate(2024, 3, 1));
  f->cmdOK->click();
  EXPECT_EQ(RecordDateTime, Date(2024, 3, 1, 13, 5, 0));
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(main->StatusBar->Text(QStringLiteral("DateTime")), QStringLiteral("01.03.2024 13:05:00 "));
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);
}

TEST_F(SmallWindows, DateEditorModalForTheMarkerTable) {
  RecordDateTime = Date(2020, 1, 2, 3, 4, 5);
  DataSave = true;
  // "ОК" untouched still marks the data unsaved.
  Script::PushModal([](QDialog* d) {
    auto* f = qobject_cast<frmEditDateTime*>(d);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lblSeconds->text(), QStringLiteral("5"));
    f->cmdOK->click();
  });
  EXPECT_EQ(frmEditDateTime::ShowModalFor(main), QDialog::Accepted);
  EXPECT_EQ(RecordDateTime, Date(2020, 1, 2, 3, 4, 5));
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(Script::ShownDialogs().back().kind, dialogs::Kind::Modal);
  Script::PushModal([](QDialog* d) { qobject_cast<frmEditDateTime*>(d)->cmdCancel->click(); });
  EXPECT_EQ(frmEditDateTime::ShowModalFor(main), QDialog::Rejected);
  Flush();
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);
}

}  // namespace
