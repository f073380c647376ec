// frmPlayerSound, "Проигрыватель": the active channel as sound, written as Kelvora.wav in the user's
// data folder at "Пуск"; modeless, owned by the main window, one instance.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class PictureBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The refresh step only marks the sound file out of date (written once per "Пуск"). The rate is
// kept in Config|FreqDescWaveN; a sound plays on after the window closes.
class frmPlayerSound : public QDialog, public SingleForm<frmPlayerSound, &PlayerSoundLoaded> {
  Q_OBJECT
  friend class SingleForm<frmPlayerSound, &PlayerSoundLoaded>;

 public:
  // ---- Controls ----
  PictureBox* pctSignal = nullptr;  // 5535 x 1695 twips, not resized
  QLabel* Label1 = nullptr;
  QComboBox* cmbFreqDescWave = nullptr;
  QLineEdit* txtInfo = nullptr;
  QPushButton* cmdPlay = nullptr;
  QPushButton* cmdClose = nullptr;
  QTimer* Timer1 = nullptr;  // the cursor, every 100 ms while it runs
  static constexpr int kCursorTickMs = 100;

  // ---- State ----
  QString WavePath;
  std::int32_t PlayRate = 0;      // Hz
  bool WaveReady = false;         // the file holds the record at PlayRate
  std::int32_t PreviewWidth = 0;  // picture size, pixels
  std::int32_t PreviewHeight = 0;
  std::int32_t CursorX = -1;   // the cursor's x; -1 while none is shown
  std::int64_t PlayStart = 0;  // MonotonicMs at the start of playback

  // The sound file: Kelvora.wav in the user's data folder.
  static QString SoundFilePath();

  // ---- Public procedure ----
  // Redraws the picture from the record and marks the sound file out of date.
  void BuildWaveFile();

  // ---- Events ----
  void cmdPlay_Click();
  void cmdClose_Click();
  void cmbFreqDescWave_Click();
  void Timer1_Timer();

 protected:
  void reject() override;

 private:
  explicit frmPlayerSound(QWidget* owner);
  ~frmPlayerSound() override;

  // The picture of the active channel; false (nothing drawn) without data.
  bool DrawPicture();
  // Writes the sound file for PlayRate; WaveReady tells whether it was.
  void WriteWaveFile();
  void StopCursor();
};
