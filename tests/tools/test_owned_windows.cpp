// Every window the program opens over the main window is owned by it: a
// dialog-type or tool window with the main window as parent and as its
// window's transient parent (the window manager keeps it above the main
// window and minimises it with it), and one that has no place of its own
// opens centred over the main window, inside the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmSetupRec.h"
#include "acquisition/frmStatusFileRecord.h"
#include "acquisition/frmViewInfoADC.h"
#include "core/FormHost.h"
#include "datafiles/frmImport.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/frmViewFiles.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmAdvice.h"
#include "mainwindow/frmLicense.h"
#include "mainwindow/frmViewValue.h"
#include "mainwindow/main_fixture.h"
#include "signalview/frmViewColorProperty.h"
#include "tools/plugins/frmPluginVodovod.h"
#include "tools/service/frmServiceLineka.h"

namespace {

struct Window {
  const char* name;
  std::function<QWidget*()> show;
  std::function<void()> unload;
  bool placesItself;  // has a place of its own (a stored or designed one)
};

template <class Form>
Window Of(const char* name, bool placesItself = false) {
  return Window{name, [] { return static_cast<QWidget*>(Form::Show()); }, [] { Form::Unload(); },
                placesItself};
}

class OwnedWindows : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    main->resize(640, 480);
    main->move(60, 50);
    main->show();
    QCoreApplication::processEvents();
  }
};

}  // namespace

TEST_F(OwnedWindows, WindowsOverTheMainWindowAreOwnedAndCentred) {
  const std::vector<Window> windows = {
      Of<frmImport>("Импорт"),
      Of<frmAbout>("О программе"),
      Of<frmViewFileProperty>("Свойства"),
      Of<frmAdvice>("Совет дня"),
      Of<frmLicense>("Лицензионное соглашение"),
      Of<frmViewInfoADC>("Информация АЦП"),
      Of<frmViewFiles>("Файлы", true),
      Of<frmViewValue>("Переменные"),
      Of<frmPluginVodovod>("Водовод"),
      Of<frmServiceLineka>("Линейка"),
      Of<frmStatusFileRecord>("Информация файла данных"),
      Of<frmViewColorProperty>("Легенда", true),
      // Dialogs, also after a window that was active has gone.
      Of<frmSetupRec>("Настройка измерений"),
      Of<frmServiceStationaryMode>("Стационарный режим"),
      Window{"Настройка измерений после закрытого стационарного режима",
             [] {
               frmServiceStationaryMode::Show()->close();
               QCoreApplication::processEvents();
               return static_cast<QWidget*>(frmSetupRec::Show());
             },
             [] { frmSetupRec::Unload(); }, false},
  };
  const QRect screen = main->screen()->availableGeometry();
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    QWidget* f = w.show();
    ASSERT_NE(f, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(f->parentWidget(), main);
    EXPECT_TRUE(f->windowType() == Qt::Dialog || f->windowType() == Qt::Tool) << f->windowType();
    ASSERT_NE(f->windowHandle(), nullptr);
    EXPECT_EQ(f->windowHandle()->transientParent(), main->windowHandle());
    if (!w.placesItself) {
      EXPECT_EQ(f->pos(), formhost::CentredPlace(main->frameGeometry(), f->frameGeometry().size(), screen))
          << f->x() << "," << f->y();
    }
    w.unload();
    QCoreApplication::processEvents();
  }
}

TEST(CentredPlace, OverTheOwnerAndInsideTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  struct Case {
    QRect owner;
    QSize size;
    QPoint at;
  } cases[] = {
      {{100, 100, 800, 600}, {200, 100}, {399, 349}},   // centred on the owner
      {{0, 0, 1280, 800}, {1280, 800}, {0, 0}},         // as large as the screen
      {{1000, 600, 400, 300}, {400, 300}, {880, 500}},  // would stick out: moved in
      {{-300, -200, 400, 300}, {300, 200}, {0, 0}},     // owner off the top left
      {{}, {200, 100}, {539, 349}},                     // no owner frame: the screen's centre
      {{100, 100, 800, 600}, {1400, 900}, {0, 0}},      // larger than the screen: its top left
  };
  for (const Case& c : cases)
    EXPECT_EQ(formhost::CentredPlace(c.owner, c.size, screen), c.at) << c.owner.x() << "," << c.size.width();
}

// A window built taller or wider than the screen's free area is made to fit
// it, and moved inside it once shown.
TEST(FittedFrame, NoLargerThanTheScreenAndInsideIt) {
  const QRect screen(0, 0, 1280, 800);
  struct Case {
    QRect frame, fitted;
  } cases[] = {
      {{100, 50, 800, 600}, {100, 50, 800, 600}},    // fits: left alone
      {{0, 0, 1248, 878}, {0, 0, 1248, 800}},        // too tall: as tall as the screen
      {{200, 100, 1400, 700}, {0, 100, 1280, 700}},  // too wide: as wide, at the left edge
      {{900, 500, 600, 400}, {680, 400, 600, 400}},  // sticking out: moved in
      {{-50, -20, 300, 200}, {0, 0, 300, 200}},      // off the top left: moved in
  };
  for (const Case& c : cases) EXPECT_EQ(formhost::FittedFrame(c.frame, screen), c.fitted) << c.frame.width();
  EXPECT_EQ(formhost::FittedFrame(QRect(5, 5, 2000, 2000), QRect()), QRect(5, 5, 2000, 2000));
}

// "Информация АЦП" is built some 730 pixels tall with its frame: on a lower
// screen it is as tall as the screen lets it be, and its text scrolls.
TEST_F(OwnedWindows, TheModuleInformationFitsTheScreen) {
  // 1280 x 800 at 122 %.
  const QRect screen(0, 0, 1049, 655);
  formhost::StandInScreenArea(screen);
  frmViewInfoADC* f = frmViewInfoADC::Show();
  QCoreApplication::processEvents();
  formhost::StandInScreenArea(QRect());
  EXPECT_LE(f->frameGeometry().height(), screen.height());
  EXPECT_LE(f->frameGeometry().width(), screen.width());
  EXPECT_TRUE(screen.contains(f->frameGeometry())) << f->x() << "," << f->y();
  frmViewInfoADC::Unload();
}
