// frmViewSignal: the information bar StatusBar1 under the picture, several of its panels buttons.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/KeyedStatusBar.h"
#include "common/channeltype.h"
#include "core/modCommands.h"
#include "model/modFormat.h"
#include "model/modFormula.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modTables.h"
#include "mainwindow/frmMain.h"
#include "signalview/frmViewSignal.h"

using signalgeo::Nearest;

namespace {

// Time label of a frame, in the view's time form.
QString FrameTimeLabel(std::int32_t frame) { return TimeLabelBySample(frame, true); }

// The signal editing commands that act on the selection.
constexpr CommandId kSelectionCommands[] = {mnuSignalDelete, mnuSignalSmoothly, mnuSignalZero,
                                            mnuSignalMemory, mnuSignalPaste};

// Why channel `a` has no begin point to show ("" when it has one): only a
// runout channel's signal keeps its initial offset, and only while neither
// the offset's accounting nor the constant's filter takes it away.
QString BeginPointReason(std::int32_t a) {
  if (ChannelType(a) != kelvora::kTypeRunout) {
    const std::int32_t t = ChannelType(a);
    return QStringLiteral(
               "Начальная точка есть только у канала биения: активный канал %1 имеет тип \u00AB%2\u00BB")
        .arg(a)
        .arg(t >= 0 && t <= 16 ? ChannelTypeNames(t) : QString::number(t));
  }
  if (AccountOffset)
    return QStringLiteral(
        "Начальная точка не показывается: включено \u00ABУчитывать начальное смещение в сигналах биения "
        "вала\u00BB (Настройка > Параметры > Обработка)");
  if (StatusFilterConst)
    return QStringLiteral(
        "Начальная точка не показывается: включена \u00ABФильтрация постоянной составляющей в "
        "сигналах\u00BB (Настройка > Параметры > Обработка)");
  return QString();
}

}  // namespace

void frmViewSignal::OutInfoToStatusBar() {
  KeyedStatusBar* bar = StatusBar1;
  const SignalViewState& s = state_;
  const std::int32_t a = ActiveChannel;
  if (!CheckChannelNumber(a)) return;

  SetDimensionByScale(ChannelYm(a));
  std::int32_t scale = ChannelYm(a);
  if (DimensionDivider != 1) scale = Nearest(scale / GetDimensionDivider());
  bar->SetText(QStringLiteral("Dimension"),
               QStringLiteral("Размерность: ") + QString::number(scale) + u' ' + NameValScaleY + u' ');
  bar->SetText(QStringLiteral("Scale"), ZoomCaption(s.SliderH.Value) + u' ');
  bar->SetText(QStringLiteral("Window"), QStringLiteral("W: ") + FrameTimeLabel(ViewBegin) +
                                             QStringLiteral(" - ") + FrameTimeLabel(ViewEnd) + u' ');
  // No centre yet (0) reads as the record's start.
  bar->SetText(QStringLiteral("Center"),
               QStringLiteral("F: ") + FrameTimeLabel(std::max(s.CenterSample, 1)) + u' ');

  const bool free = Checked(mnuSignalCursor, 0);
  const bool tied = Checked(mnuSignalCursor, 1);
  const double cursorSeconds = FreqDesc != 0 ? (static_cast<double>(s.CursorSample) - 1.0) / FreqDesc : 0.0;
  if (free || tied) {
    bar->SetText(QStringLiteral("Cursor"),
                 (free ? QStringLiteral("Курсор: свободный (") : QStringLiteral("Курсор: привязанный (")) +
                     // No cursor placed yet: no moment to show.
                     (s.CursorSample >= 1 ? TimeLabelBySeconds(cursorSeconds) : QStringLiteral("-")) +
                     QStringLiteral(") "));
    bar->SetPanelEnabled(QStringLiteral("Level"), true);
    bar->SetText(QStringLiteral("Level"), QStringLiteral("V: ") + s.LevelText + u' ');
  } else {
    bar->SetText(QStringLiteral("Cursor"), QStringLiteral("Курсор: отключен "));
    bar->SetPanelEnabled(QStringLiteral("Level"), false);
    bar->SetText(QStringLiteral("Level"), QStringLiteral("V: - "));
  }
  // Remarks are added at the tied cursor only.
  SetEnabledWhy(mnuSignalRemarkAdd, tied,
                QStringLiteral("Выноска ставится у привязанного к сигналу курсора"));

  const bool selection = SelectBegin >= 1;
  bar->SetPanelEnabled(QStringLiteral("Select"), selection);
  bar->SetPanelEnabled(QStringLiteral("SelectLen"), selection);
  if (selection) {
    // The range the selection's values are computed over, whoever set it
    // and whatever view was open when it was made.
    bar->SetText(QStringLiteral("Select"), QStringLiteral("S: ") + FrameTimeLabel(SelectBegin) +
                                               QStringLiteral(" - ") + FrameTimeLabel(SelectEnd) + u' ');
    // A length of time, not a moment of the record.
    const double length = FreqDesc != 0 ? (static_cast<double>(SelectEnd) - SelectBegin) / FreqDesc : 0.0;
    bar->SetText(QStringLiteral("SelectLen"), QStringLiteral("L: ") + TimeSpanLabel(length) + u' ');
  } else {
    bar->SetText(QStringLiteral("Select"), QStringLiteral("S: - "));
    bar->SetText(QStringLiteral("SelectLen"), QStringLiteral("L: - "));
  }
  for (const CommandId id : kSelectionCommands)
    SetEnabledWhy(id, selection, QStringLiteral("Нет выделенного участка сигнала"));

  bar->SetText(QStringLiteral("Y0"),
               QStringLiteral("Y0: ") +
                   QString::number(signalgeo::ZeroLinePercent(ChannelY(a), s.PictureHeight)) +
                   QStringLiteral("% "));

  const bool beginPoint = ChannelType(a) == kelvora::kTypeRunout && !AccountOffset && !StatusFilterConst;
  if (beginPoint) {
    const std::int32_t b = Nearest(ChannelKS(a) * 1.25 / GetChannelKoef(a));
    bar->SetText(QStringLiteral("BeginPoint"),
                 QStringLiteral("BP: ") + QString::number(b) + QStringLiteral(" мкм "));
  } else {
    bar->SetText(QStringLiteral("BeginPoint"), QStringLiteral("BP: - "));
  }
  bar->SetPanelEnabled(QStringLiteral("BeginPoint"), beginPoint);
  const QString noBeginPoint = BeginPointReason(a);
  SetEnabledWhy(mnuSignalBeginPoint, beginPoint, noBeginPoint);
  SetEnabledWhy(mnuTraectoriaBeginPoint, beginPoint, noBeginPoint);

  bar->SetText(QStringLiteral("SignalDataN"),
               QStringLiteral("N: ") + QString::number(std::int64_t{ViewEnd} - ViewBegin + 1) + u' ');
  // The active channel's formula at the cursor's raw code. A formula that is
  // refused leaves the panel's text as it was.
  const QString& formula = ChannelF(a);
  bar->SetPanelVisible(QStringLiteral("Function"), !formula.isEmpty());
  if (!formula.isEmpty() && s.CursorSample >= 1 && s.CursorSample <= ValidFrameCount()) {
    if (const std::optional<double> f = AccountFormula(formula, SignalData(a, s.CursorSample)))
      bar->SetText(QStringLiteral("Function"), QStringLiteral("f: ") + DoubleToText(*f) + u' ');
  }
}

void frmViewSignal::StatusBar1_MouseDown(int Button, int Shift) {
  state_.StatusBarButton = Button;
  state_.ShiftDown = Shift != 0;
}

void frmViewSignal::StatusBar1_PanelClick(const QString& key) {
  SignalViewState& s = state_;
  const bool left = s.StatusBarButton == 1, right = s.StatusBarButton == 2;
  if (key == QLatin1String("Dimension")) {
    if (left && s.SliderV.Min < s.SliderV.Value) {
      --s.SliderV.Value;
      SliderV_Click();
    } else if (right && s.SliderV.Max > s.SliderV.Value) {
      ++s.SliderV.Value;
      SliderV_Click();
    }
  } else if (key == QLatin1String("Scale")) {
    if (left && s.SliderH.Value > s.SliderH.Min) {
      --s.SliderH.Value;
      SliderH_Change();
      SliderH_Click();
    } else if (right && s.SliderH.Value < s.SliderH.Max) {
      ++s.SliderH.Value;
      SliderH_Change();
      SliderH_Click();
    }
  } else if (key == QLatin1String("Center")) {
    SignalLineCenter();
  } else if (key == QLatin1String("Cursor")) {
    // Off -> free -> tied -> off.
    SetTypeCursorViewSignal(Checked(mnuSignalCursor, 0) || Checked(mnuSignalCursor, 1) ? 1 : 0);
  } else if (key == QLatin1String("Y0")) {
    if (!CheckChannelNumber(ActiveChannel)) return;
    const std::int32_t y = signalgeo::NextZeroLine(ChannelY(ActiveChannel), s.PictureHeight);
    for (const std::int32_t ch : TargetChannels(s.ShiftDown)) ChannelY(ch) = y;
    BuildSignal();
  } else if (key == QLatin1String("BeginPoint")) {
    SignalBeginPoint();
  }
}
