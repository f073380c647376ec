/*
 * Shows numbered tips one at a time, with buttons to step through them and a box that says whether
 * the window appears at start. AdviceN holds the current number and Advice the state of the box;
 * both are written to section Config as they change. The buttons only move AdviceN and then call
 * OutAdvice, which brings the number into range, fills the two text fields and saves it. The
 * constructor creates the widgets, connects them and ends with Form_Load, which shows the first
 * tip.
 */
#include "mainwindow/frmAdvice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/CloseOnEscape.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

// The band beside the tip and the lamp on it.
QPixmap BandPicture() {
  // The size must agree with the fixed size of Picture1 in the constructor, or the band is cut off
  // or leaves a bare strip.
  QPixmap pm(56, 220);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, 220);
  g.setColorAt(0, QColor(70, 110, 170));
  g.setColorAt(1, QColor(150, 180, 220));
  p.fillRect(pm.rect(), g);
  return pm;
}

QPixmap LampPicture() {
  QPixmap pm(40, 48);
  // A new QPixmap has undefined contents. Filling it with transparency also lets the band show
  // around the lamp.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 90, 0), 1.5));
  p.setBrush(QColor(255, 225, 90));
  p.drawEllipse(QRectF(6, 2, 28, 28));
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(QRectF(13, 30, 14, 12));
  // The two lines, at y = 34 and y = 38, lie inside the grey base, which reaches from 30 to 42,
  // and mark the thread of the lamp.
  p.drawLine(QPointF(13, 34), QPointF(27, 34));
  p.drawLine(QPointF(13, 38), QPointF(27, 38));
  return pm;
}

// The program's keys: a tip of its own, and the help that F1 opens.
QString KeysTip() {
  // "Ctrl + С" and "Ctrl + О" carry the Cyrillic letters.
  return QStringList{QStringLiteral("Кнопки быстрого доступа:"),
                     QStringLiteral("F1 - вызов помощи"),
                     QStringLiteral("F2 - настройка каналов"),
                     QStringLiteral("F3 - описание режима"),
                     QStringLiteral("F4 - установка записи"),
                     QStringLiteral("F5 - окно сигнала"),
                     QStringLiteral("F6 - окно спектра"),
                     QStringLiteral("F7 - окно каскада спектров"),
                     QStringLiteral("F8 - окно траектории движения вала"),
                     QStringLiteral("F9 - пуск/останов измерений (сбора данных)"),
                     QStringLiteral("F10 - вызов меню"),
                     QStringLiteral("F11 - установка проверочных частот"),
                     QStringLiteral("F12 - установка фильтра сигнала"),
                     QStringLiteral("Ctrl + F5 - окно формы ротора"),
                     QStringLiteral("Ctrl + F6 - окно диаграммы формы ротора"),
                     QStringLiteral("Ctrl + F7 - окно спектра формы ротора"),
                     QStringLiteral("Ctrl + A - установка случайного фона окон"),
                     QStringLiteral("Ctrl + С - копирование в буфер обмена содержимого активного окна"),
                     QStringLiteral("Ctrl + О - открыть файл"),
                     QStringLiteral("Ctrl + S - сохранить файл"),
                     QStringLiteral("Shift + F1 - Стиль: отображение окна сигнала"),
                     QStringLiteral("Shift + F2 - Стиль: отображение окна сигнала и спектра"),
                     QStringLiteral("Shift + F3 - Стиль: отображение окна сигнала, спектра и каскада"),
                     QStringLiteral("Shift + F4 - Стиль: отображение окна сигнала, спектра и траектории"),
                     QStringLiteral("Shift + F5 - Стиль: отображение окна формы ротора"),
                     QStringLiteral("Shift + F6 - Стиль: отображение окна формы ротора и диаграммы"),
                     QStringLiteral("Shift + F7 - Стиль: отображение окна формы ротора и сигнала")}
      .join(QStringLiteral("\r\n"));
}

// Gives the tips in the order of their numbers: entry 0 is tip 1. The number of the last tip shown
// is kept in the settings, so inserting or moving an entry makes a stored number point to another
// tip; adding at the end does not. The list has 15 entries, and kAdviceCount must not be greater
// than that, since AdviceText checks a number against the constant and not against the list.
const QStringList& Tips() {
  // Built once, at the first call, by the lambda that is called on the spot; later calls return
  // the same list, so the reference stays valid while the program runs.
  static const QStringList tips = [] {
    const QString crlf = QStringLiteral("\r\n");
    QStringList t;
    t << QStringLiteral(
        "Для увеличения быстродействия программы, отключите представление строк параметров сигнала, спектра. "
        "Включайте представление строк параметров только при необходимости. Также для увеличения "
        "быстродействия, можно уменьшить размер блока БПФ спектрального анализа (рекомендуемой значение "
        "32768).");
    t << QStringLiteral(
        "Для быстрого просматривания каналов наведите мышкой на панель каналов и при нажатии правой кнопки "
        "будет происходить выбор последующего канала, при совместном удержании с Shift-ом - выбор "
        "предыдущего "
        "канала.");
    t << QStringLiteral(
        "Для быстрого изменения масштаба представления сигнала, наведите мышкой на панель масштаба "
        "информационной строки окна сигнала. При нажатии правой кнопки мыши происходит уменьшение масштаба, "
        "левой - увеличение.");
    t << QStringLiteral(
        "Для более точного представления спектра в режиме реального времени при измерении, в установках "
        "записи правильно укажите количесто полюсов ротора генератора, для правильного расчета частоты "
        "вращения и частоты дискретизации сбора данных.");
    // The lines are joined into one string before they are appended. Without join, << would append
    // each line as a tip of its own and shift the numbers of the tips after it. The same holds for
    // the other tips written as lists below.
    t << QStringList{QStringLiteral("При измерении на стационарных, установившихся режимах работы "
                                    "гидроагрегата, рекомендуемые значения установок записи:"),
                     QStringLiteral("количество оборотов цикла записи - 32;"),
                     QStringLiteral("количество отсчетов цикла записи - 32768.")}
             .join(crlf);
    t << QStringLiteral(
        "В установках записи, время обновления данных устанавливается в зависимости от мощности компьютера. "
        "Время обновления данных, указывает через который промежуток времени проводить обновление данных в "
        "открытых окнах, а также проводить все сопутствующие расчеты.");
    t << QStringLiteral(
        "Для качественного отображения данных каскада спектра, необходимо иметь \"длинный\" сигнал. "
        "Увеличение длины сигнала можно осуществлять при помощи увеличения количества оборотов цикла записи "
        "и "
        "увеличением количества отсчетов цикла записи, в установках записи.");
    t << QStringLiteral(
        "Для загрузки файлов можно применять функции перетаскивания файлов. Для этого найдите необходимый "
        "файл и с помощью мыши перетащите его на любое окно программы Kelvora.");
    // The list of keys is tip 9. KeysText returns the same text without going through the numbers,
    // so it does not depend on this place.
    t << KeysTip();
    t << QStringLiteral(
        "Для изменения диапазона  представления спектра (0-10Гц; 0-100Гц; 0-1кГц; 0-10кГц) нажмите на "
        "информационной строке окна спектра кнопку масштаба (М:). Левая кнопка увеличение диапазона, правая "
        "- "
        "уменьшение.");
    t << QStringLiteral(
        "Для более точного анализа спектра сигнала, используйте курсор спектра. Для включения, изменения "
        "курсора на окне спектра нажмите на информационной строке кнопку курсора (С:). С0 - курсор отключен, "
        "С1 - свободный курсор, С2 - привязанный курсор. При передвижении курсора на информационной строке в "
        "панеле С - отображается значение частоты, на панели L - уровень.");
    t << QStringLiteral(
        "Для изменения типа отображения спектра, на информационной строке нажмите кнопку - G. Спектр может "
        "быть представлен двумя типами - графиком и гистограммой.");
    t << QStringList{QStringLiteral("Применение фильтра."),
                     QStringLiteral("ФВЧ - фильтр высокой частоты. Очистка всех частот от 0 до заданного "
                                    "значения."),
                     QStringLiteral(
                         "ФНЧ - фильтр низкой частоты. Очистка всех частот от заданного значения и "
                         "выше."),
                     QStringLiteral("Фикс. - фиксированный фильтр. Очистка частоты заданного значения."),
                     QStringLiteral(
                         "Тунель - тунельный филтьр. Очистка всех частот кроме заданного значения."),
                     QStringLiteral("Значения частот можно вводить как по гармоникам так и на прямую, с "
                                    "указанием требуемого значения частоты.")}
             .join(crlf);
    t << QStringList{QStringLiteral("Данные боя вала."),
                     QStringLiteral("Положительное значение данных боя вала указывает на какую величину вал "
                                    "переместился от датчика (с учетом расстояния при настройки)."),
                     QStringLiteral("Первая гармоника (оборотная составляющая) указывает на \"легкую\" точку "
                                    "(место установки груза).")}
             .join(crlf);
    t << QStringLiteral(
        "При анализе смещения относительной вибрации по датчикам биения вала необходимо учитывать знак "
        "смещения. Знак \"-\" указывает на приближение (зазор уменьшается). Знак \"+\" указывает на "
        "отдаление (зазор увеличивается). Величина смещения - величина на которую изменился зазор "
        "относительно зазора при настройке датчика относительной вибрации (биения вала). \"Фильтрация "
        "постоянной составляющей\" должна быть включена. \"Учитывать начальное смещение\" должно быть "
        "включено.");
    return t;
  }();
  return tips;
}

}  // namespace

// Returns the text with CR LF line ends, as KeysTip joins it; a caller that needs plain line feeds
// has to convert it, as OutAdvice does for its tip.
QString frmAdvice::KeysText() { return KeysTip(); }

// Numbers count from 1, so tip 1 is entry 0. A number outside 1..kAdviceCount, such as 0, gives an
// empty string instead of an index out of range.
QString frmAdvice::AdviceText(int n) { return n >= 1 && n <= kAdviceCount ? Tips()[n - 1] : QString(); }

frmAdvice::frmAdvice(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAdvice"));
  // Closing destroys the window. What has to outlast it, the tip number and the state of the box,
  // is therefore saved at each change and not on closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Совет дня"));

  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setPixmap(BandPicture());
  Picture1->setFixedSize(56, 220);
  // A child of the band, not of the window, so the lamp lies on top of the band and moves with it.
  Image1 = new QLabel(Picture1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(LampPicture());
  // Coordinates within the band: 8 + 40 + 8 = 56, so the lamp is centred across its width.
  Image1->setGeometry(8, 10, 40, 48);

  txtAdviceN = new QLineEdit(this);
  txtAdviceN->setObjectName(QStringLiteral("txtAdviceN"));
  txtAdviceN->setReadOnly(true);
  QFont bold = txtAdviceN->font();
  bold.setBold(true);
  txtAdviceN->setFont(bold);
  txtAdvice = new QPlainTextEdit(this);
  txtAdvice->setObjectName(QStringLiteral("txtAdvice"));
  txtAdvice->setReadOnly(true);
  txtAdvice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the lines wrap
  txtAdvice->setMinimumSize(400, 180);

  chkAdvice = new QCheckBox(QStringLiteral("Показывать при запуске"), this);
  chkAdvice->setObjectName(QStringLiteral("chkAdvice"));
  cmdDown = new QPushButton(QStringLiteral("< Предыдущий"), this);
  cmdDown->setObjectName(QStringLiteral("cmdDown"));
  cmdUp = new QPushButton(QStringLiteral("Следующий >"), this);
  cmdUp->setObjectName(QStringLiteral("cmdUp"));
  cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  // toggled also fires when the code changes the box, not just on a click by the user; loading_
  // tells chkAdvice_Click the two apart.
  connect(chkAdvice, &QCheckBox::toggled, this, [this] { chkAdvice_Click(); });
  connect(cmdDown, &QPushButton::clicked, this, [this] { cmdDown_Click(); });
  connect(cmdUp, &QPushButton::clicked, this, [this] { cmdUp_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  CloseOnEscape(this, cmdClose);

  auto* text = new QVBoxLayout;
  text->addWidget(txtAdviceN);
  text->addWidget(txtAdvice, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(Picture1, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkAdvice);
  buttons->addStretch(1);
  buttons->addWidget(cmdDown);
  buttons->addWidget(cmdUp);
  buttons->addWidget(cmdClose);
  auto* column = new QVBoxLayout(this);
  // The stretch of 1 gives extra height to the tip, while the row of buttons keeps its own.
  column->addLayout(top, 1);
  column->addLayout(buttons);

  // Must come last: it fills widgets created above, and chkAdvice is already connected, which is
  // why Form_Load guards its change with loading_.
  Form_Load();
}

void frmAdvice::Form_Load() {
  // If Advice is true, setChecked changes the new, unchecked box and toggled calls chkAdvice_Click
  // before setChecked returns. The flag must therefore be set around that call, or merely opening
  // the window would write the setting.
  loading_ = true;
  chkAdvice->setChecked(Advice);
  loading_ = false;
  // Shows the tip that AdviceN already names and does not step on to the next one; a caller that
  // wants another tip has to change AdviceN before the window is made.
  OutAdvice();
}

void frmAdvice::OutAdvice() {
  // Catches a number out of range, whether it was there when the window opened or comes from
  // cmdUp_Click stepping past the end. Either way the first tip is shown.
  if (AdviceN < 1 || AdviceN > kAdviceCount) AdviceN = 1;
  txtAdviceN->setText(QStringLiteral(" Совет №") + QString::number(AdviceN));
  QString tip = AdviceText(AdviceN);
  // The tips carry CR LF; the text field is given single line feeds.
  tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txtAdvice->setPlainText(tip);
  // Saved after the range check, so the stored number is one that was really shown. This also runs
  // when the window opens, not only when a button is pressed.
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("AdviceN"), AdviceN);
}

void frmAdvice::chkAdvice_Click() {
  // Without this return, loading the box would count as a choice by the user.
  if (loading_) return;
  Advice = chkAdvice->isChecked();
  SaveSettingBool(QStringLiteral("Config"), QStringLiteral("Advice"), Advice);
}

void frmAdvice::cmdUp_Click() {
  // May go one past the end on purpose: from the last tip AdviceN becomes kAdviceCount + 1, and
  // OutAdvice turns that into 1.
  ++AdviceN;
  OutAdvice();
}

void frmAdvice::cmdDown_Click() {
  --AdviceN;
  // Going back has to wrap here, before OutAdvice: its range check would turn 0 into 1, and the
  // button would stay at the first tip instead of going to the last.
  if (AdviceN < 1) AdviceN = kAdviceCount;
  OutAdvice();
}

void frmAdvice::cmdClose_Click() { Unload(); }
