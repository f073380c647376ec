// The start-up window: a splash screen with a picture of a hydro power
// plant, the product name, the version and a progress bar. It runs for about
// 300 timer ticks (or until clicked), then checks the library versions,
// closes and starts the program proper.
//
// Every start shows the next picture of the set, round the list; the number
// of the picture to show is kept in Config|StartUpPicture.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

// The pictures of the start-up window, painted by the program itself:
// numbered 1..StartUpPictureCount(), each with the name of its plant
// (picture 1 has an empty name; several pictures share a plant).
int StartUpPictureCount();
QString StartUpPictureName(int n);                     // empty outside 1..count
QImage StartUpPictureImage(int n, const QSize& size);  // null outside 1..count

// Interval of the splash timer, ms: the tick rate the splash was designed
// around (see Form_Load).
inline constexpr int kSplashTickMs = 15;

class frmStart : public QWidget {
  Q_OBJECT

 public:
  // Creates the window, builds the splash screen (picture, captions,
  // outline, timer) and shows it; StartLoaded becomes True. Returns the
  // loaded window.
  static frmStart* Load();
  static frmStart* Instance();
  // Closes the window (StartLoaded False); safe when it is not loaded.
  static void Unload();

  // Ends the splash screen and starts the program; only the first call does
  // anything.
  void SpeedLoad();
  // Gives every caption label its outline: copies 1 to 4 of each label take
  // copy 0's text and stand one step above, right of, below and left of it.
  void ShadowLabels();
  // Lets the system draw its drop shadow under the given top-level window:
  // clears the window's opt-out from the shadow when it has one.
  static void SetDropShadow(QWidget* window);

  // The number of the picture shown.
  int PictureNumber() const { return pictureNumber_; }

  // What SpeedLoad runs after the version check and the unload: the program
  // start (StartProgram) unless replaced.
  std::function<void()> programStart;

  // The five copies of each caption label; copy 0 carries the text, 1..4
  // its outline.
  using LabelArray = std::array<QLabel*, 5>;
  LabelArray lblNameProduct{};
  LabelArray lblVer{};
  LabelArray lblRemark{};
  LabelArray lblHPE{};
  LabelArray lblPropertyMain{};
  LabelArray lblProperty{};
  QProgressBar* ProgressBar1 = nullptr;  // 1..300
  QTimer* Timer1 = nullptr;              // kSplashTickMs, off until the window has loaded

  // One tick of Timer1: the progress bar steps on; the last step ends the
  // splash (tests call it instead of waiting for the timer).
  void Timer1_Timer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frmStart();
  ~frmStart() override;

  void Form_Load();
  LabelArray MakeLabelArray(const char* name, int leftTwips, int topTwips, int widthTwips, int heightTwips,
                            const QFont& font, const QColor& copy0Color, const QColor& outlineColor);
  bool IsClickableLabel(QObject* o) const;
  bool IsPlantLabel(QObject* o) const;

  bool speedLoadDone_ = false;  // the once-only flag of SpeedLoad
  bool unloading_ = false;
  int pictureNumber_ = 1;
  QImage picture_;
};
