// Sizes from texts: the widths and heights that controls, columns, headers
// and title bars need to show their texts whole, and the spacing of axis
// labels. User-interface thread only.
#include "core/TextSizes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

// The widest line of the texts in the font, whole pixels rounded up: the
// text is laid out at its fractional width, and a rounded-down width would
// have it shortened with "…".
int WidestLine(const QFont& font, const QStringList& texts) {
  const QFontMetricsF fm(font);
  qreal widest = 0;
  for (const QString& text : texts)
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
  return static_cast<int>(std::ceil(widest));
}

}  // namespace

int WidthForText(const QWidget* control, int least) {
  return control ? std::max(least, control->sizeHint().width()) : least;
}

int WidthForTitle(const QWidget* window) {
  if (!window) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics fm(font);
  // Room for the icon and three buttons, each a little wider than the bar
  // is high.
  return fm.horizontalAdvance(window->windowTitle()) + 4 * (fm.height() + 6);
}

namespace {

// The height a plain text box needs for its whole text at its width.
int TextBoxHeightForText(const QPlainTextEdit* box) {
  QTextDocument doc;
  doc.setDefaultFont(box->font());
  doc.setDocumentMargin(box->document()->documentMargin());
  doc.setPlainText(box->toPlainText());
  doc.setTextWidth(box->viewport()->width());
  const QMargins frame = box->contentsMargins();
  // Half a line to spare for the box's own line layout.
  return static_cast<int>(std::ceil(doc.size().height())) + frame.top() + frame.bottom() +
         box->fontMetrics().lineSpacing() / 2;
}

// Fits the box's least height again when its text or its width changes.
class TextBoxFit : public QObject {
 public:
  TextBoxFit(QPlainTextEdit* box, int least) : QObject(box), box_(box), least_(least) {
    box->installEventFilter(this);
    connect(box, &QPlainTextEdit::textChanged, this, &TextBoxFit::Fit);
    Fit();
  }
  void Fit() {
    // Measured at the width the shown box has (before, its layout has not
    // given it one).
    if (!box_->isVisible()) return;
    const int need = std::max(least_, TextBoxHeightForText(box_));
    if (box_->minimumHeight() != need) box_->setMinimumHeight(need);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
                            event->type() == QEvent::Show))
      Fit();
    return false;
  }

 private:
  QPlainTextEdit* box_;
  int least_;
};

}  // namespace

void FitTextBoxToText(QPlainTextEdit* box, int least) {
  if (box) new TextBoxFit(box, least);
}

namespace {

constexpr const char* kLeastWidth = "kelvoraLeastWidth";

// The width a text box needs to show `text` whole in its font: the text, the
// box's text margins and its own margin of 2 pixels a side, the caret, and
// the frame the style puts around the contents.
int LineEditWidthForText(const QLineEdit* box, const QString& text) {
  const QMargins m = box->textMargins();
  const int contents = box->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * 2 + 1;
  QStyleOptionFrame opt;
  opt.initFrom(box);
  opt.rect = box->rect();
  opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  // What the style takes from the box's width around its contents.
  const QRect inner = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
  const int frame = inner.isValid() ? box->width() - inner.width() : 2 * opt.lineWidth;
  return contents + frame;
}

// Fits the box's width again when its text, font or style changes.
class LineEditFit : public QObject {
 public:
  explicit LineEditFit(QLineEdit* box) : QObject(box), box_(box) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, &LineEditFit::Fit);
  }
  void Fit() {
    const int least = box_->property(kLeastWidth).toInt();
    const int want = std::max(least, LineEditWidthForText(box_, box_->text()));
    if (box_->minimumWidth() != want || box_->maximumWidth() != want) box_->setFixedWidth(want);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                            event->type() == QEvent::Polish))
      Fit();
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void FitLineEditToText(QLineEdit* box, int least) {
  if (!box) return;
  const bool watched = box->property(kLeastWidth).isValid();
  box->setProperty(kLeastWidth, least);
  if (!watched)
    (new LineEditFit(box))->Fit();
  else
    for (QObject* o : box->children())
      if (auto* fit = dynamic_cast<LineEditFit*>(o)) fit->Fit();
}

int ButtonWidthForText(const QPushButton* button, int least) {
  if (!button) return least;
  QString text = button->text();
  text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
  const QStyle* style = button->style();
  int need = WidestLine(button->font(), {text}) +
             style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 2;
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  return std::max(least, need);
}

int ColumnWidthForTexts(const QAbstractItemView* view, const QStringList& texts, int least) {
  if (!view) return least;
  // The item's text margins on both sides and the grid line.
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
  return std::max(least, WidestLine(view->font(), texts) + margin);
}

int HeaderWidthForTexts(const QHeaderView* header, const QStringList& texts, int least) {
  if (!header) return least;
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
  return std::max(least, WidestLine(header->font(), texts) + margin);
}

std::vector<int> SpacedLabels(const std::vector<int>& lefts, const std::vector<int>& widths, int gap) {
  std::vector<int> kept;
  int end = 0;
  for (std::size_t i = 0; i < lefts.size() && i < widths.size(); ++i) {
    if (!kept.empty() && lefts[i] < end + gap) continue;
    kept.push_back(static_cast<int>(i));
    end = lefts[i] + widths[i];
  }
  return kept;
}
