// The recording setup dialog: controls, load, field handlers, module probe (apply and the three
// mode computations are frmSetupRec_apply.cpp).
#include "acquisition/frmSetupRec.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "Kelvora.h"
#include "acquisition/modRecord.h"
#include "common/channelrate.h"
#include "compute/modAccount.h"
#include "core/LineEditInput.h"
#include "core/TextSizes.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/ShownComputations.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modNumberText.h"

using setuprec::FormatPattern;

namespace {

// The fixed help texts of the cyclic and the rotor-bound tab.
const QString kInfoCyclic = QStringLiteral(
    "При \"циклическом\" сборе, данные будут собираться непрерывно по заданному временному циклу, до тех "
    "пор, пока не будет остановлен сбор данных. При этом будут отображаться только последние данные, старые "
    "будут переписаны новыми по циклу, т. е. со сдвигом и замещением старых данных новыми.  Данные не "
    "сохраняются в файл автоматически, поэтому после остановки при необходимости сохраните данные.");

QString InfoRotorText() {
  return QStringList{
      QStringLiteral(
          "При \"привязанном\" сборе, данные будут собираться непрерывно по заданному циклу, до тех пор, "
          "пока "
          "не будет остановлен сбор данных. При этом будут отображаться только последние данные, старые "
          "будут переписаны новыми по циклу, т. е. со сдвигом и замещением старых данных новыми.  Данные не "
          "сохраняются в файл автоматически, поэтому после остановки при необходимости сохраните данные."),
      QStringLiteral(
          "При вводе количества полюсов ротора и частоты сети, производится автоматический расчет "
          "номинальной частоты вращения агрегата (об/мин), продолжительности одного оборота (сек) и частоты "
          "первой (оборотной) гармоники (Гц)."),
      QStringLiteral(
          "При вводе количества оборотов цикла записи, тем самым указывается продолжительность цикла записи "
          "и расчитывается для информации шаг дискретизации."),
      QStringLiteral(
          "При вводе количества отсчетов цикла записи, тем самым указывается частота дискретизаци цикла "
          "записи. Чем выше частота дискретизации, тем точнее измерение, но медленее дальнейшая обработка "
          "данных. Имейте ввиду, что частота дискретизации не должа превышать допустимую частоту "
          "дискретизации АЦП (для старых измерительных блоков максимальная частота составляет 100 кГц, для "
          "новых - 200 кГц)."),
      QStringLiteral(
          "При указании времени обновления, указывается с какой продолжительностью во времени обновляются "
          "графические и текстовые данных. При малых значениях времени, увеличивается нагрузка на обработку "
          "данных.")}
      .join(u'\n');
}

// Written with a decimal comma and read back through TextToDouble, both when Form_Load looks for
// the item in force and when the engineer picks one. A new item must therefore be plain text which
// that function can parse.
const char* const kTimeRefreshItems[] = {"0,05", "0,10", "0,25", "0,50", "1,00", "2,50", "5,00", "10,00"};

QLabel* ReadOut(QWidget* parent, const QString& name, const QString& tip) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setMinimumWidth(110);
  l->setAutoFillBackground(true);
  l->setToolTip(tip);
  return l;
}

QComboBox* List(QWidget* parent, const QString& name, const QString& tip, bool editable = false) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setToolTip(tip);
  c->setEditable(editable);
  // Without this, Enter in an editable list would add the typed text to its items.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

// The rate slider: position 0 is the highest rate and lies at the right
// end, so the keys move the thumb the way its picture shows: Home to the
// left end (the lowest rate), End to the right end (the highest), Left and
// Down one rate lower, Right and Up one higher, Page Down and Page Up the
// same by a page.
class RateSliderControl : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  // Slider values run against the rates, so the actions look reversed: End asks for the minimum
  // value, which is position 0 and the highest rate. Keys not listed go to QSlider unchanged.
  void keyPressEvent(QKeyEvent* event) override {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
      case Qt::Key_Home:
        action = SliderToMaximum;
        break;
      case Qt::Key_End:
        action = SliderToMinimum;
        break;
      case Qt::Key_Left:
      case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
      case Qt::Key_Right:
      case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
      case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
      case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
      default:
        QSlider::keyPressEvent(event);
        return;
    }
    // triggerAction works on the value itself and ignores the inverted controls set in RateSlider,
    // so the mapping above is not reversed a second time.
    triggerAction(action);
    event->accept();
  }
};

QSlider* RateSlider(QWidget* parent) {
  auto* s = new RateSliderControl(Qt::Horizontal, parent);
  s->setToolTip(QStringLiteral("Частота работы АЦП, Гц"));
  // A slider value is an index into the table of rates, not a rate; setuprec::RateAt turns it into
  // Hz.
  s->setRange(0, setuprec::kPositions - 1);
  s->setPageStep(1);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(1);
  s->setInvertedAppearance(true);  // the rates grow to the right
  // Still needed beside the key handler above: it turns the mouse wheel the same way, so that
  // scrolling up raises the rate.
  s->setInvertedControls(true);
  return s;
}

QPlainTextEdit* InfoText(QWidget* parent, const char* name) {
  auto* t = new QPlainTextEdit(parent);
  t->setObjectName(QLatin1String(name));
  t->setReadOnly(true);
  return t;
}

// Selects the whole text of a field each time it gets the focus.
class SelectOnFocus : public QObject {
 public:
  // The filter is a child of the box and is deleted with it, so callers create it and keep no
  // pointer. An empty condition means that every focus selects the text.
  SelectOnFocus(QLineEdit* box, std::function<bool()> when)
      : QObject(box), box_(box), when_(std::move(when)) {
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::FocusIn && (!when_ || when_()))
      // After the click that gave the focus has placed the caret.
      QTimer::singleShot(0, box_, [b = box_] { b->selectAll(); });
    // False lets the event go on to the box, which still has to handle its own focus.
    return false;
  }

 private:
  QLineEdit* box_;
  std::function<bool()> when_;
};

const QString kRateFrame = QStringLiteral("Частота АЦП");

// The frame "Частота АЦП" of a slider tab (fraFreqADC<n>): the slider, the
// total rate and the rate of a channel (lblFreqADC<n>, lblFreqChannel<n>).
QGroupBox* RateGroup(QWidget* tab, const char* n, QSlider*& slider, QLabel*& rate, QLabel*& channel) {
  // The suffix makes the object names: "2" gives fraFreqADC2, lblFreqADC2 and lblFreqChannel2. The
  // slider and the two labels go back through the reference parameters into the dialog's fields,
  // and the caller names the slider itself.
  auto* box = new QGroupBox(kRateFrame, tab);
  box->setObjectName(QStringLiteral("fraFreqADC%1").arg(QLatin1String(n)));
  slider = RateSlider(box);
  rate = ReadOut(box, QStringLiteral("lblFreqADC%1").arg(QLatin1String(n)),
                 QStringLiteral("Частота работы АЦП, Гц"));
  channel = ReadOut(box, QStringLiteral("lblFreqChannel%1").arg(QLatin1String(n)),
                    QStringLiteral("Частота дискретизации канала, Гц"));
  auto* g = new QGridLayout(box);
  g->addWidget(slider, 0, 0, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Частота АЦП"), box), 1, 0);
  g->addWidget(rate, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Частота канала"), box), 2, 0);
  g->addWidget(channel, 2, 1);
  return box;
}

// A duration frame: hours, minutes and seconds (cmbRecTimeHour<suffix>, ...).
QGroupBox* TimeGroup(QWidget* tab, const QString& title, const char* suffix,
                     std::array<QComboBox**, 3> lists) {
  auto* box = new QGroupBox(title, tab);
  const char* const names[] = {"cmbRecTimeHour", "cmbRecTimeMin", "cmbRecTimeSec"};
  const QString tips[] = {QStringLiteral("часы"), QStringLiteral("минуты"), QStringLiteral("секунды")};
  auto* h = new QHBoxLayout(box);
  // An empty suffix gives cmbRecTimeHour, "Cycle" gives cmbRecTimeHourCycle. The lists are written
  // through the pointers into the dialog's fields, which must be filled before BuildControls
  // connects their handlers.
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) h->addWidget(new QLabel(QStringLiteral(":"), box));
    *lists[i] = List(box, QLatin1String(names[i]) + QLatin1String(suffix), tips[i]);
    h->addWidget(*lists[i]);
  }
  h->addStretch();
  return box;
}

QGroupBox* BufferGroup(QWidget* tab, const char* name, QLabel*& label) {
  auto* box = new QGroupBox(QStringLiteral("Буфер"), tab);
  label = ReadOut(box, QLatin1String(name), QStringLiteral("Длина буфера, отсчетов"));
  (new QVBoxLayout(box))->addWidget(label);
  return box;
}

// The frames of a slider tab: rate, duration and buffer on the left, the
// path on the right, the information below.
void LayOutModeTab(QWidget* tab, QGroupBox* rate, QGroupBox* duration, QGroupBox* path, QGroupBox* buffer,
                   QPlainTextEdit* info) {
  auto* g = new QGridLayout(tab);
  g->addWidget(rate, 0, 0);
  g->addWidget(path, 0, 1, 2, 1);
  g->addWidget(duration, 1, 0);
  g->addWidget(buffer, 2, 0);
  g->addWidget(new QLabel(QStringLiteral("Информация"), tab), 3, 0, 1, 2);
  g->addWidget(info, 4, 0, 1, 2);
  // The information row takes the spare height, so the frames above keep their natural size when
  // the window grows.
  g->setRowStretch(4, 1);
}

// The number in a list's text: its digits ("00".."59"), else not found.
bool ListNumber(const QComboBox* list, int* value) {
  bool ok = false;
  const int v = list->currentText().trimmed().toInt(&ok);
  // Written only on success. A list with nothing selected has an empty text, and the caller's
  // value, such as the 0 set in sldFreqCycle_Change, then stands.
  if (ok && value) *value = v;
  return ok;
}

// Around a start of acquisition (modRecord.h): the changes not applied
// are dropped before, and the settings in force shown after (read-only
// while the measurement runs).
void AroundAcquisitionStart(const std::function<void()>& start) {
  frmSetupRec* setup = frmSetupRec::Instance();
  if (setup) setup->BeforeAcquisitionStart();
  start();
  // The instance is looked up again after start(): the old pointer is used only if the same window
  // is still the registered one. With no window open at the beginning, start() simply runs alone.
  if (setup && frmSetupRec::Instance() == setup) setup->AfterAcquisitionStart();
}

}  // namespace

// The controls must exist before Form_Load writes to them. Their handlers are connected by then
// too, so loading sets them off, and the FormReady and Loading flags tell a load from an
// engineer's change. The hook around the start is set for each new window; the function behind it
// copes with no window being open.
frmSetupRec::frmSetupRec(QWidget* owner) : QDialog(owner) {
  SetAcquisitionStartAround(AroundAcquisitionStart);
  setObjectName(QStringLiteral("frmSetupRec"));
  setWindowTitle(QStringLiteral("Настройка измерений"));
  setWindowFlags((windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);
  BuildControls();
  Form_Load();
}

frmSetupRec::~frmSetupRec() = default;

// Builds the three tabs in the order of the mode numbers: SSTab_Click stores the tab index as
// Edit.ModeRec, so moving a tab would change the meaning of the stored mode. The signals are
// connected last, so adding tabs and filling the first lists runs no handler.
void frmSetupRec::BuildControls() {
  SSTab = new QTabWidget(this);
  SSTab->setObjectName(QStringLiteral("SSTab"));

  // ---- Tab 0: continuous recording ----
  auto* tab0 = new QWidget;
  {
    QGroupBox* rate = fraFreqADC2 = RateGroup(tab0, "2", sldFreqSolid, lblFreqADC2, lblFreqChannel2);
    sldFreqSolid->setObjectName(QStringLiteral("sldFreqSolid"));
    QGroupBox* duration = TimeGroup(tab0, QStringLiteral("Продолжительность сбора"), "",
                                    {&cmbRecTimeHour, &cmbRecTimeMin, &cmbRecTimeSec});

    auto* path = new QGroupBox(QStringLiteral("Путь"), tab0);
    DirSolid = new QLineEdit(path);
    DirSolid->setObjectName(QStringLiteral("DirSolid"));
    // Not typed into: the text changes through Form_Load or the folder button, and either way
    // DirSolid_Change picks it up.
    DirSolid->setReadOnly(true);
    DirSolid->setToolTip(QStringLiteral("Папка файла данных"));
    DirSolid->setProperty("freeText", true);  // a folder: a long one scrolls in its box
    cmdDirSolid = new QToolButton(path);
    cmdDirSolid->setObjectName(QStringLiteral("cmdDirSolid"));
    cmdDirSolid->setText(QStringLiteral("..."));
    cmdDirSolid->setToolTip(QStringLiteral("Выбрать папку файла данных"));
    txtSolidFileName = new QLineEdit(path);
    txtSolidFileName->setObjectName(QStringLiteral("txtSolidFileName"));
    txtSolidFileName->setToolTip(QStringLiteral("Имя файла данных без расширения, до 25 символов"));
    auto* p = new QGridLayout(path);
    p->addWidget(DirSolid, 0, 0);
    p->addWidget(cmdDirSolid, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("Имя файла данных"), path), 1, 0, 1, 2);
    p->addWidget(txtSolidFileName, 2, 0, 1, 2);
    p->setRowStretch(3, 1);

    txtInformation2 = InfoText(tab0, "txtInformation2");
    // It ends in the disk's figures and the file's size: shown whole.
    FitTextBoxToText(txtInformation2);
    LayOutModeTab(tab0, rate, duration, path, BufferGroup(tab0, "lblBuf2", lblBuf2), txtInformation2);
  }
  SSTab->addTab(tab0, QStringLiteral("Непрерывный сбор"));

  // ---- Tab 1: cyclic acquisition ----
  auto* tab1 = new QWidget;
  {
    QGroupBox* rate = fraFreqADC3 = RateGroup(tab1, "3", sldFreqCycle, lblFreqADC3, lblFreqChannel3);
    sldFreqCycle->setObjectName(QStringLiteral("sldFreqCycle"));
    QGroupBox* duration = TimeGroup(tab1, QStringLiteral("Продолжительность цикла"), "Cycle",
                                    {&cmbRecTimeHourCycle, &cmbRecTimeMinCycle, &cmbRecTimeSecCycle});

    auto* path = new QGroupBox(QStringLiteral("Путь"), tab1);
    auto* note =
        new QLabel(QStringLiteral("При циклическом сборе, данные автоматически не записываются в файл, "
                                  "поэтому после остановки записи, сохраните данные в нужном файле."),
                   path);
    note->setWordWrap(true);
    (new QVBoxLayout(path))->addWidget(note);

    txtInformation3 = InfoText(tab1, "txtInformation3");
    LayOutModeTab(tab1, rate, duration, path, BufferGroup(tab1, "lblBuf3", lblBuf3), txtInformation3);
  }
  SSTab->addTab(tab1, QStringLiteral("Циклический сбор"));

  // ---- Tab 2: bound to rotor revolutions ----
  auto* tab2 = new QWidget;
  {
    cmbData[0] = List(tab2, "cmbData_0", QStringLiteral("Количество полюсов ротора"), true);
    cmbData[1] = List(tab2, "cmbData_1", QStringLiteral("Частота сети, Гц"), true);
    cmbData[2] = List(tab2, "cmbData_2", QStringLiteral("Количество оборотов ротора в цикле записи"), true);
    // Suggestions only, since the box is editable. The lists of revolutions and of samples are
    // filled in Form_Load instead.
    for (int n : {2, 4, 8, 12, 14, 28, 32, 44, 48, 72, 88, 96, 104, 120})
      cmbData[0]->addItem(QString::number(n));
    for (int n : {50, 60}) cmbData[1]->addItem(QString::number(n));
    lblFR = ReadOut(tab2, "lblFR", QStringLiteral("Номинальная частота вращения ротора, об/мин"));
    lblOneRotor = ReadOut(tab2, "lblOneRotor", QStringLiteral("Продолжительность одного оборота, с"));
    lblFG = ReadOut(tab2, "lblFG", QStringLiteral("Частота первой (оборотной) гармоники, Гц"));
    lblTimeRec = ReadOut(tab2, "lblTimeRec", QStringLiteral("Продолжительность цикла записи"));
    lblStepDesc = ReadOut(tab2, "lblStepDesc", QStringLiteral("Шаг дискретизации спектра, Гц"));
    cmbSignalDataN = List(tab2, "cmbSignalDataN", QStringLiteral("Количество отсчетов цикла записи"));
    lblFreqDesc = ReadOut(tab2, "lblFreqDesc", QStringLiteral("Частота дискретизации канала, Гц"));
    lblFreqDescADC = ReadOut(tab2, "lblFreqDescADC", QStringLiteral("Частота работы АЦП, Гц"));
    cmbTimeRefresh = List(tab2, "cmbTimeRefresh", QStringLiteral("Время обновления данных, с"));
    lblBuffer = ReadOut(tab2, "lblBuffer", QStringLiteral("Длина буфера обновления, отсчетов"));
    txtInformation1 = InfoText(tab2, "txtInformation1");
    txtInformation1->setProperty("freeText", true);  // the mode's help only: it scrolls

    auto* g2 = new QGridLayout(tab2);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Количество полюсов ротора", cmbData[0]},
        {"Частота сети, Гц", cmbData[1]},
        {"Частота вращения ротора, об/мин", lblFR},
        {"Продолжительность одного оборота, сек.", lblOneRotor},
        {"Частота первой гармоники (оборотной), Гц", lblFG},
        {"Количество оборотов цикла записи", cmbData[2]},
        {"Продолжительность цикла записи", lblTimeRec},
        {"Шаг дискретизации, Гц", lblStepDesc},
        {"Количество отсчетов цикла записи", cmbSignalDataN},
        {"Частота дискретизации канала, Гц", lblFreqDesc},
        {"Частота работы АЦП, Гц", lblFreqDescADC},
        {"Время обновления данных, сек", cmbTimeRefresh},
        {"Длина буфера", lblBuffer},
    };
    int r = 0;
    for (const auto& [caption, field] : rows) {
      g2->addWidget(new QLabel(QString::fromUtf8(caption), tab2), r, 0);
      g2->addWidget(field, r, 1);
      ++r;
    }
    // After the loop r is the number of rows, 13: the fields take rows 0 to 12, row 13 takes the
    // spare height, and the information text, starting at row 1 with a span of 13, reaches down to
    // it.
    g2->setRowStretch(r, 1);
    g2->addWidget(new QLabel(QStringLiteral("Информация"), tab2), 0, 2);
    g2->addWidget(txtInformation1, 1, 2, r, 1);
    g2->setColumnStretch(2, 1);
  }
  SSTab->addTab(tab2, QStringLiteral("Привязанный сбор"));

  cmdOK = new QPushButton(QStringLiteral("ОК"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdApply = new QPushButton(QStringLiteral("Применить"), this);
  cmdApply->setObjectName(QStringLiteral("cmdApply"));
  // Enter in a field must not apply.
  for (QPushButton* b : {cmdOK, cmdCancel, cmdApply}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdApply);

  auto* v = new QVBoxLayout(this);
  v->addWidget(SSTab);
  v->addLayout(buttons);
  resize(720, 520);

  // ---- Handlers ----
  connect(SSTab, &QTabWidget::currentChanged, this, [this] { SSTab_Click(); });
  // Index 0 is the continuous tab and index 1 the cyclic one; the handlers and Form_Load rely on
  // this order. It has to be filled before Form_Load places the sliders.
  RatePlaces = {RatePlace{sldFreqSolid, fraFreqADC2}, RatePlace{sldFreqCycle, fraFreqADC3}};
  connect(sldFreqSolid, &QSlider::valueChanged, this, [this] {
    SliderMoved(RatePlaces[0]);
    sldFreqSolid_Change();
  });
  connect(sldFreqCycle, &QSlider::valueChanged, this, [this] {
    SliderMoved(RatePlaces[1]);
    sldFreqCycle_Change();
  });
  // currentIndexChanged also fires when code clears, fills or sets a list, not just on a click.
  // Handlers that must not run during such a refill test FormReady themselves.
  const std::pair<QComboBox*, void (frmSetupRec::*)()> lists[] = {
      {cmbRecTimeHour, &frmSetupRec::cmbRecTimeHour_Click},
      {cmbRecTimeMin, &frmSetupRec::cmbRecTimeMin_Click},
      {cmbRecTimeSec, &frmSetupRec::cmbRecTimeSec_Click},
      {cmbRecTimeHourCycle, &frmSetupRec::cmbRecTimeHourCycle_Click},
      {cmbRecTimeMinCycle, &frmSetupRec::cmbRecTimeMinCycle_Click},
      {cmbRecTimeSecCycle, &frmSetupRec::cmbRecTimeSecCycle_Click},
      {cmbSignalDataN, &frmSetupRec::cmbSignalDataN_Click},
      {cmbTimeRefresh, &frmSetupRec::cmbTimeRefresh_Click},
  };
  for (const auto& [list, handler] : lists)
    connect(list, &QComboBox::currentIndexChanged, this, [this, h = handler] { (this->*h)(); });
  for (int i = 0; i < 3; ++i) {
    // Typing and picking another item both change the text. The activated signal below adds the
    // case where the engineer picks the item already shown, which changes no text.
    connect(cmbData[static_cast<std::size_t>(i)], &QComboBox::editTextChanged, this,
            [this, i] { cmbData_Change(i); });
    connect(cmbData[static_cast<std::size_t>(i)], &QComboBox::activated, this,
            [this, i] { cmbData_Click(i); });
    QLineEdit* edit = cmbData[static_cast<std::size_t>(i)]->lineEdit();
    InstallKeyAsciiNumeric(edit, false);
    new SelectOnFocus(edit, nullptr);
  }
  // Until the load has finished, the file name is not selected on focus.
  new SelectOnFocus(txtSolidFileName, [this] { return FormReady; });
  connect(DirSolid, &QLineEdit::textChanged, this, [this] { DirSolid_Change(); });
  connect(cmdDirSolid, &QToolButton::clicked, this, [this] { cmdDirSolid_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  // The end of a measurement shows on the record command (unchecked,
  // enabled again); the window follows it once the stop has run.
  if (QAction* record = Action(mnuFileRecord))
    connect(
        record, &QAction::changed, this, [this] { AfterAcquisitionEnd(); }, Qt::QueuedConnection);
}

// Fills a list with 00 to last and selects shown. A value out of range selects nothing: with last
// = 59, shown = 60 leaves the list blank, and ListNumber then reports failure. The clearing and
// filling emit index changes, so a caller whose handlers must stay quiet lowers FormReady first.
void frmSetupRec::FillTimeList(QComboBox* list, int last, std::int32_t shown) {
  list->clear();
  for (int i = 0; i <= last; ++i) list->addItem(FormatPattern(i, QStringLiteral("00")));
  list->setCurrentIndex(shown >= 0 && shown <= last ? shown : -1);
}

// Sets the slider to the set-up's rate within what the module allows. Low positions are high
// rates, so the module's top rate becomes the slider's minimum.
void frmSetupRec::PlaceSlider(RatePlace& place) {
  int minimum = setuprec::SliderMinimum(FreqMaxADC);
  // A set-up at the highest rate opens there whatever the module allows; Apply tells whether it may run.
  if (SetupRate == setuprec::RateAt(0)) minimum = 0;
  const int position = setuprec::PositionOfRate(SetupRate, minimum);
  // -1 means that the scale has the set-up's rate exactly. Otherwise ownAt remembers the position
  // standing in for it, and SliderRate returns SetupRate there instead of the rate of the scale.
  place.ownAt = setuprec::RateAt(position) == SetupRate ? -1 : position;
  {
    // Raising the minimum can push the old value up. With signals on, SliderMoved would see a
    // value other than ownAt, take it for a move by the engineer and drop the set-up's rate.
    const QSignalBlocker quiet(place.slider);
    place.slider->setMinimum(minimum);
  }
  // Outside the blocker on purpose: a changed value runs the mode's handler, which refreshes the
  // read-outs. ownAt is already set, so SliderMoved finds the slider at its own position and
  // changes nothing. An unchanged value emits nothing, and the tab handler at the end of Form_Load
  // covers that case.
  place.slider->setValue(position);
  // The set-up's rate is in the read-outs; the frame says it is none of the slider's, and its tip
  // where the slider stands.
  const auto hz = [](std::int32_t rate) {
    // Spaces between digit groups become no-break ones, so that the tip does not split a number or
    // part it from its unit.
    return FormatPattern(rate, QStringLiteral("### ###")).replace(u' ', QChar(0xA0)) +
           QStringLiteral("\u00A0Гц");
  };
  place.frame->setTitle(place.ownAt >= 0 ? kRateFrame + QStringLiteral(" (не из шкалы)") : kRateFrame);
  place.frame->setToolTip(place.ownAt < 0
                              ? QString()
                              : QStringLiteral("Частоты настройки, %1, нет на шкале: ползунок стоит на "
                                               "ближайшей, %2. Пока он не сдвинут, применяется "
                                               "частота настройки.")
                                    .arg(hz(SetupRate), hz(setuprec::RateAt(position))));
}

// The rate the slider stands for. A set-up rate missing from the scale survives as long as the
// slider has not left the position that stands in for it.
std::int32_t frmSetupRec::SliderRate(const RatePlace& place) const {
  const int position = place.slider->value();
  return place.ownAt >= 0 && position == place.ownAt ? SetupRate : setuprec::RateAt(position);
}

void frmSetupRec::SliderMoved(RatePlace& place) {
  // Once the slider has left ownAt, the link is cut for good: returning to the same position gives
  // the rate of the scale, not the set-up's.
  if (place.ownAt < 0 || place.slider->value() == place.ownAt) return;
  // Moved by the engineer: the slider's own rates from now on.
  place.ownAt = -1;
  place.frame->setTitle(kRateFrame);
  place.frame->setToolTip(QString());
}

// Loads the whole window from the settings in force. It also runs again when a measurement starts
// or ends, so it must rebuild each list from empty and set the read-only state both ways. The
// order of the steps matters, because the slider and tab handlers run on the way and write into
// Edit.
void frmSetupRec::Form_Load() {
  // 1. The window's values: the settings in force.
  const bool running = AcquisitionRunning();
  Loading = true;
  TakeValues();
  // Kept apart from Edit.FreqADC, which the slider handlers overwrite during this very load; both
  // sliders are placed from this copy.
  SetupRate = Edit.FreqADC;
  FormReady = false;

  // The module first, so that the sliders open with its whole range.
  if (!running) ProbeModule();

  // 2. The continuous mode's slider.
  PlaceSlider(RatePlaces[0]);

  // 3. The data folder: a path that names a file loses the file name; a
  // folder that is not there opens at the home folder.
  QString folder = Edit.InitDirOpen;
  // A path ending in a separator is taken for a folder as it is; others are tested for naming a
  // file.
  if (!folder.endsWith(u'/') && !folder.endsWith(u'\\')) {
    const QFileInfo named(folder);
    if (named.isFile()) folder = named.absolutePath();
  }
  const QFileInfo dir(folder);
  DirSolid->setText(!folder.isEmpty() && dir.isDir() ? QDir::cleanPath(dir.absoluteFilePath())
                                                     : QDir::homePath());

  // 4.-6. File name, planned duration, buffer.
  txtSolidFileName->setText(Edit.SolidFileName.trimmed());
  FillTimeList(cmbRecTimeHour, 24, Edit.RecTimeHour);
  FillTimeList(cmbRecTimeMin, 59, Edit.RecTimeMin);
  FillTimeList(cmbRecTimeSec, 59, Edit.RecTimeSec);
  lblBuf2->setText(FormatPattern(setuprec::kBufferFrames, QStringLiteral("### ### ###")));
  FormReady = false;

  // 7.-9. The cyclic mode.
  FillTimeList(cmbRecTimeHourCycle, 24, Edit.RecTimeHourCycle);
  FillTimeList(cmbRecTimeMinCycle, 59, Edit.RecTimeMinCycle);
  FillTimeList(cmbRecTimeSecCycle, 59, Edit.RecTimeSecCycle);
  PlaceSlider(RatePlaces[1]);
  txtInformation3->setPlainText(kInfoCyclic);
  lblBuf3->setText(FormatPattern(Edit.SignalDataN, QStringLiteral("### ### ###")));
  // Lowered again because placing the cyclic slider can run sldFreqCycle_Change, which ends by
  // raising the flag. Without this, filling the lists below would start calculations on
  // half-loaded values.
  FormReady = false;

  // 10.-13. The rotor-bound mode.
  cmbData[0]->setEditText(QString::number(Edit.Polus));
  cmbData[1]->setEditText(QString::number(Edit.FreqSety));
  cmbData[2]->clear();
  // Powers of two from 2 to 524288. The edit text set afterwards may be a number that is not among
  // them.
  for (int i = 1; i <= 19; ++i) cmbData[2]->addItem(QString::number(1 << i));
  cmbData[2]->setEditText(QString::number(Edit.NumberRotorRecord));
  cmbSignalDataN->clear();
  // Powers of two from 512 to 1048576. This list is not editable, so a stored count that is not
  // among them leaves it with no selection.
  for (int i = 9; i <= 20; ++i) cmbSignalDataN->addItem(QString::number(1 << i));
  cmbSignalDataN->setCurrentIndex(cmbSignalDataN->findText(QString::number(Edit.SignalDataN)));
  cmbTimeRefresh->clear();
  int refreshIndex = -1;
  for (const char* item : kTimeRefreshItems) {
    const QString text = QString::fromLatin1(item);
    double v = 0;
    // The stored value is a float, and 0.1 widened to double is not exactly 0.1, so equality would
    // miss. The nearest two items are 0.05 apart, so a tolerance of 0.005 cannot match both.
    if (TextToDouble(text, &v) && std::fabs(v - static_cast<double>(Edit.TimeRefresh)) < 0.005)
      refreshIndex = cmbTimeRefresh->count();
    cmbTimeRefresh->addItem(text);
  }
  cmbTimeRefresh->setCurrentIndex(refreshIndex);
  txtInformation1->setPlainText(InfoRotorText());

  // 14.-15. Ready: the rotor-bound read-outs, then the tab of the mode with
  // its handler, so that the rates and the buffer in force are those of the
  // current mode (the cyclic buffer is figured with the cyclic rate).
  FormReady = true;
  // Before the tab's handler, which then has the last word on the rate where the mode is
  // continuous or cyclic.
  AccountData();
  // A mode outside 0 to 2 opens the cyclic tab.
  const int tab = Edit.ModeRec >= 0 && Edit.ModeRec <= 2 ? Edit.ModeRec : 1;
  // setCurrentIndex emits nothing when the tab is already the current one, so the handler is then
  // called directly; otherwise the signal calls it.
  if (SSTab->currentIndex() == tab)
    SSTab_Click();
  else
    SSTab->setCurrentIndex(tab);

  // 17. The read-only state during acquisition.
  SetReadOnly(running);
  Loading = false;
  // The measurement that runs keeps its settings: what the load computed
  // for the read-outs is not the window's.
  if (running) TakeValues();
}

void frmSetupRec::SetReadOnly(bool readOnly) {
  // Remembered as well as shown: AfterAcquisitionEnd reloads the window only if it was locked
  // here.
  ReadOnly = readOnly;
  for (QWidget* w : std::initializer_list<QWidget*>{
           SSTab, sldFreqSolid, sldFreqCycle, DirSolid, cmdDirSolid, txtSolidFileName, cmbRecTimeHour,
           cmbRecTimeMin, cmbRecTimeSec, cmbRecTimeHourCycle, cmbRecTimeMinCycle, cmbRecTimeSecCycle,
           cmbData[0], cmbData[1], cmbData[2], cmbSignalDataN, cmbTimeRefresh, cmdApply, cmdOK})
    w->setEnabled(!readOnly);
  // Cancel lies outside the tabs and stays usable, so the window can be closed while a measurement
  // runs.
  cmdCancel->setEnabled(true);
}

// Asks the module for its revision and serial number and derives the highest rate from the
// revision. If the module is held, the library function is not found or the reading fails,
// FreqMaxADC and the serial bytes keep their former values and the load goes on with them.
void frmSetupRec::ProbeModule() {
  // While anything holds the module the window works from what is known.
  if (RefuseModuleConnection(QString())) return;
  auto* read = KelvoraExport<decltype(ReadRevisionADC)>("ReadRevisionADC");
  char revision = 0;
  char serial[16] = {};
  const std::int32_t rc = read ? read(&revision, serial) : -1;
  if (rc != 0) {
    // The message appears only if the reminder is switched on; the result is the same without it.
    if (ReminderDetectADC) MsgBox(MessageText(1), vbExclamation, MessageText(5));
    return;
  }
  for (int i = 0; i < 16; ++i) ModuleSerialBytes(i) = static_cast<std::uint8_t>(serial[i]);
  // A zero after the sixteen bytes ends the text even when the serial number fills them all.
  ModuleSerialBytes(16) = 0;
  // A revision that gives no positive rate leaves the former limit in force.
  if (const std::int32_t top = setuprec::TopRateOfRevision(revision); top > 0) FreqMaxADC = top;
}

void frmSetupRec::BeforeAcquisitionStart() { TakeValues(); }

// The full load finds out for itself whether the measurement runs: if so it skips the module and
// locks the fields, and if the start came to nothing the window opens for editing again.
void frmSetupRec::AfterAcquisitionStart() { Form_Load(); }

void frmSetupRec::AfterAcquisitionEnd() {
  // The record command changes for many reasons. The reload is wanted only when the window is
  // locked, the measurement is over and the command is enabled again; the reload clears ReadOnly,
  // so further changes of the command end here.
  if (!ReadOnly || AcquisitionRunning() || !Enabled(mnuFileRecord)) return;
  if (RecordCommandBusy()) {
    // The stop is still being carried out, so the check is repeated after 20 ms. The timer is tied
    // to this window and does not fire once it is destroyed.
    QTimer::singleShot(20, this, [this] { AfterAcquisitionEnd(); });
    return;
  }
  Form_Load();
}

// ---- Buttons and closing ---------------------------------------------------------

void frmSetupRec::cmdOK_Click() {
  // When applying fails the window stays open with the engineer's values in it.
  if (ApplyRecordSettings()) Unload();
}

void frmSetupRec::cmdApply_Click() { ApplyRecordSettings(); }

// The window's values go with it; the settings in force never changed.
void frmSetupRec::cmdCancel_Click() { Unload(); }

// The close box and Escape act as Cancel.
void frmSetupRec::closeEvent(QCloseEvent* event) {
  event->accept();
  // A window that is no longer the registered instance is already on its way out and must not be
  // unloaded again; reject() keeps the same rule.
  if (Instance() == this) cmdCancel_Click();
}

void frmSetupRec::reject() {
  if (Instance() == this) cmdCancel_Click();
}

// ---- Tabs, sliders, lists ---------------------------------------------------------

void frmSetupRec::SSTab_Click() {
  // The mode is stored first because the two slider handlers return at once unless their own mode
  // is current. Calling them here puts the tab's own rate back into Edit.FreqADC after another tab
  // has changed it.
  Edit.ModeRec = SSTab->currentIndex();
  if (Edit.ModeRec == 0) sldFreqSolid_Change();
  if (Edit.ModeRec == 1) sldFreqCycle_Change();
}

// Shows Edit.FreqADC, not the slider's position, so the caller must have stored the new rate
// before. The channel's rate is handed in already computed.
void frmSetupRec::ShowSliderRate(QSlider* slider, QLabel* rateLabel, QLabel* channelLabel,
                                 std::int32_t channelRate) {
  const QString s = FormatPattern(Edit.FreqADC, QStringLiteral("### ###")) + QStringLiteral(" Гц");
  slider->setToolTip(s);
  rateLabel->setText(s);
  channelLabel->setText(FormatPattern(channelRate, QStringLiteral("### ###")) + QStringLiteral(" Гц"));
  // Qt does not refresh a tip by itself during a drag, so the rate is shown at the cursor while
  // the thumb is held down.
  if (slider->isSliderDown()) QToolTip::showText(QCursor::pos(), s, slider);
}

void frmSetupRec::sldFreqSolid_Change() {
  // Form_Load places both sliders whatever the mode is; without this test the one on the hidden
  // tab would overwrite the rate of the current mode.
  if (Edit.ModeRec != 0) return;
  Edit.FreqADC = SliderRate(RatePlaces[0]);
  ShowSliderRate(sldFreqSolid, lblFreqADC2, lblFreqChannel2,
                 kelvora::ChannelRate(Edit.FreqADC, ChannelsOn()));
  OutInfoRecord2();
}

void frmSetupRec::sldFreqSolid_Scroll() { sldFreqSolid_Change(); }

// A new rate changes the longest possible cycle, so the three duration lists are rebuilt to the
// limits for that rate, and the buffer is computed once at the end from the finished lists.
void frmSetupRec::sldFreqCycle_Change() {
  if (Edit.ModeRec != 1) return;
  Edit.FreqADC = SliderRate(RatePlaces[1]);
  Edit.FreqDescR = kelvora::ChannelRate(Edit.FreqADC, ChannelsOn());
  ShowSliderRate(sldFreqCycle, lblFreqADC3, lblFreqChannel3, Edit.FreqDescR);

  const setuprec::CycleLimits max = setuprec::CycleLimitsFor(Edit.FreqADC);
  int h = 0, m = 0, s = 0;
  // Read before the lists are cleared below. A blank list counts as 0.
  ListNumber(cmbRecTimeHourCycle, &h);
  ListNumber(cmbRecTimeMinCycle, &m);
  ListNumber(cmbRecTimeSecCycle, &s);
  const std::int64_t current = 3600LL * h + 60LL * m + s;
  // Each refill emits index changes, and the list handlers would compute the buffer from a
  // duration that is half old and half new.
  FormReady = false;
  // A duration below the limit is kept, any other becomes the limit itself. For example 0:02:30 is
  // 150 s: with totalSeconds = 200 it stays, with totalSeconds = 120 the lists show the limit's
  // own hours, minutes and seconds.
  const bool keep = max.totalSeconds > current;
  FillTimeList(cmbRecTimeHourCycle, max.hours, keep ? h : max.hours);
  FillTimeList(cmbRecTimeMinCycle, max.minutes, keep ? m : max.minutes);
  FillTimeList(cmbRecTimeSecCycle, max.seconds, keep ? s : max.seconds);
  FormReady = true;
  AccountBufferMin();
}

void frmSetupRec::sldFreqCycle_Scroll() { sldFreqCycle_Change(); }

void frmSetupRec::cmbRecTimeHour_Click() { OutInfoRecord2(); }
void frmSetupRec::cmbRecTimeMin_Click() { OutInfoRecord2(); }
void frmSetupRec::cmbRecTimeSec_Click() { OutInfoRecord2(); }

void frmSetupRec::cmbRecTimeHourCycle_Click() {
  // FormReady is down while sldFreqCycle_Change or Form_Load fills the lists; the minute and
  // second handlers wait for it in the same way.
  if (FormReady) AccountBufferMin();
}
void frmSetupRec::cmbRecTimeMinCycle_Click() {
  if (FormReady) AccountBufferMin();
}
void frmSetupRec::cmbRecTimeSecCycle_Click() {
  if (FormReady) AccountBufferMin();
}

void frmSetupRec::cmbData_Change(int Index) {
  if (!FormReady || Index < 0 || Index > 2) return;
  double v = 0;
  // While a number is being typed the text may be empty or 0. Such a state is passed over and the
  // read-outs keep the last good result.
  if (TextToDouble(cmbData[static_cast<std::size_t>(Index)]->currentText(), &v) && v > 0) AccountData();
}

void frmSetupRec::cmbData_Click(int Index) { cmbData_Change(Index); }

void frmSetupRec::cmbSignalDataN_Click() {
  if (!FormReady) return;
  // A warning, not a refusal: of the listed counts, 65536 is the first to raise it, and the
  // calculation below runs with the chosen count all the same.
  if (cmbSignalDataN->currentText().toInt() > 32768)
    MsgBox(QStringLiteral("Выбрано высокое значение - количества отсчетов цикла записи.\r\n"
                          "Выбранная величина предназначена для мощных компьютеров,\r\n"
                          "требует больших системных ресурсов и длительности обработки данных.\r\n"
                          "Оптимальное рекомендуемое значение - 32768 отсчетов."),
           vbExclamation, MessageText(5));
  AccountData();
}

void frmSetupRec::cmbTimeRefresh_Click() {
  if (!FormReady) return;
  double v = 0;
  // A list without a selection has no number in its text, and the refresh time in Edit then stays
  // as it was.
  if (!TextToDouble(cmbTimeRefresh->currentText(), &v)) return;
  Edit.TimeRefresh = static_cast<float>(v);
  // The block follows from the refresh time and the channel's rate in Edit, so FreqDescR must be
  // up to date by the time an item is picked.
  Edit.BlockSizeRealTime = BlockSizeRealTimeFor(Edit.TimeRefresh, Edit.FreqDescR);
  lblBuffer->setText(QString::number(Edit.BlockSizeRealTime));
}

void frmSetupRec::DirSolid_Change() {
  // Goes into the window's own values; the folder in force changes only when the settings are
  // applied.
  Edit.InitDirOpen = DirSolid->text();
  OutInfoRecord2();
}

void frmSetupRec::cmdDirSolid_Click() {
  const QString chosen = GetExistingDirectory(QStringLiteral("Папка файла данных"), DirSolid->text());
  // An empty answer means that the choice was cancelled, and the old folder stays. Otherwise
  // setText does the rest: a changed text reaches DirSolid_Change through its signal, while the
  // same folder chosen again causes no recalculation.
  if (!chosen.isEmpty()) DirSolid->setText(QDir::cleanPath(chosen));
}
