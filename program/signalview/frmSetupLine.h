// "Свойства линий": one channel's trace colour (125 swatches) and pen width (1..5 pixels),
// modal for SetupLineChannel; OK writes the channel table in memory, Cancel nothing.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"

class PictureBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class frmSetupLine : public QDialog, public SingleForm<frmSetupLine> {
  Q_OBJECT
  friend class SingleForm<frmSetupLine>;

 public:
  static constexpr int kSwatches = 125;

  std::array<QLabel*, kSwatches> lblColor{};
  QLineEdit* txtCodeColor = nullptr;
  PictureBox* pctLineSignal = nullptr;
  QScrollBar* scrLineSignal = nullptr;  // 1..5
  QLabel* lblLineSignal = nullptr;
  PictureBox* pctLineSpectr = nullptr;
  QScrollBar* scrLineSpectr = nullptr;  // 1..5
  QLabel* lblLineSpectr = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The colour (0xBBGGRR) of swatch i (0..124), and its column (0..24) and
  // row (0..4) in the palette.
  static std::int32_t SwatchColor(int i);
  static int SwatchColumn(int i);
  static int SwatchRow(int i);
  // "255 - H0000FF": the colour in decimal and as six hexadecimal digits.
  static QString CodeText(std::int32_t color);

  // The colour being edited.
  std::int32_t EditedColor() const { return color_; }
  // Whether swatch i carries the selection mark; the first marked one, -1
  // when none is.
  bool Marked(int i) const;
  int MarkedSwatch() const;
  // False when the dialog was loaded for no channel (it shows nothing).
  bool HasChannel() const { return channel_ >= 1 && channel_ <= 32; }

  // Redraws both previews and the code field.
  void BuildLine();
  // Marks swatch index alone and takes its colour; another index does nothing.
  void SelectColor(int index);

  void lblColor_Click(int Index);
  void lblColor_DblClick(int Index);
  void scrLineSignal_Change();
  void scrLineSpectr_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSetupLine(QWidget* owner);
  void ApplyLineSettings(bool& ok);
  void SetMark(int i, bool marked);
  static void DrawStrip(PictureBox* strip, std::int32_t color, int width);

  std::int32_t channel_ = 0;
  std::int32_t color_ = 0;
};

// The dialog for a channel's line, modally (the channel setup dialog's
// colour box calls it through its service slot). A channel outside 1..32
// shows nothing.
void ShowSetupLine(std::int32_t channel);
