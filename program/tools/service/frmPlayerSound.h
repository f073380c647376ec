// frmPlayerSound, "Проигрыватель" (Service menu): the active channel of the
// record in memory as sound. A compressed picture shows the whole channel;
// "Пуск" writes the channel as a WAVE file at the chosen playback rate
// (Kelvora.wav in the user's data folder), plays it, and moves a cursor
// across the picture in step with the playing time.
//
// The refresh step calls BuildWaveFile while the window is open: it redraws
// the picture and marks the sound file out of date, so the file is written
// once per "Пуск", not at every acquisition tick. The chosen rate is kept in
// Config|FreqDescWaveN. Modeless, owned by the main window, one instance; a
// sound started here plays on when the window closes.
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
