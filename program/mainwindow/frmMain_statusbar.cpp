// The main status bar: the loaded record and the active channel, one keyed
// panel per field; a click opens the field's editor.
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <cmath>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "core/modCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modLaunchers.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modTables.h"
#include "model/twips.h"

namespace {

struct PanelDef {
  const char* key;
  const char* toolTip;
};

constexpr PanelDef kPanels[] = {
    {"DateTime", "Дата и время"},
    {"Station", "Объект"},
    {"Agregat", "Агрегат"},
    {"Mode", "Режим"},
    {"Type", "Вид измерения"},
    {"Place", "Место расположения"},
    {"Direction", "Направление расположения"},
    {"Volume", "Диапазон"},
    {"SensorName", "Описание"},
    {"FreqRotor", "Частота вращения, об/мин"},
    {"FileData", "Файл данных"},
    {"Start", ""},
};

// A record's date and time as the user's general date: the time is left out
// at midnight.
QString GeneralDateText(double date) {
  const QString text = DateToText(date);
  if (date == std::floor(date)) return text.left(text.indexOf(QLatin1Char(' ')));
  return text;
}

// The least width of the data file's panel: some 30 characters of a path.
const int kFileDataLeast = TwipsToPixelsLng(3000);

// The data file's path is shortened to its panel's width: a new width
// (the window resized, the panel shown, the other panels' texts changed)
// shortens it again.
class FollowPanelWidth : public QObject {
 public:
  explicit FollowPanelWidth(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const int width = static_cast<QWidget*>(watched)->width();
      if (width != width_) {
        width_ = width;
        OutPathFileDataToStatusBar();
      }
    }
    return false;
  }

 private:
  int width_ = -1;
};

void ShowPanel(KeyedStatusBar* bar, const char* key, bool show, const QString& value) {
  const QString k = QString::fromLatin1(key);
  bar->SetPanelVisible(k, show);
  if (show) bar->SetText(k, value + QLatin1Char(' '));
}

}  // namespace

void frmMain::BuildStatusBar() {
  StatusBar = new KeyedStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  const int least = TwipsToPixelsLng(100);
  for (const PanelDef& p : kPanels) {
    const QString key = QString::fromLatin1(p.key);
    const bool spring = key == QLatin1String("FileData");
    StatusBar->AddPanel(key, QString::fromUtf8(p.toolTip),
                        spring ? KeyedStatusBar::Size::Spring : KeyedStatusBar::Size::Contents,
                        spring ? kFileDataLeast : least);
  }
  // The data file's panel keeps its width (a click on it saves the file):
  // the record's panels shorten first. A path still too long loses its
  // middle, so the file's name stays.
  StatusBar->SetElideMode(QStringLiteral("FileData"), Qt::ElideMiddle);
  StatusBar->Panel(QStringLiteral("FileData"))->installEventFilter(new FollowPanelWidth(StatusBar));
  // The names the user typed may shorten too; the values never do.
  for (const char* key : {"Station", "Mode", "SensorName"}) StatusBar->SetFreeText(QString::fromLatin1(key));
  StatusBar->SetPanelVisible(QStringLiteral("Start"), false);
  connect(StatusBar, &KeyedStatusBar::PanelClick, this,
          [](const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers) {
            if (button == Qt::LeftButton) StatusBar_PanelClick(key);
          });

  // The multi-document area above, the status bar along the bottom.
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainClient"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  takeCentralWidget();
  mdiArea->setParent(central);
  column->addWidget(mdiArea, 1);
  column->addWidget(StatusBar);
  setCentralWidget(central);
}

bool frmMain::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    if (StatusBar) StatusBar->ShowMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

void RefreshStatusBar() {
  frmMain* m = MainForm();
  if (!m || m->StatusBar->isHidden()) return;
  KeyedStatusBar* bar = m->StatusBar;
  const bool channel = ActiveChannel >= 1 && ActiveChannel <= 32;
  const std::int32_t type = channel ? ChannelType(ActiveChannel) : -1;
  const QString typeName = type >= 0 && type <= 16 ? ChannelTypeNames(type) : QString();
  const std::int32_t range = channel ? ChannelVolume(ActiveChannel) : -1;
  const QString place = channel ? ChannelPlace(ActiveChannel) : QString();
  const QString direct = channel ? ChannelDirect(ActiveChannel) : QString();
  const QString sensor = channel ? ChannelSensorName(ActiveChannel) : QString();

  ShowPanel(bar, "DateTime", RecordDateTime != 0,
            RecordDateTime != 0 ? GeneralDateText(RecordDateTime) : QString());
  ShowPanel(bar, "Station", !Station.isEmpty(), Station);
  ShowPanel(bar, "Agregat", Agregat != 0, QStringLiteral("г/а №") + QString::number(Agregat));
  ShowPanel(bar, "Mode", !Mode.isEmpty(), Mode);
  ShowPanel(bar, "Type", !typeName.isEmpty(), typeName);
  ShowPanel(bar, "Place", !place.isEmpty(), place);
  ShowPanel(bar, "Direction", !direct.isEmpty(), direct);
  ShowPanel(bar, "Volume", true, range >= 0 && range <= 3 ? VolumeText(range) : QString());
  ShowPanel(bar, "SensorName", !sensor.isEmpty(), sensor);
  OutPathFileDataToStatusBar();
}

void OutPathFileDataToStatusBar() {
  frmMain* m = MainForm();
  if (!m) return;
  KeyedStatusBar* bar = m->StatusBar;
  const QString key = QStringLiteral("FileData");
  if (PathFileData.isEmpty()) {
    bar->SetPanelVisible(key, false);
    return;
  }
  // Shown first: a panel that was hidden has its width once laid out.
  bar->SetPanelVisible(key, true);
  const std::int32_t n = kelvora::CLng(PixelsToTwips(bar->Width(key)) / 90.0);
  QString text = PathFileData;
  if (text.size() > n) {
    const std::int32_t k = kelvora::CLng((n - 5) / 2.0);
    text = k > 1 ? PathFileData.left(k) + QStringLiteral(" ... ") + PathFileData.right(k + 1)
                 : QStringLiteral("-");
  }
  // A shortened path is whole in the tool tip.
  const QString tip = QStringLiteral("Файл данных");
  bar->SetToolTip(key, text == PathFileData ? tip : tip + QLatin1Char('\n') + PathFileData);
  bar->SetText(key, text);
}

void StatusBar_PanelClick(const QString& key) {
  static const QStringList object = {QStringLiteral("Station"), QStringLiteral("Agregat"),
                                     QStringLiteral("Mode")};
  static const QStringList channel = {QStringLiteral("Type"), QStringLiteral("Place"),
                                      QStringLiteral("Direction"), QStringLiteral("Volume"),
                                      QStringLiteral("SensorName")};
  if (key == QLatin1String("DateTime")) {
    if (ShowEditDateTime) ShowEditDateTime();
  } else if (const int o = static_cast<int>(object.indexOf(key)); o >= 0) {
    ObjectFieldToEdit = o + 1;
    RunCommand(mnuSetupObject);
  } else if (const int c = static_cast<int>(channel.indexOf(key)); c >= 0) {
    ChannelFieldToEdit = c + 1;
    RunCommand(mnuSetupChannels);
  } else if (key == QLatin1String("FreqRotor")) {
    RunCommand(mnuSetupOtmetchick);
  } else if (key == QLatin1String("FileData")) {
    RunCommand(mnuFileSave);
  }
}
