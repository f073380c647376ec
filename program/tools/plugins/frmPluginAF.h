// frmPluginAF, "АФХ - амплитудно-фазовая характеристика": the phase shift
// (yellow, left scale) and the amplitude ratio (blue, right scale) of the
// higher of the two shown channels against the lower one, window of 50 Hz
// by window across the analysed range. A child of the main window's MDI
// area (Plug-in > "АФХ", layout "Сигнал + АФХ"); at most one.
//
// It follows the record through the refresh hooks: the refresh step and the
// active-channel refresh call BuildAF, the background command
// AFDrawBackground and then BuildAF. The picture pctAF keeps its drawing in
// its back buffer over the background gradient.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "tools/plugins/AFAccount.h"

class PictureBox;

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
