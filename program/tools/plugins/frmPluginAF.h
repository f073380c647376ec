// frmPluginAF, "АФХ": the phase shift and amplitude ratio of the higher of the two shown channels
// against the lower, 50-Hz window by window; a child of the MDI area, at most one.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "tools/plugins/AFAccount.h"

class PictureBox;

// The refresh step and the active-channel refresh call BuildAF through the refresh hooks.
class frmPluginAF : public QWidget, public SingleForm<frmPluginAF, &PluginAFLoaded> {
  Q_OBJECT
  friend class SingleForm<frmPluginAF, &PluginAFLoaded>;

 public:
  PictureBox* pctAF = nullptr;
  af::AFState State;

  // ---- Public procedures ----
  // Computes and redraws the whole picture; nothing below 50 pixels.
  void BuildAF();
  // The computation: the empty text on success, else the message to show.
  QString AccountAF();
  // The legend of the two channels.
  void OutTextInfoChannel();

  // Takes the client size, lays the picture over it, paints its
  // background and redraws.
  void Form_Resize();

 protected:
  QSize sizeHint() const override { return QSize(640, 360); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit frmPluginAF(QWidget* owner);
  ~frmPluginAF() override;
};
