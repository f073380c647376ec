// "Настройка вида выносок": the remarks' look (fills, colour, line width, font size), modal;
// "Применить"/"ОК" store it in section Config and redraw, "Сброс" resets without storing.
#pragma once

#include <QDialog>

#include "core/FormHost.h"
#include "signalview/SignalRemarks.h"

class PictureBox;
class QLabel;
class QPushButton;
class QSlider;

class frmSetupRemarks : public QDialog, public SingleForm<frmSetupRemarks> {
  Q_OBJECT
  friend class SingleForm<frmSetupRemarks>;

 public:
  PictureBox* pctViewRemarks = nullptr;
  QSlider* SliderBackColor1 = nullptr;  // 1..15
  QSlider* SliderBackColor2 = nullptr;  // 1..15
  QSlider* SliderLineColor = nullptr;   // 0..15
  QSlider* SliderLineWidth = nullptr;   // 1..5
  QSlider* SliderFontSize = nullptr;    // 8..12
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The look the sliders show (the level box's fill as stored).
  RemarkSettings Look() const;
  // Draws the preview: a point box with its leader and a time box with its
  // bracket, in the look of the sliders.
  void BuildViewRemarks();
  // Stores the five sliders' values, redraws the preview and the signal
  // view; false (after the error box) when the store could not be written.
  bool SaveRemarkSettings();

  void cmdReset_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;

 private:
  explicit frmSetupRemarks(QWidget* owner);
  QSlider* MakeSlider(const char* name, int min, int max, int x, int y);
  QLabel* MakeLabel(const QString& text, int x, int y);
  QPushButton* MakeButton(const char* name, const QString& text, int x);
};

// "Выноска" > "Настройка": the dialog, modally.
void ShowSetupRemarks();
