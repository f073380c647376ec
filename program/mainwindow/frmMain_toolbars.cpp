// The main toolbar and the channel toolbar: built from the command table's
// buttons; each button runs its menu command and is enabled with it.
#include <QAction>
#include <QByteArray>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <functional>

#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "model/modGlobal.h"
#include "model/base/KeptWorkers.h"
#include "model/modTables.h"

namespace {

// Buttons that run a menu command: the button is enabled exactly when the
// command is, and a click is a click on the command.
struct ButtonLink {
  CommandId button;
  CommandId menu;
  // The element of a menu array, or -1 for a single item. The three window arrangements share
  // mnuWindowArrange and differ only in this number.
  int index;
};

// InstallToolbarCommands walks this table, so a row is all a new button needs to run its menu item
// and follow its state. The 32 channel buttons are not here, as they have no menu item to follow.
constexpr ButtonLink kButtonLinks[] = {
    {tbRecord, mnuFileRecord, -1},
    {tbOpen, mnuFileOpen, -1},
    {tbSave, mnuFileSave, -1},
    {tbCopy, mnuFileCopy, -1},
    {tbBlockFirst, mnuViewBlockFirst, -1},
    {tbBlockPrevious, mnuViewBlockPrevious, -1},
    {tbBlockNext, mnuViewBlockNext, -1},
    {tbBlockLast, mnuViewBlockLast, -1},
    {tbBlockMin, mnuViewBlockMin, -1},
    {tbBlockMinus, mnuViewBlockMinus, -1},
    {tbBlockPlus, mnuViewBlockPlus, -1},
    {tbBlockMax, mnuViewBlockMax, -1},
    {tbSignal, mnuViewSignal, -1},
    {tbSpectr, mnuViewSpectr, -1},
    {tbSpectrum, mnuViewSpectrum, -1},
    {tbTraectoria, mnuViewTraectoia, -1},
    {tbFormaRotor, mnuViewFormaRotor, -1},
    {tbFormaRotorDiagram, mnuViewFormaRotorDiagram, -1},
    {tbFormaRotorSpectr, mnuViewFormaRotorSpectr, -1},
    {tbParameters, mnuViewParameters, -1},
    {tbTable, mnuViewTable, -1},
    {tbObject, mnuSetupObject, -1},
    {tbSetupRecord, mnuSetupRecord, -1},
    {tbProbeFreq, mnuSetupCheckF, -1},
    {tbFiltr, mnuSetupFiltr, -1},
    {tbADC, mnuHelpADC, -1},
    {tbWinCascade, mnuWindowArrange, 0},
    {tbWinHorizont, mnuWindowArrange, 1},
    {tbWinVertical, mnuWindowArrange, 2},
    {tbWinClose, mnuWindowClose, -1},
    {tbSetup, mnuSetupChannels, -1},
    {tbImposition, mnuViewImposition, -1},
    {tbScan, mnuViewScan, -1},
};

// The lowest byte is red, the next green, the third blue, and the top byte is ignored: 0xFF8000
// gives red 0, green 128, blue 255.
QColor VbColorToQColor(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Weighs the channels by perceived brightness, the weights adding up to 1000, so the result stays
// within 0 to 255. The tile colour (200, 150, 60) gives 154 and black text; (70, 120, 190) gives
// 113 and white text.
QColor TextColorOn(const QColor& back) {
  const int luma = (back.red() * 299 + back.green() * 587 + back.blue() * 114) / 1000;
  return luma > 140 ? Qt::black : Qt::white;
}

// The toolbars' pictures are drawn into images (on any thread: a kept
// worker draws them while the main window is built) and made icons on the
// interface thread.
QImage BlankPicture(int size) {
  // A new QImage holds undefined pixels, so it has to be filled before anything is drawn on it.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Call on the interface thread only, because it makes a QPixmap. A null image becomes an empty
// icon, so a button without a picture needs no special case.
QIcon IconOf(const QImage& picture) {
  return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

// A 16 x 16 tile with a short label: the pictures of the main toolbar.
QImage Tile(const QString& label, const QColor& back) {
  QImage pm = BlankPicture(16);
  QPainter p(&pm);
  p.setPen(back.darker(160));
  p.setBrush(back);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont f = p.font();
  // A single sign is drawn at 11 pixels; longer labels such as "АЦП" drop to 8 to fit the tile.
  f.setPixelSize(label.size() > 1 ? 8 : 11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(TextColorOn(back));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, label);
  // Painting is ended before the image is handed back, so that no active painter is left on it.
  p.end();
  return pm;
}

// The common frame of the hand-drawn pictures: a transparent image, smooth edges, and a painter
// ended before the return. The callback only has to draw.
QImage Drawn(const std::function<void(QPainter&)>& draw) {
  QImage pm = BlankPicture(16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  return pm;
}

// Tries the hand-drawn pictures first, then a labelled tile, and returns a null image for a name
// it does not know. It uses images and no pixmaps, since DrawToolbarPictures may run it on a
// worker.
QImage MainToolbarPicture(const QString& key) {
  const QColor view(70, 120, 190), block(110, 110, 110), setup(200, 150, 60), win(90, 150, 90);
  if (key == QLatin1String("Record"))
    return Drawn([](QPainter& p) {
      p.setPen(QColor(120, 0, 0));
      p.setBrush(QColor(220, 30, 30));
      p.drawEllipse(QRectF(2, 2, 12, 12));
    });
  if (key == QLatin1String("Open"))
    return Drawn([](QPainter& p) {
      p.setPen(QColor(140, 100, 20));
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      p.drawRect(QRectF(1.5, 2.5, 5, 2));
    });
  if (key == QLatin1String("Save"))
    return Drawn([](QPainter& p) {
      p.setPen(QColor(20, 40, 100));
      p.setBrush(QColor(60, 90, 180));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
    });
  if (key == QLatin1String("Copy"))
    return Drawn([](QPainter& p) {
      p.setPen(Qt::darkGray);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 1.5, 9, 10));
      p.drawRect(QRectF(5.5, 4.5, 9, 10));
    });
  if (key == QLatin1String("Signal"))
    return Drawn([](QPainter& p) {
      p.fillRect(QRect(0, 0, 16, 16), QColor(20, 40, 30));
      QPainterPath path(QPointF(0, 8));
      // One point per pixel column. The phase reaches 12.8 radians at x = 16, about two full
      // waves, and y stays between 3 and 13, clear of the edges.
      for (int x = 0; x <= 16; ++x) path.lineTo(x, 8 - 5 * std::sin(x * 0.8));
      p.setPen(QPen(QColor(80, 240, 120), 1.2));
      p.drawPath(path);
    });
  if (key == QLatin1String("Spectr") || key == QLatin1String("FormaRotorSpectr"))
    return Drawn([key](QPainter& p) {
      p.fillRect(QRect(0, 0, 16, 16),
                 key == QLatin1String("Spectr") ? QColor(230, 235, 245) : QColor(245, 230, 230));
      const int h[] = {3, 12, 6, 9, 4, 2};
      // The i / 2 term adds a pixel after every second bar, so the bars start at x = 1, 3, 6, 8,
      // 11 and 13. They all stand on y = 15: the tallest, 12 high, begins at y = 3.
      for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(1 + i * 2 + i / 2, 15 - h[i], 2, h[i]), QColor(40, 80, 170));
    });
  if (key == QLatin1String("Spectrum"))
    return Drawn([](QPainter& p) {
      p.fillRect(QRect(0, 0, 16, 16), QColor(230, 235, 245));
      p.setPen(QPen(QColor(40, 80, 170), 1));
      for (int row = 0; row < 4; ++row) {
        // Each line lies 3.5 higher and 1.5 further right than the one before, which gives the
        // look of depth. The last starts at x = 5.5, so its end at 14.5 is still inside the
        // picture.
        const double y = 14.5 - row * 3.5, x0 = 1 + row * 1.5;
        p.drawPolyline(QPolygonF({QPointF(x0, y), QPointF(x0 + 3, y), QPointF(x0 + 4, y - 3),
                                  QPointF(x0 + 5, y), QPointF(x0 + 9, y)}));
      }
    });
  if (key == QLatin1String("Traectoria"))
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(40, 80, 170), 1.5));
      p.drawEllipse(QRectF(2, 4, 12, 8));
      p.drawPoint(QPointF(8, 8));
    });
  if (key == QLatin1String("FormaRotor"))
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(160, 60, 40), 1.5));
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(QPen(QColor(40, 120, 40), 1));
      p.drawEllipse(QRectF(4, 4, 8, 8));
    });
  if (key == QLatin1String("FormaRotorDiagram"))
    return Drawn([](QPainter& p) {
      // Even bars begin at y = 4 and are 11 high, odd ones begin at 7 and are 8 high, so all of
      // them end at 15.
      for (int i = 0; i < 5; ++i)
        p.fillRect(QRect(1 + i * 3, 4 + (i % 2) * 3, 2, 11 - (i % 2) * 3), QColor(160, 60, 40));
    });
  if (key == QLatin1String("Table"))
    return Drawn([](QPainter& p) {
      p.setPen(Qt::darkGray);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      for (int y = 6; y < 14; y += 3) p.drawLine(QPointF(1.5, y + 0.5), QPointF(14.5, y + 0.5));
      p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
    });
  // Built once, on first use. The language makes that initialisation safe between threads, which
  // matters because a worker may get here first.
  static const QHash<QString, QString> labels = {{QStringLiteral("BlockFirst"), QStringLiteral("|◀")},
                                                 {QStringLiteral("BlockPrevious"), QStringLiteral("◀")},
                                                 {QStringLiteral("BlockNext"), QStringLiteral("▶")},
                                                 {QStringLiteral("BlockLast"), QStringLiteral("▶|")},
                                                 {QStringLiteral("BlockMin"), QStringLiteral("«")},
                                                 {QStringLiteral("BlockMinus"), QStringLiteral("−")},
                                                 {QStringLiteral("BlockPlus"), QStringLiteral("+")},
                                                 {QStringLiteral("BlockMax"), QStringLiteral("»")},
                                                 {QStringLiteral("Parameters"), QStringLiteral("P")},
                                                 {QStringLiteral("S"), QStringLiteral("S")},
                                                 {QStringLiteral("V"), QStringLiteral("V")},
                                                 {QStringLiteral("A"), QStringLiteral("A")},
                                                 {QStringLiteral("Object"), QStringLiteral("i")},
                                                 {QStringLiteral("SetupRecord"), QStringLiteral("R")},
                                                 {QStringLiteral("ProbeFreq"), QStringLiteral("F")},
                                                 {QStringLiteral("Filtr"), QStringLiteral("Ф")},
                                                 {QStringLiteral("ADC"), QStringLiteral("АЦП")},
                                                 {QStringLiteral("WinCascade"), QStringLiteral("▤")},
                                                 {QStringLiteral("WinHorizont"), QStringLiteral("☰")},
                                                 {QStringLiteral("WinVertical"), QStringLiteral("▥")},
                                                 {QStringLiteral("WinClose"), QStringLiteral("✕")}};
  // A name missing from the table yields an empty label and so a null image, which IconOf turns
  // into an empty icon.
  const QString label = labels.value(key);
  if (label.isEmpty()) return QImage();
  // The view colour is the default; the block, setup and window groups replace it below. The names
  // are tested by prefix, so a new button beginning with "Block" or "Win" takes its group's colour
  // by itself.
  QColor back = view;
  if (key.startsWith(QLatin1String("Block"))) back = block;
  if (key == QLatin1String("Object") || key == QLatin1String("SetupRecord") ||
      key == QLatin1String("ProbeFreq") || key == QLatin1String("Filtr") || key == QLatin1String("ADC"))
    back = setup;
  if (key.startsWith(QLatin1String("Win"))) back = win;
  return Tile(label, back);
}

// A channel's picture: a circle in the colour, with the number.
QImage DrawChannelCircle(const QColor& color, int number) {
  QImage pm = BlankPicture(20);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(64, 64, 64));
  p.setBrush(color);
  p.drawEllipse(QRectF(1, 1, 18, 18));
  QFont f = p.font();
  // Two digits need the smaller size to stay inside the circle.
  f.setPixelSize(number > 9 ? 9 : 11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(TextColorOn(color));
  p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::number(number));
  p.end();
  return pm;
}

using CircleKey = std::pair<QRgb, int>;

// Shared by ChannelCircle, which fills it on demand, and BuildToolbars, which fills it from the
// pictures drawn ahead. It has no lock and holds icons, so it belongs to the interface thread.
QHash<CircleKey, QIcon>& DrawnCircles() {
  static QHash<CircleKey, QIcon> drawn;
  return drawn;
}

// The channel buttons' pictures are set again at every refresh of the
// toolbar: each colour and number is drawn once.
QIcon ChannelCircle(const QColor& color, int number) {
  QHash<CircleKey, QIcon>& drawn = DrawnCircles();
  // The colour is part of the key, so a changed palette entry gets a new circle, and going back to
  // the old colour finds the old one again.
  const CircleKey key{color.rgba(), number};
  auto it = drawn.constFind(key);
  if (it == drawn.constEnd()) it = drawn.insert(key, IconOf(DrawChannelCircle(color, number)));
  return *it;
}

// The pictures of the image list's other buttons (2058..2060), a null
// image for any other number.
QImage ListPicture(int index) {
  if (index == 2058)
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(60, 60, 60), 2));
      p.setBrush(QColor(200, 200, 200));
      p.drawEllipse(QRectF(4, 4, 12, 12));
      p.setBrush(QColor(80, 80, 80));
      p.drawEllipse(QRectF(8, 8, 4, 4));
    });
  if (index == 2059)
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(200, 40, 40), 1.5));
      p.drawLine(QPointF(1, 12), QPointF(19, 4));
      p.setPen(QPen(QColor(40, 120, 200), 1.5));
      p.drawLine(QPointF(1, 6), QPointF(19, 14));
    });
  if (index == 2060)
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(40, 120, 40), 2));
      p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 300 * 16);
      p.setBrush(QColor(40, 120, 40));
      p.drawPolygon(QPolygonF({QPointF(15, 2), QPointF(18, 8), QPointF(12, 7)}));
    });
  return QImage();
}

// The numbers drawn ahead. They have to match those ListPicture knows, since any other would only
// yield a null image.
constexpr int kListPictures[] = {2058, 2059, 2060};

// The channel buttons' colour before the settings are loaded: the first
// colour set's.
QColor FirstSetColor() { return VbColorToQColor(ColorPalette(1)); }

// The pictures begun ahead, all of them one piece of work: their numbers'
// text is drawn on one thread, never on two at once.
AheadItems<ToolbarPictures>& PicturesAhead() {
  // Holds at most one piece of work: DrawToolbarPicturesAhead puts it here and BuildToolbars takes
  // it out.
  static AheadItems<ToolbarPictures> ahead;
  return ahead;
}

// Separators and spacers are buttons in the command table too, so they are ruled out by their
// flags. An id without a row gives false.
bool IsToolbarButton(CommandId id, const char* toolbar) {
  const CommandDef* d = FindCommand(id);
  return d && d->kind == CommandKind::Button && qstrcmp(d->parent, toolbar) == 0 &&
         !(d->flags & kCmdSeparator) && !(d->flags & kCmdSpacer);
}

}  // namespace

// The pictures lie in sets of 32, one set per colour kit, starting at 3. Kit 2 with channel 5
// gives 32 + 2 + 5 = 39; the last, kit 64 with channel 32, gives 2050. Anything out of range gives
// 0, for which ImageList2Icon returns an empty icon.
int ChannelImageIndex(std::int32_t channel) {
  if (channel < 1 || channel > 32) return 0;
  const std::int32_t t = ChannelType(channel);
  // The type is checked before it is used to look up the colour kit.
  if (t < 0 || t > 16) return 0;
  const std::int32_t kit = ColorTypeKit(t);
  if (kit < 1 || kit > 64) return 0;
  return (kit - 1) * 32 + 2 + channel;
}

QIcon ImageList2Icon(int index) {
  if (index >= 3 && index <= 2050) {
    // The reverse of ChannelImageIndex: for 39, 36 / 32 + 1 is set 2 and 36 % 32 + 1 is number 5.
    // The numbering has to be changed in both places together.
    const int set = (index - 3) / 32 + 1;
    const int number = (index - 3) % 32 + 1;
    return ChannelCircle(VbColorToQColor(ColorPalette(set)), number);
  }
  return IconOf(ListPicture(index));
}

// Collects what the drawing needs, the names and the colour, on the calling thread, so that the
// worker reads neither the command table nor the palette.
ToolbarPictureOrder ToolbarPicturesWanted() {
  ToolbarPictureOrder order;
  for (const CommandDef& d : CommandTable())
    if (d.kind == CommandKind::Button && qstrcmp(d.parent, "ToolbarMain") == 0 &&
        !(d.flags & kCmdSeparator) && !(d.flags & kCmdSpacer))
      order.mainButtons.append(QString::fromUtf8(d.name));
  order.channelColor = FirstSetColor();
  return order;
}

// Works from the order alone and returns images, not icons, which is what allows it to run away
// from the interface thread.
ToolbarPictures DrawToolbarPictures(const ToolbarPictureOrder& order) {
  ToolbarPictures pictures;
  for (const QString& name : order.mainButtons) pictures.main.insert(name, MainToolbarPicture(name));
  for (const int index : kListPictures) pictures.list.insert(index, ListPicture(index));
  // The colour goes along with the circles so that BuildToolbars can tell whether they still fit
  // the palette.
  pictures.channelColor = order.channelColor;
  // The circle for a number is stored at number - 1; BuildToolbars reads it back the same way.
  for (int number = 1; number <= 32; ++number)
    pictures.channels.push_back(DrawChannelCircle(order.channelColor, number));
  return pictures;
}

void DrawToolbarPicturesAhead() {
  // Asking again while a piece of work is outstanding does nothing. The order is put together
  // here, as the closure is made, and not later on the worker.
  if (!PicturesAhead().Pending())
    PicturesAhead() = AheadItems<ToolbarPictures>(
        1, [order = ToolbarPicturesWanted()](std::size_t) { return DrawToolbarPictures(order); });
}

void frmMain::BuildToolbars() {
  // The pictures drawn ahead, when they were asked for (drawn here when no
  // worker has begun them yet); those missing (or drawn for another colour)
  // are drawn here too.
  ToolbarPictures ahead;
  // The work is a single item, hence front(). If nothing was asked for, ahead stays as constructed
  // and the lookups below fall back to drawing.
  if (PicturesAhead().Pending()) ahead = std::move(PicturesAhead().Take().front());
  const QColor channelColor = FirstSetColor();
  // The colour may have changed since the order was made, and circles in the old colour must not
  // be used. The count is checked because the loop indexes the list up to 31.
  if (ahead.channelColor == channelColor && ahead.channels.size() == 32)
    for (int number = 1; number <= 32; ++number)
      if (!DrawnCircles().contains({channelColor.rgba(), number}))
        DrawnCircles().insert({channelColor.rgba(), number},
                              IconOf(ahead.channels[static_cast<std::size_t>(number - 1)]));
  // A name found in the set is used even if its image is null: the worker has already established
  // that there is no picture for it.
  const auto mainIcon = [&ahead](const QString& name) {
    const auto it = ahead.main.constFind(name);
    return IconOf(it != ahead.main.constEnd() ? *it : MainToolbarPicture(name));
  };
  const auto listIcon = [&ahead](int index) {
    const auto it = ahead.list.constFind(index);
    return it != ahead.list.constEnd() ? IconOf(*it) : ImageList2Icon(index);
  };
  ToolbarMain = new QToolBar(QStringLiteral("ToolbarMain"), this);
  ToolbarMain->setObjectName(QStringLiteral("ToolbarMain"));
  ToolbarMain->setIconSize(QSize(16, 16));
  ToolbarMain->setMovable(false);
  ToolbarChannels = new QToolBar(QStringLiteral("ToolbarChannels"), this);
  ToolbarChannels->setObjectName(QStringLiteral("ToolbarChannels"));
  ToolbarChannels->setIconSize(QSize(20, 20));
  ToolbarChannels->setMovable(false);
  // The bar holds all 32 channel buttons and its own three on the smallest
  // screen (1024 pixels): each button as wide as its picture and a pixel of
  // padding, none of them behind the bar's "»".
  ToolbarChannels->setStyleSheet(
      QStringLiteral("QToolBar { spacing: 0px; } QToolButton { padding: 0px; margin: 0px; }"));
  // The right button belongs to the buttons (press and release alike).
  ToolbarMain->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolbarChannels->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolbarMain);
  // The break puts the channel toolbar on a row of its own below the main one.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, ToolbarChannels);

  txtBlock = new QLineEdit(this);
  txtBlock->setObjectName(QStringLiteral("txtBlock"));
  txtBlock->setToolTip(QStringLiteral("Активный блок / Количество блоков"));
  txtBlock->setReadOnly(true);
  txtBlock->setFixedWidth(60);
  txtBlock->setAlignment(Qt::AlignCenter);
  txtSolidBlockM = new QLineEdit(this);
  txtSolidBlockM->setObjectName(QStringLiteral("txtSolidBlockM"));
  txtSolidBlockM->setToolTip(QStringLiteral("Масштаб блоков"));
  txtSolidBlockM->setReadOnly(true);
  txtSolidBlockM->setFixedWidth(44);
  txtSolidBlockM->setAlignment(Qt::AlignCenter);

  // The order of the rows in the command table is the order of the buttons. A button whose parent
  // is not "ToolbarMain" goes to the channel toolbar.
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Button) continue;
    const bool main = qstrcmp(d.parent, "ToolbarMain") == 0;
    QToolBar* bar = main ? ToolbarMain : ToolbarChannels;
    QAction* a = Action(d.id);
    if (d.flags & kCmdSpacer) {
      // The block indicators take the places of the group's spacers.
      if (d.id == tbBlock2) {
        // The action is kept because a widget placed in a QToolBar is shown and hidden through its
        // action, not through the widget itself.
        txtBlockAction = bar->addWidget(txtBlock);
        txtBlockAction->setObjectName(QStringLiteral("txtBlockAction"));
      } else if (d.id == tbBlock5) {
        txtSolidBlockMAction = bar->addWidget(txtSolidBlockM);
        txtSolidBlockMAction->setObjectName(QStringLiteral("txtSolidBlockMAction"));
      }
      // A spacer is added to the bar as a disabled action, also after an indicator has been
      // inserted in front of it.
      a->setEnabled(false);
      bar->addAction(a);
      continue;
    }
    // Channel toolbar buttons get an empty icon here; their pictures are set after the loop, by
    // number.
    if (!(d.flags & kCmdSeparator)) a->setIcon(main ? mainIcon(QString::fromUtf8(d.name)) : QIcon());
    bar->addAction(a);
  }
  Action(tbSetup)->setIcon(listIcon(2058));
  Action(tbImposition)->setIcon(listIcon(2059));
  Action(tbScan)->setIcon(listIcon(2060));
  // Channel i takes picture 2 + i, that is 3 to 34, the first colour set. These are the circles
  // stored in the cache above, so they are not drawn a second time.
  for (int i = 1; i <= 32; ++i) Action(ChannelButton(i))->setIcon(ImageList2Icon(2 + i));

  // A right click anywhere on the channel toolbar steps the active channel.
  ToolbarChannels->installEventFilter(this);
  // A mouse release goes to the button under the pointer and not to the bar, so every button is
  // watched as well. This has to follow the filling of the bar: widgetForAction finds only what
  // has already been added.
  for (QAction* a : ToolbarChannels->actions())
    if (QWidget* w = ToolbarChannels->widgetForAction(a)) w->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  // Accepts the bar itself and its direct children. The cast assumes that whatever sends a mouse
  // release here is a widget.
  if (event->type() == QEvent::MouseButtonRelease && ToolbarChannels &&
      (watched == ToolbarChannels || static_cast<QWidget*>(watched)->parentWidget() == ToolbarChannels)) {
    const auto* me = static_cast<QMouseEvent*>(event);
    // The position is taken through global coordinates, so it is relative to the bar whether the
    // bar or one of its buttons got the event.
    const QPoint at = ToolbarChannels->mapFromGlobal(me->globalPosition().toPoint());
    int button = 0;
    if (me->button() == Qt::LeftButton) button = 1;
    if (me->button() == Qt::RightButton) button = 2;
    if (me->button() == Qt::MiddleButton) button = 4;
    // The modifiers are added up as bits: Shift 1, Ctrl 2, Alt 4, so Ctrl with Alt gives 6.
    int shift = 0;
    if (me->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (me->modifiers() & Qt::ControlModifier) shift |= 2;
    if (me->modifiers() & Qt::AltModifier) shift |= 4;
    // Only the right button is handled and swallowed. A left release has to go on to the button,
    // or its click would be lost.
    if (button == 2) {
      ToolbarChannels_MouseUp(button, shift, at.x(), at.y());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void InstallToolbarCommands() {
  // The handlers and the enabled state are set at every call, but the signals are connected only
  // at the first; a second connection would run the same update twice.
  static bool linked = false;
  for (const ButtonLink& l : kButtonLinks) {
    const CommandId button = l.button, menu = l.menu;
    const int index = l.index;
    OnCommand(button, [button, menu, index] {
      // The command runs first and its mark is copied afterwards. Qt has already flipped a
      // checkable button by then, so if the command left its own mark alone, the button is put
      // back to match.
      Trigger(menu, index);
      QAction* b = Action(button);
      QAction* m = Action(menu, index);
      if (b->isCheckable() && m && m->isCheckable()) b->setChecked(m->isChecked());
    });
    QAction* m = Action(menu, index);
    QAction* b = Action(button);
    // Brings the button into step at once, since the signal below reports later changes only. The
    // menu item must exist by now: it is used without a test.
    b->setEnabled(m->isEnabled());
    // The button follows its item, and says why when the item is greyed with
    // a reason: in its tool tip and on the status bar.
    if (!linked)
      QObject::connect(m, &QAction::changed, b, [m, b, button] {
        b->setEnabled(m->isEnabled());
        b->setStatusTip(m->statusTip());
        // The reason replaces the tool tip while there is one, and the caption from the command
        // table returns when it is gone. A checkable button keeps the tool tip it was given.
        if (const CommandDef* d = FindCommand(button); d && !b->isCheckable())
          b->setToolTip(m->statusTip().isEmpty() ? QString::fromUtf8(d->caption) : m->statusTip());
      });
  }
  linked = true;
  // A channel button acts directly: it selects its own channel, without passing through a menu
  // command.
  for (int i = 1; i <= 32; ++i) OnCommand(ChannelButton(i), [i] { SelectActiveChannel(i); });
}

// Runs a button by its name. A name that belongs to a separator, a spacer or the other toolbar is
// ignored; otherwise the click takes the same way as one made with the mouse, through the handler
// from InstallToolbarCommands.
void ToolbarMain_ButtonClick(const QString& key) {
  const CommandId id = CommandByName(key);
  if (!IsToolbarButton(id, "ToolbarMain")) return;
  Trigger(id);
}

void ToolbarChannels_ButtonClick(const QString& key) {
  CommandId id = CommandByName(key);
  if (!IsToolbarButton(id, "ToolbarChannels")) return;
  Trigger(id);
}

// True means ready to start: the button is up and both captions offer the start. False means a
// measurement is running: the button is held down and the captions offer the stop.
void ActivateElements(bool flag) {
  const QString caption = flag ? QStringLiteral("Пуск измерений") : QStringLiteral("Останов измерений");
  QAction* b = Action(tbRecord);
  b->setChecked(!flag);
  b->setToolTip(caption);
  // The captions and the mark are set even without a main window; only the repaint needs one.
  if (frmMain* m = MainForm()) m->ToolbarMain->update();
  Action(mnuFileRecord)->setText(caption);
  // A start or a stop: the holder of the record may have changed.
  NoteRecordHolderMayHaveChanged();
}
