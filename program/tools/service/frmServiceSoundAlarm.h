// frmServiceSoundAlarm, "Звуковая сигнализация": a level for one channel; while open, each
// active-channel refresh beeps when the value at the view's right edge reaches it.
#pragma once

#include <QDialog>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QLabel;
class UpDownControl;

// Channel and level live in SoundAlarmChannel/SoundAlarmLevel and section SoundAlarm, the place in
// Config|ViewServiceSoundAlarmX/Y (twips). Modeless, owned by the main window, one instance.
class frmServiceSoundAlarm : public QDialog,
                             public SingleForm<frmServiceSoundAlarm, &ServiceSoundAlarmLoaded> {
  Q_OBJECT
  friend class SingleForm<frmServiceSoundAlarm, &ServiceSoundAlarmLoaded>;

 public:
  // ---- Controls ----
  QLabel* Label2 = nullptr;                 // "Канал"
  QLabel* Label_Channel = nullptr;          // the channel's number
  UpDownControl* UpDown_Channel = nullptr;  // 1..32
  QLabel* Label1 = nullptr;                 // "Уровень"
  QLabel* Label_Level = nullptr;            // the level in volts
  UpDownControl* UpDown_Level = nullptr;    // -100..100, tenths of a volt

  bool FirstActivation = true;

  // ---- Public procedure ----
  // The level check at the view's right edge.
  void Refresh_Data();

  // ---- Events ----
  void Form_Activate();
  void UpDown_Channel_Change();
  void UpDown_Level_Change();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  explicit frmServiceSoundAlarm(QWidget* owner);
  ~frmServiceSoundAlarm() override;

  void OutLevelToLabel();
  void RefreshViewSignal();
};
