// The frame the three rotor-form windows share: picture, form selector, scale bar (not in the
// spectrum window), status bar and their procedures; each window gives it settings and a drawing.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "views/rotorform/FormaRotorFrameState.h"
#include "views/rotorform/FormaRotorPainter.h"

class KeyedStatusBar;
class PictureBox;
class QScrollBar;

class FormaRotorFrame : public QWidget {
  Q_OBJECT

 public:
  // The drawing of one window, with the marks of its pop-up menu read at
  // every call.
  using Drawing =
      std::function<FormaPaintResult(QPainter&, const FormaRotorFrameState&, const FormaRotorPaintOptions&)>;

  struct Settings {
    QString caption;                   // window caption, also the view name of a copy
    QString tag;                       // identifies the window to the copy command
    QString pictureName;               // pctForma, pctDiagrama, pctSpectrForms
    bool hasScale = true;              // the scale scroll bar VScroll
    std::int32_t backgroundStyle = 0;  // DrawBackgroundGradient's mode
    CommandId popup = kCommandCount;   // the main window's pop-up menu
    ViewHook initData, outError, build, copyPicture, drawBackground;
    Drawing drawing;
  };

  // ---- Controls ----
  PictureBox* picture = nullptr;
  QScrollBar* HScroll = nullptr;
  QScrollBar* VScroll = nullptr;  // nullptr in the spectrum window
  KeyedStatusBar* StatusBar = nullptr;

  // ---- Public procedures ----
  // A new computation: the selector back to the average form, its maximum
  // FormaRotorCount, the panels, the background and the drawing.
  void InitData();
  // The three panels for form n.
  void PrintToStatusbar(std::int32_t& n);
  // The drawing procedure: draws the selector's form on the picture.
  void Build();
  // The window's picture under the record's header on the copy canvas.
  void CopyPicture();
  // A failed computation: selectors disabled, error texts, background only.
  void OutError(std::int32_t& code);

  // Lays the controls out, repaints the background and draws (the resize
  // step; nothing while the window is minimised).
  void FormResize();
  // Repaints the picture's background in the window's style.
  void DrawBackground();

  const FormaRotorFrameState& State() const { return state_; }
  // The size the window opens with.
  QSize sizeHint() const override { return QSize(640, 480); }
  const Settings& FrameSettings() const { return settings_; }

 protected:
  FormaRotorFrame(Settings settings, const QFont* pictureFont);

  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SyncState();
  void ShowPopup(const QPoint& pos);

  Settings settings_;
  FormaRotorFrameState state_;
};
