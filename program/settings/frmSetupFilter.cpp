/*
 * Lets the user enter filter values per channel and runs them over the samples in memory.
 * ChannelGridDialog supplies the grid and its input types; this class adds the help button, the
 * choice of starting cell and ApplyFilter. ApplyFilter reads the cells into a working copy, may
 * ask about a phase marker, and only then commits the values, saves the settings, calls
 * AccountFilter and has everything recalculated. Until the commit a refusal or a cancelled
 * question leaves the filter values as they were.
 */
#include "settings/frmSetupFilter.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <exception>

#include "Kelvora.h"
#include "common/channeltype.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "model/twips.h"

namespace {

// Filters are numbered 1..4 in a reading and in the grid's columns alike.
constexpr int kFilters = 4;

// UTF-8 text, one entry for each paragraph; FilterHelpText decodes and joins them in this order.
const char* const kHelpParagraphs[] = {
    "Функция фильтрации сигнала.",
    "ФВЧ - Фильтр Высоких Частот. При использовании данного фильтра происходит пропуск без изменений "
    "\"высоких\" частот сигнала выше указанного в поле значения, частоты ниже указанного в поле значения не "
    "пропускаются (очистка).",
    "ФНЧ - Фильтр Низких Частот. При использовании данного фильтра происходит пропуск без изменений "
    "\"низких\" частот сигнала ниже указанного в поле значения, частоты выше указанного в поле значения не "
    "пропускаются (очистка).",
    "Фикс - Фиксированный фильтр. При использовании данного фильтра происходит пропуск без изменения все "
    "частоты сигнала кроме указанного в поле значения, частота указанная в поле значения не пропускаются "
    "(очистка).",
    "Тунель - Тунельный фильтр. При использовании данного фильтра происходит пропуск без изменения только "
    "частоты сигнала указанного в поле значения, остальные частоты не пропускаются (очистка).",
    "В поля можно вводить значения частоты в Гц или номер гармоники, в зависимости от выбранного типа "
    "ввода.",
    "Кнопка \"Очистка\" производит очистку всех полей.",
    "Кнопка \"Применить\" запускает процесс фильтрации сигнала, согласно выставленных значений указанных в "
    "полях таблицы. Результаты фильтрации можно сразу увидить в окнах \"Сигнал\" и \"Спектр\". Окно фильтра "
    "при этом не закрывается.",
    "Кнопка \"ОК\" аналогично запускает процесс фильтрации сигнала как и при нажатии кнопки \"Применить\", "
    "только в этом случаи окно фильтра закрывается.",
    "Кнопка \"Отмена\" отменяет процесс фильтрации сигнала.",
    "При включении функции \"Сохранение настроек как общих\", введенные значения в поля будут сохранены, для "
    "последующих запусков фильтра.",
    "Для одновременной фильтрации сигналов по всем каналам, значения вводятся в строку \"Все\".",
};

// The first switched-on phase marker with a filter value, 0 when none.
int MarkerToAsk(const channelgrid::ChannelGrid::Reading& r) {
  // Goes in channel order and stops at the first hit: with values on markers 3 and 7 the result is
  // 3. Channels count from 1, which leaves 0 free to mean none.
  for (int n = 1; n <= kChannelCount; ++n) {
    // A marker that is switched off raises no question, whatever its cells hold. A value of -1
    // stands for an empty cell.
    if (ChannelType(n) != kelvora::kTypePhaseMarker || ChannelOn(n) != 1) continue;
    for (int k = 1; k <= kFilters; ++k)
      if (r.Value(k, n, kFilters) != -1.0f) return n;
  }
  return 0;
}

}  // namespace

frmSetupFilter::frmSetupFilter(QWidget* owner)
    : ChannelGridDialog(owner, channelgrid::FilterGridKind(), Sizes{2985, 900, 6600, 15},
                        QStringLiteral("FilterType"), &SaveFilter) {
  setObjectName(QStringLiteral("frmSetupFilter"));
  setWindowTitle(QStringLiteral("Фильтр"));
  // The base's check box under a second name, not another widget: both pointers must go on meaning
  // the same one.
  chkSaveFilter = chkSave;
  chkSaveFilter->setObjectName(QStringLiteral("chkSaveFilter"));
  cmdHelp = new QPushButton(QStringLiteral("?"), this);
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
  cmdHelp->setToolTip(QStringLiteral("Помощь"));
  cmdHelp->setAutoDefault(false);
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  // Lets code outside the dialog have the grid reloaded; the hook's argument is not used.
  RegisterViewHook(ViewHook::SetupFilterReload, this, [this](int) { ChannelGridDialog::Reload(); });
  // Last, when the controls above exist. It is called from this constructor because virtual calls
  // made while the base is being constructed would not reach this class's overrides.
  Form_Load();
}

void frmSetupFilter::PlaceExtraControls() {
  cmdHelp->setGeometry(TwipsToPixelsLng(120), ButtonTop(), TwipsToPixelsLng(375), TwipsToPixelsLng(375));
}

// Runs ahead of OutData, so what it puts in the cells is the fallback that OutData may overwrite.
void frmSetupFilter::BeforeOutData() {
  // The stored values as plain numbers; they stay where OutData writes
  // nothing (harmonic input without a rated speed).
  Grid().OutPlain();
  ShowCells();
}

// RowOfChannel gives 0 for a channel without a row; the current cell is then left where it is.
void frmSetupFilter::AfterOutData() {
  // The active channel's row, when it has one.
  if (const int row = Grid().RowOfChannel(ActiveChannel)) SetCurrentCell(row, 1);
}

QString frmSetupFilter::FilterHelpText() {
  QString text;
  // The blank line follows the last paragraph too, so the text ends with two line breaks.
  for (const char* p : kHelpParagraphs) text += QString::fromUtf8(p) + QStringLiteral("\r\n\r\n");
  return text;
}

void frmSetupFilter::cmdHelp_Click() {
  // Set before the call, which passes only the dialog and no text. Where no ShowHelp is installed,
  // the click does no more than set this.
  HelpText = FilterHelpText();
  if (ServicesFromAbove().ShowHelp) ServicesFromAbove().ShowHelp(this);
}

// True only when the filter ran and the results were refreshed. A missing precondition, Cancel and
// an exception all give false, and only the exception shows a message.
bool frmSetupFilter::ApplyFilter() {
  if (SignalDataN <= 0 || FreqDesc <= 0 || SolidBlockView <= 0 || BlockSizeFFT <= 0) return false;
  // A harmonic number means a frequency only in relation to the rotor's speed. Written as !(x >
  // 0), the test refuses a NaN as well as zero and negative values.
  if (SelectedType() == channelgrid::InputType::Harmonic && !(FreqRotorN > 0)) return false;
  WaitPointer wait(this);
  try {
    channelgrid::ChannelGrid::Reading r = ReadCells();
    const int marker = MarkerToAsk(r);
    bool markerCleared = false;
    if (marker) {
      const int answer = MsgBox(QStringLiteral("Фильтровать сигнал отметчика?"),
                                vbYesNoCancel + vbExclamation, QStringLiteral("Фильтр"));
      // Nothing has been committed or saved yet, so leaving here needs no undoing.
      if (answer == vbCancel) return false;
      markerCleared = answer == vbNo;
      // No takes the marker's values out of the reading before the commit, so the other channels
      // are still filtered. Yes leaves the reading as typed.
      if (markerCleared)
        for (int k = 1; k <= kFilters; ++k) r.Value(k, marker, kFilters) = -1.0f;
    }
    CommitCells(r);
    if (markerCleared) {
      // Its cells follow at once, also where no reload comes (acquisition).
      for (int k = 1; k <= kFilters; ++k) Grid().Delete(Grid().RowOfChannel(marker), k);
      Grid().ForgetTyped();
      ShowCells();
    }
    // Before SaveConfigReg, so that the save runs with the box's present state.
    SaveFilter = chkSaveFilter->isChecked();
    SaveConfigReg();

    // The recorded frames only: frames never recorded are no signal to
    // filter and stay as they are. FreqDesc is the rate of the frames in
    // memory, a long record's decimated view included.
    const std::int32_t frames = RecordedFrameCount();
    const std::int32_t rate = FreqDesc;
    // Comes after CommitCells so that it works with the newly entered values. It gets the whole
    // channel arrays, with ChannelOn beside them, rather than one call per channel.
    KelvoraCall<decltype(AccountFilter)>("AccountFilter", 0, ChannelOn.data(), ChannelFilter.data(),
                                         WorkRe.data(), WorkIm.data(), SignalData.data(), frames, rate,
                                         BlockSizeFFT);
    // The record now differs from its file; the empty record of the start
    // has nothing to lose and stays saved.
    RecordChanged(1, frames, DataSaveAfter::Changed);

    // After the filter, so that the results and windows are worked out from the filtered samples.
    AccountAllAndRefresh(1);
    return true;
  } catch (const std::exception& e) {
    // Nothing is rolled back here: if AccountFilter is what failed, the values are already
    // committed and the settings saved.
    MsgBox(QStringLiteral("Ошибка фильтрации: ") + QString::fromUtf8(e.what()), vbCritical,
           QStringLiteral("Фильтр"));
    return false;
  }
}
