// The cascade picture: frame, axes, the N panels one behind the other and the block spectra
// (block 0 in the back panel top right, the last in front bottom left), drawn on any QPainter.
#pragma once

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QFontMetrics;
struct CascadeSpectra;
struct CascadeState;

struct CascadePicture {
  std::int32_t W = 0;  // picture size, pixels
  std::int32_t H = 0;
  // The frame along the picture's edges (R + 256 G + 65536 B).
  std::int32_t gridColor = 0;
  // False: the frame alone.
  bool full = false;

  std::int32_t N = 0;  // panels
  // The spectra the picture draws: N, or fewer blocks where there are fewer.
  std::int32_t SpectraDrawn() const;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t cells = 0;      // cells of the frequency axis (10, 19, 28 or 37)
  std::int32_t fullScale = 0;  // F: the amplitude at the top of a panel, channel unit
  double gain = 1;             // 4 to the power of the channel's input range
  std::int32_t divider = 1;    // the amplitude labels are v / divider
  std::int32_t textColor = 0;
  std::int32_t carcassColor = 0;  // axes, ticks, edges and panels
  std::int32_t traceColor = 0;
  std::int32_t traceWidth = 1;
  bool bars = false;  // histogram; otherwise a graph
  const CascadeSpectra* spectra = nullptr;
  // Lines that fall on one pixel column are drawn as one (the tallest bar;
  // the graph's first, lowest, highest and last point), which gives the
  // same pixels as drawing every line. False draws every line (tests).
  bool mergeColumns = true;

  // Length of the frequency axis (OriginX − 30) and of the amplitude axis
  // (H − OriginY − 30), pixels.
  std::int32_t AxisX() const;
  std::int32_t AxisY() const;
};

// The picture a build draws for the window's state and block spectra, from
// the globals: the channel (ActiveChannel) and its table entries, Imposition,
// SpectrumViewType, the colours, the axis cells of ScaleSpectr. It is the
// frame alone for a phase-marker channel, in the overlay mode, without block
// spectra, when no scale step lies above the maximum, or when an axis has
// no length. Choosing the full scale sets NameValScaleY and
// DimensionDivider for it (SetDimensionByScale).
CascadePicture CascadePictureOf(const CascadeState& state, const CascadeSpectra& spectra,
                                std::int32_t gridColor);

// Draws over the background the device holds (nothing cleared), aliased, in the model's exact
// colours. Frame lines and bars hold their first point, not their last; graph segments hold both.
void PaintCascade(QPainter& painter, const CascadePicture& picture);

// A value along an axis of the picture, by the box it takes.
struct CascadeLabel {
  QRect box;
  QString text;
};
// The values the picture writes along its axes in a font of metrics `fm`:
// the frequencies under the frequency axis and the amplitudes beside the
// amplitude axis, whole labels apart from each other. A value that would
// touch one placed before it (a blank apart sideways) is left out, its tick
// stays: the frequencies from the left, then 0 at the amplitude axis's base
// and the amplitudes from the top. None for the frame alone.
std::vector<CascadeLabel> CascadeAxisLabels(const CascadePicture& picture, const QFontMetrics& fm);
// The two halves of PaintCascade: the frame work (the frame, axes, ticks,
// labels, edges and panels) and then the block spectra over it.
void PaintCascadeFrame(QPainter& painter, const CascadePicture& picture);
void PaintCascadeSpectra(QPainter& painter, const CascadePicture& picture);

// The background and frame work of the window's picture, kept as an image laid with one copy;
// drawn again when its size, background, frame numbers, font or number format may have changed.
class CascadeBackdrop {
 public:
  // Lays the background and the frame work of `picture` into `target`
  // (an RGB32 picture): the kept image when it was made for the same
  // inputs; otherwise `layBackground` lays the background into `target`,
  // the frame work is drawn over it in `font` and the result is kept.
  // `backgroundKey` tells background pictures apart (QImage::cacheKey, 0 for
  // none) and `backColor` is the plain background colour.
  void Lay(QImage& target, const CascadePicture& picture, const QFont& font, qint64 backgroundKey,
           QRgb backColor, const std::function<void()>& layBackground);

 private:
  struct Key {
    QSize size;
    qint64 backgroundKey = 0;
    QRgb backColor = 0;
    CascadePicture frame;  // the picture without its spectra
    QFont font;
    QLocale locale;
    bool operator==(const Key& o) const;
  };
  bool valid_ = false;
  Key key_;
  QImage image_;
};
