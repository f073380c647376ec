/*
 * Watches one channel and sounds a tone when its sample at the right edge of the view reaches a
 * set level. Channel and level are shared globals: the spin controls write them, Refresh_Data
 * reads them when the view hook calls, and each change is saved and followed by a rebuild of the
 * signal view. ServiceSoundAlarmLoaded tells that view whether to draw the level, so it is changed
 * before the rebuild both on opening and on closing.
 */
#include "tools/service/frmServiceSoundAlarm.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

#include "core/TextSizes.h"
#include "core/modViewHooks.h"
#include "core/modWindows.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/twips.h"
#include "tools/ToolWidgets.h"
#include "tools/modSound.h"
#include "tools/service/ServiceMath.h"

namespace {

const QString kSoundAlarmSection = QStringLiteral("SoundAlarm");
const QString kKeyX = QStringLiteral("ViewServiceSoundAlarmX");
const QString kKeyY = QStringLiteral("ViewServiceSoundAlarmY");

// A stored value that is numeric and lies within lo..hi, else `fallback`.
std::int16_t StoredInRange(const QString& key, std::int16_t lo, std::int16_t hi, std::int16_t fallback) {
  std::int16_t v = 0;
  // The range is tested only after a successful parse. For Level, "-40" passes and gives -40,
  // while "150" exceeds 100 and gives the fallback.
  if (!TextToInteger(GetSetting(kSoundAlarmSection, key, QStringLiteral("1")), &v) || v < lo || v > hi)
    return fallback;
  return v;
}

QLabel* Named(QLabel* label, const char* name) {
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

frmServiceSoundAlarm::frmServiceSoundAlarm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmServiceSoundAlarm"));
  setWindowTitle(QStringLiteral("Звуковая сигнализация"));

  Label2 = Named(new QLabel(QStringLiteral("Канал"), this), "Label2");
  Label_Channel = Named(new QLabel(this), "Label_Channel");
  UpDown_Channel = new UpDownControl(this);
  UpDown_Channel->setObjectName(QStringLiteral("UpDown_Channel"));
  UpDown_Channel->SetRange(1, kChannelCount);
  Label1 = Named(new QLabel(QStringLiteral("Уровень"), this), "Label1");
  Label_Level = Named(new QLabel(this), "Label_Level");
  UpDown_Level = new UpDownControl(this);
  UpDown_Level->setObjectName(QStringLiteral("UpDown_Level"));
  UpDown_Level->SetRange(-100, 100);
  for (QLabel* l : {Label_Channel, Label_Level}) {
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The two labels are still empty when the fixed size is taken below; this minimum keeps room
    // for their numbers.
    l->setMinimumWidth(56);
  }

  auto* g = new QGridLayout(this);
  g->setContentsMargins(8, 8, 8, 8);
  g->setHorizontalSpacing(6);
  g->addWidget(Label2, 0, 0);
  g->addWidget(Label_Channel, 0, 1);
  g->addWidget(UpDown_Channel, 0, 2);
  g->addWidget(Label1, 1, 0);
  g->addWidget(Label_Level, 1, 1);
  g->addWidget(UpDown_Level, 1, 2);
  // The zero height in expandedTo leaves the layout's own height; only the width is raised, to 200
  // or to what the title needs.
  setFixedSize(sizeHint().expandedTo(QSize(std::max(200, WidthForTitle(this)), 0)));

  // Form_Load: stored values that are not numbers or lie outside the
  // controls' ranges leave channel 1 and level 1 (0.1 V).
  {
    const QSignalBlocker channel(UpDown_Channel);
    const QSignalBlocker level(UpDown_Level);
    SoundAlarmChannel = StoredInRange(QStringLiteral("Channel"), 1, kChannelCount, 1);
    UpDown_Channel->SetValue(SoundAlarmChannel);
    SoundAlarmLevel = StoredInRange(QStringLiteral("Level"), -100, 100, 1);
    UpDown_Level->SetValue(SoundAlarmLevel);
  }
  Label_Channel->setText(QString::number(SoundAlarmChannel));
  OutLevelToLabel();
  // The flag is set by the form host after this; the signal view must see
  // it now to draw the level.
  ServiceSoundAlarmLoaded = true;
  FirstActivation = true;
  RefreshViewSignal();

  RegisterViewHook(ViewHook::SoundAlarmRefreshData, this, [this](int) { Refresh_Data(); });
  // Connected last, so loading the stored values neither saves them again nor rebuilds the view
  // for each one.
  connect(UpDown_Channel, &UpDownControl::Change, this, [this] { UpDown_Channel_Change(); });
  connect(UpDown_Level, &UpDownControl::Change, this, [this] { UpDown_Level_Change(); });
}

// The place is stored here because the widget base, which holds the geometry, is destroyed only
// after this body.
frmServiceSoundAlarm::~frmServiceSoundAlarm() {
  // Form_Unload
  StoreWindowPlace(this, kConfig, kKeyX, kKeyY);
  // (A window opened again in the meantime keeps its flag.)
  if (!Instance() || Instance() == this) ServiceSoundAlarmLoaded = false;
  // Runs after the flag is cleared, so the rebuilt view no longer shows the level.
  RefreshViewSignal();
}

void frmServiceSoundAlarm::reject() { Unload(); }

// Only the first show restores the stored place; a window hidden and shown again stays where the
// user moved it.
void frmServiceSoundAlarm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FirstActivation) Form_Activate();
}

void frmServiceSoundAlarm::Form_Activate() {
  if (!FirstActivation) return;
  FirstActivation = false;
  RestoreWindowPlace(this, kConfig, kKeyX, kKeyY);
}

// Both indexes are checked before the sample is read. With no valid frames ValidFrameCount is 0,
// so any ViewEnd is turned away.
void frmServiceSoundAlarm::Refresh_Data() {
  const std::int32_t ch = SoundAlarmChannel;
  if (ch < 1 || ch > kChannelCount || ViewEnd < 1 || ViewEnd > ValidFrameCount()) return;
  // ToneAsync returns at once and ignores requests while its tone plays, so frequent refreshes
  // neither wait nor queue up beeps.
  if (soundalarm::Reaches(SignalData(ch, ViewEnd), ChannelZeroCode(ch), ChannelVolume(ch), ChannelZero(ch),
                          ChannelKu(ch), SoundAlarmLevel))
    Tones().ToneAsync(soundalarm::kToneHz, soundalarm::kToneMs);
}

// The global is set first, since the label, the setting and the rebuilt view all take the new
// number from it. Saving at each step means closing has nothing left to store but the place.
void frmServiceSoundAlarm::UpDown_Channel_Change() {
  SoundAlarmChannel = static_cast<std::int16_t>(UpDown_Channel->Value());
  Label_Channel->setText(QString::number(SoundAlarmChannel));
  SaveSetting(kSoundAlarmSection, QStringLiteral("Channel"), QString::number(SoundAlarmChannel));
  RefreshViewSignal();
}

// The level counts tenths of a volt, so 15 means 1.5 V and the control spans -10 to 10 V.
void frmServiceSoundAlarm::UpDown_Level_Change() {
  SoundAlarmLevel = static_cast<std::int16_t>(UpDown_Level->Value());
  OutLevelToLabel();
  SaveSetting(kSoundAlarmSection, QStringLiteral("Level"), QString::number(SoundAlarmLevel));
  RefreshViewSignal();
}

void frmServiceSoundAlarm::OutLevelToLabel() { Label_Level->setText(soundalarm::LevelText(SoundAlarmLevel)); }

// Without an open signal view there is nothing to redraw, and the new values are simply read at
// its next build.
void frmServiceSoundAlarm::RefreshViewSignal() {
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalBuildSignal);
}
