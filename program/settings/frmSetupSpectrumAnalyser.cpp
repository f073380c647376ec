/*
 * Lets the user choose the FFT block sizes for recording and analysis, the smoothing window, alpha
 * and the overlap, and can multiply the samples in memory by the chosen window. The constructor
 * fills the controls from globals and stored settings, and small handlers keep each scroll bar and
 * its greyed text field in step. Apply reads every field into temporaries, then sets the globals,
 * saves the settings, smooths the samples when allowed and refreshes. SmoothingWindowInSamples
 * remembers which window the samples already carry, so that they are smoothed once.
 */
#include "settings/frmSetupSpectrumAnalyser.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "Kelvora.h"
#include "common/rounding.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "settings/modSettingsForms.h"

namespace {

const QString kAnalyserTitle = QStringLiteral("Спектральный анализ");
const QString kNone = QStringLiteral("Нет");
// Equals 2^20, the last size BlockSizeItems offers; Apply accepts 0 up to and including this
// value.
constexpr std::int32_t kLargestBlock = 1048576;
constexpr int kAlphaMax = 9, kOverlapMax = 99;

// A check that failed: its message, and the control for the focus (nullptr
// for a greyed field, which takes none).
struct Refusal {
  QString title;
  QString message;
  // Not owned: it points at a control of the dialog, and refuse tests it before use.
  QWidget* focus;
};

// A number text as a 32-bit whole number (half to even); a number that
// does not fit throws.
std::int32_t LongOf(const QString& text) {
  // Callers run inside the try block of ApplySpectrumAnalyser, so the exception ends that Apply
  // with an error box and a false result.
  std::int32_t v = 0;
  if (!TextToLong(text, &v))
    throw std::overflow_error(
        QStringLiteral("число \"%1\" вне допустимого диапазона").arg(text.trimmed()).toStdString());
  return v;
}

// Shows a stored block size in its list; a size that is no item becomes one,
// in the order of the sizes.
void ShowBlockSize(QComboBox* list, std::int32_t size) {
  const QString text = size == 0 ? kNone : QString::number(size);
  int index = list->findText(text);
  if (index < 0) {
    // The search starts at 1 to keep "Нет" first. With the standard list, 3000 passes 512, 1024
    // and 2048, stops at 4096 (index 4) and is inserted there; a size above all items goes to the
    // end.
    index = 1;
    while (index < list->count() && list->itemText(index).toLongLong() < size) ++index;
    list->insertItem(index, text);
  }
  list->setCurrentIndex(index);
}

}  // namespace

QStringList frmSetupSpectrumAnalyser::BlockSizeItems() {
  QStringList items{kNone};
  // Powers of two from 2^9 = 512 to 2^20 = 1048576, which makes 12 sizes after "Нет".
  for (int k = 9; k <= 20; ++k) items << QString::number(1 << k);
  return items;
}

QStringList frmSetupSpectrumAnalyser::WindowNames() {
  // The position in this list is the window's number: it is saved as SmoothingWindow, passed to
  // FillBpfWindow and kept in SmoothingWindowInSamples, with 0 for no window. Reordering the names
  // would change the meaning of numbers already stored.
  return {kNone,
          QStringLiteral("Hanning"),
          QStringLiteral("Hamming"),
          QStringLiteral("Blackman"),
          QStringLiteral("Barlette"),
          QStringLiteral("Blackman-Harris"),
          QStringLiteral("Flat Topped"),
          QStringLiteral("Nuttall"),
          QStringLiteral("Blackman - Nuttall"),
          QStringLiteral("Kelvora")};
}

frmSetupSpectrumAnalyser::frmSetupSpectrumAnalyser(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupSpectrumAnalyser"));
  setWindowTitle(kAnalyserTitle);
  setModal(false);
  settingsforms::UseDialogFont(this);
  // Qt deletes the dialog once it is closed, so a pointer to it must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(TwipsToPixelsLng(4455), TwipsToPixelsLng(3630));

  const auto label = settingsforms::MakeLabel;
  auto list = [](QWidget* parent, const char* name, QRect where) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setGeometry(where);
    return c;
  };
  // The user cannot type here; the text comes from the stored setting or from the scroll bar
  // beside it.
  auto greyField = [](QWidget* parent, const char* name, QRect where) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(where);
    e->setEnabled(false);
    return e;
  };
  auto spin = [](QWidget* parent, const char* name, int maximum, QRect where) {
    auto* s = new QScrollBar(Qt::Vertical, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, maximum);
    s->setSingleStep(1);
    s->setPageStep(1);
    // The largest value at the top: the handle is drawn from the top, and
    // the steps towards the top (upper arrow, trough above the handle, Up
    // key) raise the value.
    s->setInvertedAppearance(true);
    // Qt emits actionTriggered after it has moved the slider position but before the value
    // follows, so value() is still the old one and the position set here wins. At 3, the upper
    // arrow arrives as SingleStepSub and gives 4, where Qt alone would give 2. The limits hold at
    // both ends, and dragging falls to the default branch, which leaves the position as Qt set it.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [s](int action) {
      const int v = s->value();
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
          s->setSliderPosition(std::min(s->maximum(), v + s->singleStep()));
          break;
        case QAbstractSlider::SliderSingleStepAdd:
          s->setSliderPosition(std::max(s->minimum(), v - s->singleStep()));
          break;
        case QAbstractSlider::SliderPageStepSub:
          s->setSliderPosition(std::min(s->maximum(), v + s->pageStep()));
          break;
        case QAbstractSlider::SliderPageStepAdd:
          s->setSliderPosition(std::max(s->minimum(), v - s->pageStep()));
          break;
        default:
          break;
      }
    });
    s->setGeometry(where);
    return s;
  };

  Frame1 = new QGroupBox(QStringLiteral("Размер блока БПФ"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(TwipsRect(120, 120, 4215, 1095));
  Label1 = label(Frame1, "Label1", "Сбор", TwipsRect(120, 360, 1575, 255));
  cmbBlockSizeFFTr = list(Frame1, "cmbBlockSizeFFTr", TwipsRect(120, 600, 1575, 315));
  Label4 = label(Frame1, "Label4", "Анализ", TwipsRect(2520, 360, 1575, 255));
  cmbBlockSizeFFTa = list(Frame1, "cmbBlockSizeFFTa", TwipsRect(2520, 600, 1575, 315));

  fraSpectrumAnalyser = new QGroupBox(QStringLiteral("Сглаживание"), this);
  fraSpectrumAnalyser->setObjectName(QStringLiteral("fraSpectrumAnalyser"));
  fraSpectrumAnalyser->setGeometry(TwipsRect(120, 1320, 4215, 1695));
  Label2 = label(fraSpectrumAnalyser, "Label2", "Окно сглаживания", TwipsRect(120, 360, 2295, 255));
  cmbSmoothingWindow = list(fraSpectrumAnalyser, "cmbSmoothingWindow", TwipsRect(120, 600, 2295, 315));
  lblAlphaParametr =
      label(fraSpectrumAnalyser, "lblAlphaParametr", "Альфа - параметр", TwipsRect(2520, 360, 1695, 255));
  lblAlphaParametr->setEnabled(false);
  txtAlphaParametr = greyField(fraSpectrumAnalyser, "txtAlphaParametr", TwipsRect(2520, 600, 1335, 285));
  vscAlphaParametr = spin(fraSpectrumAnalyser, "vscAlphaParametr", kAlphaMax, TwipsRect(3840, 600, 255, 285));
  Label3 = label(fraSpectrumAnalyser, "Label3", "Перекрытие, %", TwipsRect(120, 1080, 1575, 255));
  Label3->setEnabled(false);
  txtOverlapping = greyField(fraSpectrumAnalyser, "txtOverlapping", TwipsRect(120, 1320, 1335, 285));
  vscOverlapping = spin(fraSpectrumAnalyser, "vscOverlapping", kOverlapMax, TwipsRect(1440, 1320, 255, 285));

  auto button = [this](const char* name, const char* text, QRect where) {
    return settingsforms::MakeButton(this, name, text, where);
  };
  cmdApply = button("cmdApply", "Применить", TwipsRect(840, 3120, 1095, 375));
  cmdOK = button("cmdOK", "ОК", TwipsRect(2040, 3120, 1095, 375));
  cmdCancel = button("cmdCancel", "Отмена", TwipsRect(3240, 3120, 1095, 375));
  cmdOK->setDefault(true);

  // Connected before the fields are loaded, because setting the overlap text below relies on
  // txtOverlapping_Change to position its scroll bar.
  connect(vscAlphaParametr, &QScrollBar::valueChanged, this, [this] { vscAlphaParametr_Change(); });
  connect(vscOverlapping, &QScrollBar::valueChanged, this, [this] { vscOverlapping_Change(); });
  connect(txtOverlapping, &QLineEdit::textChanged, this, [this] { txtOverlapping_Change(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // Loading.
  cmbBlockSizeFFTr->addItems(BlockSizeItems());
  cmbBlockSizeFFTa->addItems(BlockSizeItems());
  cmbSmoothingWindow->addItems(WindowNames());
  // A stored size outside the standard list is still shown as it is, because ShowBlockSize adds an
  // item for it.
  ShowBlockSize(cmbBlockSizeFFTr, BlockSizeFFTr);
  ShowBlockSize(cmbBlockSizeFFTa, BlockSizeFFTa);
  std::int32_t window = 0;
  // A setting that is no number or no valid index falls back to 0, "Нет". With ten names, 0 to 9
  // are accepted and 10 is not.
  if (!TextToLong(GetSetting(kConfig, QStringLiteral("SmoothingWindow"), QStringLiteral("0")), &window) ||
      window < 0 || window >= cmbSmoothingWindow->count())
    window = 0;
  cmbSmoothingWindow->setCurrentIndex(window);
  {
    // Blocked so that the bar does not write its own value into the alpha field. The stored alpha
    // is loaded as text next, since it may have a fraction that the whole-number bar cannot hold.
    QSignalBlocker block(vscAlphaParametr);
    vscAlphaParametr->setValue(0);
  }
  txtAlphaParametr->setText(GetSetting(kConfig, QStringLiteral("AlphaParametr"), QStringLiteral("0")));
  // Setting this text runs txtOverlapping_Change: the default "50" moves the bar to 50, and a
  // stored "120" becomes 99 in both the bar and the field.
  txtOverlapping->setText(GetSetting(kConfig, QStringLiteral("Overlapping"), QStringLiteral("50")));
  // Called when every control holds its loaded value; Apply later asks formhost::Changed whether a
  // block list was altered.
  formhost::TakeLoaded(this);
  // The transform blocks are the record's: a change of the record's fields
  // loads the window anew, keeping what was chosen.
  formhost::FollowRecord(this, [] { Reload(); });
}

void frmSetupSpectrumAnalyser::vscAlphaParametr_Change() {
  QSignalBlocker block(txtAlphaParametr);
  // The bar moves in whole steps, so an alpha set with it is a whole number from 0 to 9, shown
  // with four decimals.
  txtAlphaParametr->setText(FormatPattern(vscAlphaParametr->value(), QStringLiteral("0.0000")));
}

void frmSetupSpectrumAnalyser::vscOverlapping_Change() {
  // Without the block, the new text would run txtOverlapping_Change, which would set the bar again
  // from inside its own change.
  QSignalBlocker block(txtOverlapping);
  txtOverlapping->setText(QString::number(vscOverlapping->value()));
}

void frmSetupSpectrumAnalyser::txtOverlapping_Change() {
  double number = 0;
  // Text that is no number leaves the bar and the field as they are; Apply then reports it.
  if (!TextToDouble(txtOverlapping->text(), &number)) return;
  const int value = std::clamp<std::int32_t>(kelvora::CLng(number), 0, kOverlapMax);
  {
    QSignalBlocker block(vscOverlapping);
    vscOverlapping->setValue(value);
  }
  // Brings the field to the value the bar took: "-5" turns into "0". The block keeps this
  // correction from calling the handler again.
  if (txtOverlapping->text() != QString::number(value)) {
    QSignalBlocker block(txtOverlapping);
    txtOverlapping->setText(QString::number(value));
  }
}

bool frmSetupSpectrumAnalyser::ApplySpectrumAnalyser() {
  // Nothing during a report. During a measurement the FFT blocks stay: the
  // file's header carries them, so they are the measurement's; the window
  // choice, the alpha parameter and the overlap, which only the settings
  // keep, are stored, and no sample is windowed (below).
  if (!origin_.CheckBeforeStore(kAnalyserTitle, HeldBy::Report)) return false;
  // Read once and used twice: here to protect the block sizes, and further down to hold back the
  // smoothing. Unchanged block lists let Apply go on during a measurement.
  const bool measuring = RecordFieldsHeld();
  if (measuring && (formhost::Changed(cmbBlockSizeFFTr) || formhost::Changed(cmbBlockSizeFFTa)) &&
      RefuseWhileHeld(kAnalyserTitle))
    return false;
  if (!formhost::ConfirmTypedOver(this, kAnalyserTitle)) return false;
  try {
    // The fields in screen order, read into temporaries; nothing is stored
    // unless all of them pass.
    auto refuse = [](const Refusal& r) {
      MsgBox(r.message, vbOKOnly + vbExclamation, r.title);
      if (r.focus) r.focus->setFocus();
      return false;
    };
    // A combo box with nothing selected reports -1.
    const int window = cmbSmoothingWindow->currentIndex();
    if (window < 0)
      return refuse({QStringLiteral("Настройка спектроанализатора"),
                     QStringLiteral("Не выбрано окно сглаживания!"), cmbSmoothingWindow});
    double number = 0;
    if (!TextToDouble(txtAlphaParametr->text(), &number))
      return refuse(
          {kAnalyserTitle, QStringLiteral("Параметр Alpha должен быть числовым значением!"), nullptr});
    // The limits are tested on the float that is saved, not on the double that was read. A text
    // such as 9.00000001 rounds to 9 as a float and passes, while 9.5 is refused.
    const float alpha = static_cast<float>(number);
    if (alpha < 0)
      return refuse(
          {kAnalyserTitle, QStringLiteral("Параметр Alpha не может быть отрицательным значением!"), nullptr});
    if (alpha > kAlphaMax)
      return refuse({kAnalyserTitle, QStringLiteral("Параметр Alpha не может быть больше 9!"), nullptr});
    if (!TextToDouble(txtOverlapping->text(), &number))
      return refuse({kAnalyserTitle, QStringLiteral("Перекрытие должно быть числовым значением!"), nullptr});
    // The check above gives text that is no number its own message; a number beyond 32 bits throws
    // here and goes to the catch block.
    const std::int32_t overlap = LongOf(txtOverlapping->text());
    if (overlap < 0)
      return refuse(
          {kAnalyserTitle, QStringLiteral("Перекрытие не может быть отрицательным значением!"), nullptr});
    if (overlap > kOverlapMax)
      return refuse({kAnalyserTitle, QStringLiteral("Перекрытие не может быть больше 99%!"), nullptr});

    const struct {
      QComboBox* list;
      const char* notNumber;
      const char* outOfRange;
    } blocks[] = {
        {cmbBlockSizeFFTr, "Размер блока БПФ для записи должен быть числовым значением!",
         "Размер блока БПФ для записи задан неверно!"},
        {cmbBlockSizeFFTa, "Размер блока БПФ для анализа должен быть числовым значением!",
         "Размер блока БПФ для анализа задан неверно!"},
    };
    // Index 0 is the recording size and 1 the analysis size, matching the order of blocks. "Нет"
    // skips the parsing and leaves 0, which is within the range.
    std::int32_t sizes[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const QString text = blocks[i].list->currentText();
      if (text != kNone) {
        if (!TextToDouble(text, &number))
          return refuse({kAnalyserTitle, QString::fromUtf8(blocks[i].notNumber), blocks[i].list});
        sizes[i] = LongOf(text);
      }
      if (sizes[i] < 0 || sizes[i] > kLargestBlock)
        return refuse({kAnalyserTitle, QString::fromUtf8(blocks[i].outOfRange), blocks[i].list});
    }

    // The blocks are the record's: only a list the engineer changed.
    if (formhost::Changed(cmbBlockSizeFFTr)) BlockSizeFFTr = sizes[0];
    if (formhost::Changed(cmbBlockSizeFFTa)) BlockSizeFFTa = sizes[1];
    formhost::TakeLoaded(this);
    formhost::FollowAfterStore(this);
    // The block size in use follows the mode: with 1024 for recording and 4096 for analysis, it is
    // 1024 while mnuFileRecord is checked and 4096 otherwise. It is set before the step is
    // computed and the refresh runs.
    BlockSizeFFT = Checked(mnuFileRecord) ? BlockSizeFFTr : BlockSizeFFTa;
    AccountStepDesc(SignalDataN);
    // The globals are saved, not sizes, so a list that was not changed writes the value the
    // program already holds.
    SaveSettingLong(kConfig, QStringLiteral("BlockSizeFFTa"), BlockSizeFFTa);
    SaveSettingLong(kConfig, QStringLiteral("BlockSizeFFTr"), BlockSizeFFTr);
    SaveSettingLong(kConfig, QStringLiteral("SmoothingWindow"), window);
    SaveSettingSingle(kConfig, QStringLiteral("AlphaParametr"), alpha);
    SaveSettingLong(kConfig, QStringLiteral("Overlapping"), overlap);
    // The window spans the recorded frames: frames never measured (the
    // end of a recording's last block) are neither smoothed nor counted.
    if (const std::int32_t frames = RecordedFrameCount(); window > 0 && frames > 0) {
      if (measuring) {
        // The samples stream in: they are windowed, if at all, once the
        // measurement has stopped.
        MsgBox(QStringLiteral("Идет измерение: сигнал в памяти окном \"%1\" не сглаживается. Нажмите "
                              "\"Применить\" после остановки измерения, чтобы сгладить записанный сигнал.")
                   .arg(cmbSmoothingWindow->itemText(window)),
               vbOKOnly + vbInformation, kAnalyserTitle);
      } else if (SmoothingWindowInSamples == 0) {
        // The window goes into the samples themselves, once: the record in
        // memory now differs from its file (the empty record of the start
        // has nothing to lose and stays saved).
        KelvoraCall<decltype(FillBpfWindow)>("FillBpfWindow", 0, SignalData.data(), frames, window);
        // Set right after the samples are multiplied, so the next Apply knows about it. After
        // Hanning (1), applying 1 again matches no branch and changes no sample, while Hamming (2)
        // reaches the message below, with its choice already saved.
        SmoothingWindowInSamples = window;
        RecordChanged(1, frames, DataSaveAfter::Changed);
      } else if (SmoothingWindowInSamples != window) {
        // A second window would multiply samples smoothed already.
        MsgBox(QStringLiteral("Сигнал в памяти уже сглажен окном \"%1\": повторно он не сглаживается. Окно "
                              "\"%2\" применяется к записи, ещё не сглаженной.")
                   .arg(cmbSmoothingWindow->itemText(SmoothingWindowInSamples),
                        cmbSmoothingWindow->itemText(window)),
               vbOKOnly + vbInformation, kAnalyserTitle);
      }
    }
    // Also reached after either information box, since those report on the samples alone and the
    // settings have been stored by then.
    AccountAllAndRefresh(1);
    return true;
  } catch (const std::exception& e) {
    // LongOf builds its text with toStdString, which gives UTF-8, so fromUtf8 restores the
    // Cyrillic message.
    MsgBox(QStringLiteral("Ошибка настройки спектрального анализа: ") + QString::fromUtf8(e.what()),
           vbCritical, kAnalyserTitle);
    return false;
  }
}

// The result is dropped because the window stays open whether or not the values were stored.
void frmSetupSpectrumAnalyser::cmdApply_Click() { (void)ApplySpectrumAnalyser(); }

void frmSetupSpectrumAnalyser::cmdOK_Click() {
  // A refused Apply keeps the window open with the entries in place, so the user can correct them.
  if (ApplySpectrumAnalyser()) Unload();
}

void frmSetupSpectrumAnalyser::cmdCancel_Click() { Unload(); }

// Escape in a QDialog arrives here, so it discards the edits the same way as "Отмена".
void frmSetupSpectrumAnalyser::reject() { Unload(); }

void ShowSetupSpectrumAnalyser() { frmSetupSpectrumAnalyser::Show(Host().Window()); }
