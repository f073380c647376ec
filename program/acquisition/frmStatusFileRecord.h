// "Информация файла данных": the small borderless status window of a recording to a file (file
// size, share of the free disk space, run time), refreshed once a second.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class PictureBox;
class QFontMetrics;
class QLabel;
class QTimer;

// Closes itself when acquisition stops; the bar turns red from 90 % of the free space.
class frmStatusFileRecord : public QWidget, public SingleForm<frmStatusFileRecord, &StatusFileRecordLoaded> {
  Q_OBJECT
  friend class SingleForm<frmStatusFileRecord, &StatusFileRecordLoaded>;

 public:
  QLabel* lblInfo = nullptr;
  QLabel* lblFreeSpase = nullptr;
  QLabel* txtTimeRecord = nullptr;
  PictureBox* pctProgress = nullptr;  // six one-pixel rows
  QLabel* imgClose = nullptr;
  QTimer* Timer1 = nullptr;  // 1000 ms

  // Draws the empty bar and makes it the bar's background.
  void SetProgress();
  // One update of the figures (Timer1): the free space of the data folder's
  // drive, the bytes written, the time since the start; closes the window
  // once the acquisition has stopped.
  void Timer1_Timer();
  // Shows the figures of one update.
  void ShowFigures(double bytes, double freeBytes, double elapsedSeconds);
  void imgClose_Click();

  // The texts of the three labels.
  static QString InfoText(double bytes);
  static QString FreeSpaceText(double sharePercent);
  static QString TimeText(double seconds);
  // The window's width: kWidth pixels, or what the widest texts of its lines
  // need in their fonts (`text` the figures', `title` the title's).
  static int WindowWidth(const QFontMetrics& text, const QFontMetrics& title);
  // Columns of the bar that show `bytes` of `freeBytes` on a bar of
  // `width` columns (0..width).
  static int BarColumns(int width, double bytes, double freeBytes);
  // The colour of a bar row (0..5): empty, below 90 % and from 90 %.
  enum class BarKind { Empty, Normal, Full };
  static QColor BarColor(BarKind kind, int row);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmStatusFileRecord(QWidget* owner);
  ~frmStatusFileRecord() override;
  void Form_Activate();

  bool firstActivation_ = true;
  QPoint dragOffset_;
};

// View > "Информация файла данных": shows the recording status window.
void mnuViewStatusFile_Click();
