// The notice window: a rounded, half-transparent window without a title bar
// showing up to three centred lines ("Подождите, идет чтение файла ...")
// and a close image. It can be dragged with the mouse.
//
// How an operation uses it:
//   frmWarning::Load();                       // invisible until laid out
//   frmWarning::Instance()->TextWarning("...", "", "");
//   ... work ...
//   frmWarning::Unload();                     // fine when the user closed it already
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QLabel;

class frmWarning : public QWidget, public SingleForm<frmWarning, &WarningLoaded> {
  Q_OBJECT
  friend class SingleForm<frmWarning, &WarningLoaded>;

 public:
  // One printed line: its text and the top-left corner of its text cell, in
  // the window's pixels.
  struct Line {
    QString text;
    QPoint pos;
  };

  // Load(owner) creates and shows the window (fully transparent,
  // WarningLoaded True) when it is not loaded and returns it; the owner is
  // the main window unless another one is given. Instance() and Unload()
  // (safe from inside its own handlers) come with it (FormHost.h).

  // Lays the window out for the non-empty texts and shows them. With all
  // three empty the window is unloaded (this object is then destroyed).
  void TextWarning(const QString& Text1, const QString& Text2, const QString& Text3);
  // Gives the window its rounded outline.
  void CreateCoolForm();

  const std::vector<Line>& Lines() const { return lines_; }

  QLabel* imgClose = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmWarning(QWidget* owner);
  ~frmWarning() override;

  std::vector<Line> lines_;
  bool dragging_ = false;
  QPoint dragOffset_;
};
