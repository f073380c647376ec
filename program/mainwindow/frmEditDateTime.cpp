/*
 * Shows a date and time as a calendar with three scroll bars, and writes it back only when the
 * engineer changed something. Two uses share the class, told apart by moment_: when empty, the
 * window edits RecordDateTime and leaves through Unload; when set, it edits its own copy and
 * leaves through done, so that EditMoment, waiting in ShowModal, can read the result and delete
 * it. Form_Load fills the controls and keeps the six loaded numbers in loaded_; comparing them
 * with ShownParts is how an edit is recognised.
 */
#include "mainwindow/frmEditDateTime.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/daycount.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "model/modGlobal.h"

namespace {

// The parts of a date to the nearest second.
kelvora::DateParts SecondParts(double date) {
  kelvora::DateParts p = kelvora::SplitDayCount(date);
  // Half a second or more rounds up, and the second is added to the day count rather than to
  // p.second, so the carry can run through minutes, hours and the date: 12:59:59.600 becomes
  // 12:59:59, then 13:00:00. One day is 1.0, hence 1/86400 for a second.
  if (p.millisecond >= 500) {
    p.millisecond = 0;
    p = kelvora::SplitDayCount(kelvora::MakeDayCount(p) + 1.0 / 86400.0);
  }
  p.millisecond = 0;
  return p;
}

}  // namespace

frmEditDateTime::frmEditDateTime(QWidget* owner, std::optional<double> moment)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      moment_(moment) {
  setObjectName(QStringLiteral("frmEditDateTime"));
  // A moment's window goes with its EditMoment call.
  if (!moment_) setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Дата и время"));

  MonthView1 = new QCalendarWidget(this);
  MonthView1->setObjectName(QStringLiteral("MonthView1"));
  MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

  Frame1 = new QGroupBox(QStringLiteral("Время"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  // The label comes in as a reference to the pointer, so the lambda sets the member itself.
  auto number = [this](QLabel*& label, const char* name, const char* tip) {
    label = new QLabel(Frame1);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(QString::fromUtf8(tip));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(28);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    label->setFont(f);
  };
  number(lblHour, "lblHour", "Часы");
  number(lblMinutes, "lblMinutes", "Минуты");
  number(lblSeconds, "lblSeconds", "Секунды");
  auto colon = [this](QLabel*& label, const char* name) {
    label = new QLabel(QStringLiteral(":"), Frame1);
    label->setObjectName(QString::fromLatin1(name));
    // Takes the enlarged font from lblHour, which must therefore exist before the first colon is
    // made.
    label->setFont(lblHour->font());
  };
  colon(Label2, "Label2");
  colon(Label6, "Label6");
  auto bar = [this](QScrollBar*& b, const char* name, int max, QLabel* label) {
    b = new QScrollBar(Qt::Horizontal, Frame1);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, max);
    b->setMinimumWidth(70);
    // Keeps the number above the bar in step with it. The label pointer is copied here, so bar()
    // has to run after number() has made that label.
    connect(b, &QScrollBar::valueChanged, label, [label](int v) { label->setText(QString::number(v)); });
  };
  bar(fsbHour, "fsbHour", 23, lblHour);
  bar(fsbMinutes, "fsbMinutes", 59, lblMinutes);
  bar(fsbSeconds, "fsbSeconds", 59, lblSeconds);

  auto* numbers = new QHBoxLayout;
  numbers->addWidget(lblHour);
  numbers->addWidget(Label2);
  numbers->addWidget(lblMinutes);
  numbers->addWidget(Label6);
  numbers->addWidget(lblSeconds);
  auto* bars = new QHBoxLayout;
  bars->addWidget(fsbHour);
  bars->addWidget(fsbMinutes);
  bars->addWidget(fsbSeconds);
  auto* time = new QVBoxLayout(Frame1);
  time->addLayout(numbers);
  time->addLayout(bars);

  cmdOK = new QPushButton(QStringLiteral("ОК"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* column = new QVBoxLayout(this);
  column->addWidget(MonthView1);
  column->addWidget(Frame1);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Runs once the controls exist and the bars are connected to their labels, since it writes to
  // both.
  Form_Load();
  if (moment_) return;
  // Another record in memory: a window the engineer left as it was loaded
  // shows that record's moment; one with a date or time changed keeps it
  // (OK then says that the record changed).
  formhost::FollowRecord(this, [this] {
    // An edit in progress is not overwritten; origin_ then still stands for the earlier record,
    // which CheckBeforeStore goes by on OK.
    if (ShownParts() != loaded_) return;
    Form_Load();
    origin_.Retake();
  });
}

std::array<int, 6> frmEditDateTime::ShownParts() const {
  const QDate d = MonthView1->selectedDate();
  return {d.year(), d.month(), d.day(), fsbHour->value(), fsbMinutes->value(), fsbSeconds->value()};
}

void frmEditDateTime::Form_Load() {
  const kelvora::DateParts p = SecondParts(moment_ ? *moment_ : RecordDateTime);
  // The labels are written directly because a scroll bar signals only a change of value: at
  // midnight the new bars already stand at 0, send nothing, and would leave the labels blank.
  lblHour->setText(QString::number(p.hour));
  lblMinutes->setText(QString::number(p.minute));
  lblSeconds->setText(QString::number(p.second));
  fsbHour->setValue(p.hour);
  fsbMinutes->setValue(p.minute);
  fsbSeconds->setValue(p.second);
  MonthView1->setSelectedDate(QDate(p.year, p.month, p.day));
  loaded_ = {p.year, p.month, p.day, p.hour, p.minute, p.second};
}

std::optional<double> frmEditDateTime::EditMoment(QWidget* owner, double moment) {
  QWidget* const ownedBy = formhost::DefaultOwner(owner);
  // A QPointer, because the window can be destroyed with its owner while ShowModal waits; it then
  // reads null, and the call returns nothing instead of touching or deleting a dead window.
  const QPointer<frmEditDateTime> f = new frmEditDateTime(ownedBy, moment);
  formhost::OwnWindow(f, ownedBy);
  const int result = ShowModal(f);
  std::optional<double> edited;
  if (f) {
    if (result == QDialog::Accepted) edited = f->moment_;
    delete f.data();
  }
  return edited;
}

void frmEditDateTime::cmdOK_Click() {
  const std::array<int, 6> shown = ShownParts();
  auto shownMoment = [&shown] {
    kelvora::DateParts p;
    p.year = shown[0];
    p.month = shown[1];
    p.day = shown[2];
    p.hour = shown[3];
    p.minute = shown[4];
    p.second = shown[5];
    return kelvora::MakeDayCount(p);
  };
  if (moment_) {
    // Loading dropped the fraction of a second, so an untouched moment must not be rebuilt from
    // the six numbers: 10:15:30.250 is shown as 10:15:30 and still goes back as 10:15:30.250.
    if (shown != loaded_) moment_ = shownMoment();
    done(QDialog::Accepted);
    return;
  }
  // Comes before any write: on false nothing is stored and the window stays open.
  if (!origin_.CheckBeforeStore(windowTitle())) return;
  if (shown != loaded_) {
    RecordDateTime = shownMoment();
    Host().RefreshStatusBar();
    MarkRecordUnsaved();
  }
  // This path does not go through done, so the result is set by hand before the window is
  // unloaded.
  setResult(QDialog::Accepted);
  Unload();
}

void frmEditDateTime::cmdCancel_Click() {
  if (moment_) {
    done(QDialog::Rejected);
    return;
  }
  setResult(QDialog::Rejected);
  Unload();
}
