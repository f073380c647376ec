// "Цвета": the floating legend of the overlaid traces (colour, pen, description, value at the
// cursor); a left click on a row makes that channel active.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QLabel;

// Stores Config|ColorPropertyTransparency at each right click and ViewColorPropertyX/Y (twips)
// on unload. Closing it clears "Окно каналов".
class frmViewColorProperty : public QWidget,
                             public SingleForm<frmViewColorProperty, &ViewColorPropertyLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewColorProperty, &ViewColorPropertyLoaded>;

 public:
  // A transparency step: the window's opacity (0..255) and background.
  struct Step {
    int alpha;
    QRgb back;
  };
  static constexpr int kSteps = 8;
  static const Step kStepTable[kSteps];

  QLabel* imgClose = nullptr;

  // The row height h (the height of "A" in the window's font), the
  // transparency step in use, the picture as last drawn.
  std::int32_t RowHeight() const { return h_; }
  std::int32_t Transparency() const { return step_; }
  const QImage& Picture() const { return picture_; }
  QColor BackColor() const { return back_; }

  // The shown channels (on and shown) in channel order; the description of a
  // channel's row.
  static std::vector<std::int32_t> ShownChannels();
  static QString RowText(std::int32_t channel);
  // The step a stored one becomes: above 7 it is 0; a white trace moves a
  // white background (4, 5) to black (6), then a black trace moves a black
  // background (6, 7) to step 0.
  static std::int32_t AdjustedStep(std::int32_t step);
  // The row (1 the first) under a press at height Y with rows h high:
  // nearest((Y - h/2) / (1.5 h)), halves to even.
  static std::int32_t RowAt(double Y, std::int32_t h);

  // Sizes the window to its rows and draws them.
  void OutInfoColor();
  // Applies the transparency step, then redraws.
  void SetTransparencyAndBackColor();
  // The rounded outline.
  void CreateCoolForm();

  void Form_Activate();
  // Button 1 left: the channel of the row becomes active; 2 right: the next
  // transparency step.
  void Form_MouseDown(int Button, float X, float Y);
  void imgClose_Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmViewColorProperty(QWidget* owner);
  ~frmViewColorProperty() override;  // unload: the position is stored

  std::int32_t h_ = 0;
  std::int32_t step_ = 0;
  QColor back_;
  QImage picture_;
  bool firstActivation_ = true;
  QPoint dragOffset_;
};

// The legend, modeless, owned by the main window ("Окно каналов", the
// overlay mode, the signal view's load).
void ShowViewColorProperty();
