// The parameters page: the measured parameter of the active channel in
// large fixed-pitch text (ParametersPage.h), rebuilt by the refresh step,
// when the active channel is recomputed and when the window is resized; a
// right click shows the main window's pop-up menu "Параметры", whose
// "Копировать" puts the page with a short header on the clipboard. A child
// of the main window's MDI area; at most one. It takes no dropped files.
#pragma once

#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class PictureBox;

class frmViewParameters : public QWidget, public SingleForm<frmViewParameters, &ViewParametersLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewParameters, &ViewParametersLoaded>;

 public:
  PictureBox* pctOut = nullptr;

  // ---- Public procedures ----
  // Builds the page text for the active channel; AccountParameters non-zero
  // has the band types recompute the channel's parameters first; ToBuffer
  // zero prints the page, non-zero puts it with the header on the
  // clipboard. Nothing at all changes for a page that stays as it is.
  void OutData(std::int16_t AccountParameters, std::int16_t ToBuffer);
  // OutData with both set.
  void CopyToBuffer();

  // ---- Event handlers ----
  // Right button: the pop-up menu "Параметры" at the pointer.
  void pctOut_MouseDown(Qt::MouseButton button, QPoint pos);

 protected:
  QSize sizeHint() const override { return QSize(480, 200); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit frmViewParameters(QWidget* owner);
  ~frmViewParameters() override;
};
