// frmViewSignal: the parameter bar StatusBarParameter (panels "1".."6" from ParameterBar.h) on the
// bar, the clipboard and the store.
#include <QClipboard>
#include <QGuiApplication>

#include "core/KeyedStatusBar.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "signalview/ParameterBar.h"
#include "signalview/frmViewSignal.h"

namespace {

const QString kSignal = QStringLiteral("Signal");

QString PanelKey(int panel) { return QString::number(panel); }

using Bevel = KeyedStatusBar::Bevel;

// A stored bevel: 2 raised, anything else inset.
Bevel StoredBevel(int panel) {
  return GetSettingLong(kSignal, PanelSelectKey(panel), 1) == 2 ? Bevel::Raised : Bevel::Sunken;
}

}  // namespace

void frmViewSignal::CreateParameterBar() {
  // The panels share the bar's width exactly: no gaps.
  StatusBarParameter->SetGaps(0, 0);
  for (int k = 1; k <= kParameterPanels; ++k)
    StatusBarParameter->AddPanel(PanelKey(k), QString(), KeyedStatusBar::Size::Fixed, 100);
  // The bevels the user marked (panel 6 keeps its own).
  for (int k = 1; k <= 5; ++k) StatusBarParameter->SetPanelBevel(PanelKey(k), StoredBevel(k));
  connect(StatusBarParameter, &KeyedStatusBar::PanelClick, this,
          [this](const QString& key, Qt::MouseButton, Qt::KeyboardModifiers) {
            StatusBarParameter_PanelClick(key.toInt());
          });
}

void frmViewSignal::OutStatusBarParameter() {
  if (!CheckChannelNumber(ActiveChannel)) return;
  state_.ChannelParameterText(ActiveChannel).clear();
  // The bar describes the window on screen: a snapshot of another window
  // (the view moved by a resize, a selection set meanwhile) is computed
  // again first, the phase marks of the window with it.
  if (!ParameterSnapshotCurrent()) {
    if (SnapshotLeftToTheStep::Held()) {
      SnapshotLeftToTheStep::NoteLeft();
      return;
    }
    RefreshRotation();
    AccountParameterSnapshot();
  }
  const ParameterBarRun run = BuildParameterBar(CurrentParameterSnapshot(), StatusBarParameter->width());

  QGuiApplication::clipboard()->setText(run.clipboard);
  for (int k = 1; k <= kParameterPanels; ++k) {
    const ParameterPanelUpdate& p = run.panels[static_cast<std::size_t>(k - 1)];
    const QString key = PanelKey(k);
    if (p.visible) StatusBarParameter->SetPanelVisible(key, *p.visible);
    if (p.text) StatusBarParameter->SetText(key, *p.text);
    if (p.toolTip) StatusBarParameter->SetToolTip(key, *p.toolTip);
    if (p.width) StatusBarParameter->SetWidth(key, *p.width);
  }
  state_.ChannelParameterText(ActiveChannel) = run.line;
  // The values for programs outside. A value that stands there already is
  // not written again; the store writes its file out by itself.
  for (const ParameterValue& v : run.values) {
    const QString key = ParameterKey(ActiveChannel, v.number);
    if (GetSetting(kChannel, key) != v.text) SaveSetting(kChannel, key, v.text);
  }
}

void frmViewSignal::StatusBarParameter_PanelClick(int Panel) {
  const QString key = PanelKey(Panel);
  if (!StatusBarParameter->Has(key)) return;
  const bool inset = StatusBarParameter->PanelBevel(key) == Bevel::Sunken;
  StatusBarParameter->SetPanelBevel(key, inset ? Bevel::Raised : Bevel::Sunken);
  SaveSetting(kSignal, PanelSelectKey(Panel), inset ? QStringLiteral("2") : QStringLiteral("1"));
}
