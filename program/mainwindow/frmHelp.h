// frmHelp, "Помощь": HelpText (set by the opener first) read-only, modal over the dialog that owns
// it; at least 4000 × 3000 twips (a smaller size springs back).
#pragma once

#include <QDialog>

#include "core/FormHost.h"

class QPlainTextEdit;

class frmHelp : public QDialog, public SingleForm<frmHelp> {
  Q_OBJECT
  friend class SingleForm<frmHelp>;

 public:
  // The smallest outer size, in twips.
  static constexpr int kMinWidthTwips = 4000;
  static constexpr int kMinHeightTwips = 3000;
  static constexpr int kMargin = 8;

  QPlainTextEdit* txtHelp = nullptr;

  // Loads the window owned by `owner` (the main window when nullptr), shows
  // it modal and unloads it when it closes.
  static void ShowFor(QWidget* owner);

  // The resize step: the text box placed inside the margin, or the window
  // widened and heightened back to its smallest size.
  void Form_Resize();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit frmHelp(QWidget* owner);
  // txtHelp inside the margin of a window of `inner` size.
  void PlaceText(QSize inner);

  bool resizing_ = false;
};
