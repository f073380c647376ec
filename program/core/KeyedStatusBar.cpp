#include "core/KeyedStatusBar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <climits>
#include <memory>

namespace {

// Shortens the panels of `index` from `want` toward `least`, the widest
// first (they all end at one common width where that is possible), until
// `excess` pixels are gained or every panel is at its least. Returns what is
// still to gain.
int ShortenWidestFirst(std::vector<int>& width, const std::vector<int>& least,
                       const std::vector<std::size_t>& index, int excess) {
  if (excess <= 0 || index.empty()) return excess;
  auto gained = [&](int level) {
    int sum = 0;
    for (const std::size_t i : index) sum += width[i] - std::max(least[i], std::min(width[i], level));
    return sum;
  };
  int top = 0;
  for (const std::size_t i : index) top = std::max(top, width[i]);
  if (gained(0) <= excess) {
    const int all = gained(0);
    for (const std::size_t i : index) width[i] = std::min(width[i], least[i]);
    return excess - all;
  }
  // The highest level that gains enough.
  int lo = 0, hi = top;  // gained(lo) >= excess, gained(hi) = 0 < excess
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (gained(mid) >= excess)
      lo = mid;
    else
      hi = mid;
  }
  // At lo the panels gain enough, perhaps a few pixels more: those go back
  // to the first panels cut to the level.
  int spare = gained(lo) - excess;
  for (const std::size_t i : index) {
    const int w = std::max(least[i], std::min(width[i], lo));
    if (spare > 0 && w < width[i] && w == lo) {
      width[i] = w + 1;
      --spare;
    } else {
      width[i] = w;
    }
  }
  return 0;
}

}  // namespace

KeyedStatusBar::KeyedStatusBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int KeyedStatusBar::AddPanel(const QString& key, const QString& toolTip, Size size, int width, Bevel bevel) {
  if (Has(key)) return -1;
  PanelData p;
  p.key = key;
  p.toolTip = toolTip;
  p.size = size;
  p.width = width < 0 ? 0 : width;
  p.bevel = bevel;
  p.label = new QLabel(this);
  p.label->setObjectName(key);
  p.label->setToolTip(toolTip);
  p.label->setTextFormat(Qt::PlainText);
  p.label->setMargin(1);
  p.label->setProperty("readOut", false);
  p.label->setProperty("freeText", false);
  p.label->setProperty("elided", false);
  p.label->installEventFilter(this);
  ApplyBevel(p.label, bevel);
  panels_.push_back(p);
  Arrange();
  return Count() - 1;
}
void KeyedStatusBar::SetGaps(int margin, int spacing) {
  margin_ = std::max(margin, 0);
  spacing_ = std::max(spacing, 0);
  Arrange();
  updateGeometry();
}

int KeyedStatusBar::IndexOf(const QString& key) const {
  for (int i = 0; i < Count(); ++i)
    if (panels_[static_cast<std::size_t>(i)].key == key) return i;
  return -1;
}

QString KeyedStatusBar::Key(int index) const {
  if (index < 0 || index >= Count()) return QString();
  return panels_[static_cast<std::size_t>(index)].key;
}

const KeyedStatusBar::PanelData* KeyedStatusBar::Find(const QString& key) const {
  const int i = IndexOf(key);
  return i < 0 ? nullptr : &panels_[static_cast<std::size_t>(i)];
}

KeyedStatusBar::PanelData* KeyedStatusBar::Find(const QString& key) {
  const int i = IndexOf(key);
  return i < 0 ? nullptr : &panels_[static_cast<std::size_t>(i)];
}

QString KeyedStatusBar::Text(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->text : QString();
}

void KeyedStatusBar::SetText(const QString& key, const QString& text) {
  if (PanelData* p = Find(key)) {
    if (p->text == text) return;  // laid out for it already
    p->text = text;
    p->label->setText(text);
    Arrange();
  }
}

QString KeyedStatusBar::ShownText(const QString& key) const {
  Settle();
  const PanelData* p = Find(key);
  return p ? p->label->text() : QString();
}

bool KeyedStatusBar::Elided(const QString& key) const {
  Settle();
  const PanelData* p = Find(key);
  return p && p->label->property("elided").toBool();
}

void KeyedStatusBar::SetReadOut(const QString& key, bool readOut) {
  if (PanelData* p = Find(key)) {
    p->readOut = readOut;
    p->label->setProperty("readOut", readOut);
    Arrange();
  }
}

bool KeyedStatusBar::IsReadOut(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->readOut;
}

void KeyedStatusBar::SetFreeText(const QString& key, bool freeText) {
  if (PanelData* p = Find(key)) {
    p->freeText = freeText;
    p->label->setProperty("freeText", freeText);
    Arrange();
  }
}

bool KeyedStatusBar::IsFreeText(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->freeText;
}

void KeyedStatusBar::SetElideMode(const QString& key, Qt::TextElideMode mode) {
  if (PanelData* p = Find(key)) {
    p->elide = mode == Qt::ElideNone ? Qt::ElideRight : mode;
    SetFreeText(key, true);
  }
}

void KeyedStatusBar::SetRowHeight(int height) {
  rowHeight_ = height;
  Arrange();
  updateGeometry();
}

int KeyedStatusBar::NeededWidth(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? std::max(p->width, Need(*p)) : 0;
}

QString KeyedStatusBar::ToolTip(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->toolTip : QString();
}

void KeyedStatusBar::SetToolTip(const QString& key, const QString& text) {
  if (PanelData* p = Find(key)) {
    p->toolTip = text;
    ShowText(*p, p->label->width());
  }
}

bool KeyedStatusBar::PanelVisible(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->visible;
}

void KeyedStatusBar::SetPanelVisible(const QString& key, bool visible) {
  if (PanelData* p = Find(key)) {
    if (p->visible == visible) return;
    p->visible = visible;
    Arrange();
  }
}

bool KeyedStatusBar::PanelEnabled(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->label->isEnabledTo(this);
}

void KeyedStatusBar::SetPanelEnabled(const QString& key, bool enabled) {
  if (PanelData* p = Find(key)) p->label->setEnabled(enabled);
}

KeyedStatusBar::Bevel KeyedStatusBar::PanelBevel(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->bevel : Bevel::None;
}

void KeyedStatusBar::SetPanelBevel(const QString& key, Bevel bevel) {
  if (PanelData* p = Find(key)) {
    p->bevel = bevel;
    ApplyBevel(p->label, bevel);
    p->need = -1;
    Arrange();
  }
}

int KeyedStatusBar::MinWidth(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->width : 0;
}

void KeyedStatusBar::SetWidth(const QString& key, int width) {
  if (PanelData* p = Find(key)) {
    p->width = width < 0 ? 0 : width;
    Arrange();
  }
}

int KeyedStatusBar::Width(const QString& key) const {
  Settle();
  const PanelData* p = Find(key);
  return p ? p->label->width() : 0;
}

QRect KeyedStatusBar::PanelGeometry(const QString& key) const {
  Settle();
  const PanelData* p = Find(key);
  return p ? p->label->geometry() : QRect();
}

QLabel* KeyedStatusBar::Panel(const QString& key) const {
  Settle();
  const PanelData* p = Find(key);
  return p ? p->label : nullptr;
}

void KeyedStatusBar::SetPicture(const QString& key, const QPixmap& picture) {
  PanelData* p = Find(key);
  if (!p) return;
  if (picture.isNull()) {
    if (p->picture) p->picture->hide();
    p->label->setIndent(-1);
  } else {
    if (!p->picture) {
      p->picture = new QLabel(p->label);
      p->picture->setObjectName(key + QStringLiteral("Picture"));
      p->picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int frame = p->label->frameWidth() + p->label->margin();
    p->picture->setPixmap(picture);
    p->picture->setGeometry(frame, std::max(0, (p->label->sizeHint().height() - picture.height()) / 2),
                            picture.width(), picture.height());
    p->picture->show();
    p->label->setIndent(picture.width() + 2);
  }
  p->need = -1;
  Arrange();
}

bool KeyedStatusBar::HasPicture(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->picture && !p->picture->isHidden();
}

// ---- Layout ---------------------------------------------------------------------------------

int KeyedStatusBar::Chrome(const QLabel* label) {
  // As a label measures itself: frame and margins, and the indent (a framed
  // label without one indents by about half an "x" on each side).
  const QMargins m = label->contentsMargins();
  int chrome = m.left() + m.right() + 2 * label->margin();
  int indent = label->indent();
  if (indent < 0 && label->frameWidth() > 0)
    indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * label->margin();
  if (indent > 0) chrome += indent;
  return chrome;
}

int KeyedStatusBar::Need(const PanelData& p) const {
  // Measured once per text: the views rewrite their panels on every move of
  // the mouse, mostly with the texts they had.
  if (p.need >= 0 && p.needText == p.text) return p.need;
  int need = Chrome(p.label);
  if (!p.text.isEmpty()) {
    const QFontMetrics fm = p.label->fontMetrics();
    need += fm.boundingRect(QRect(0, 0, INT_MAX / 2, 1000), Qt::AlignLeft | Qt::AlignVCenter, p.text).width();
  }
  p.need = need;
  p.needText = p.text;
  return need;
}

void KeyedStatusBar::ShowText(PanelData& p, int width) {
  const int need = Need(p);
  QString shown = p.text;
  const bool elided = width < need && !p.text.isEmpty();
  if (elided) {
    const int room = std::max(0, width - Chrome(p.label));
    shown = p.label->fontMetrics().elidedText(p.text, p.elide, room);
  }
  if (p.label->text() != shown) p.label->setText(shown);
  // A dynamic property set sends the label an event: only when it changes.
  if (p.elided != elided) {
    p.elided = elided;
    p.label->setProperty("elided", elided);
  }
  QString tip = p.toolTip;
  if (elided) tip = tip.isEmpty() ? p.text : tip + QLatin1Char('\n') + p.text;
  if (p.label->toolTip() != tip) p.label->setToolTip(tip);
}

void KeyedStatusBar::Bounds(const PanelData& p, int& want, int& least) const {
  const int need = std::max(p.width, Need(p));
  want = least = need;  // a value keeps its whole text
  // A fixed value panel gives up what its width has beyond its text before
  // the bar takes another row.
  if (!p.freeText && p.size == Size::Fixed) least = Need(p);
  if (p.freeText) {
    // An elided text keeps at least its ellipsis.
    const int ellipsis = Chrome(p.label) + p.label->fontMetrics().horizontalAdvance(QChar(0x2026));
    least = std::min(need, std::max(p.width, ellipsis));
    if (p.size == Size::Fixed || (p.size == Size::Spring && !p.readOut)) want = least = p.width;
  }
  // A width given to the label itself bounds the panel too.
  const int lo = p.label->minimumWidth(), hi = std::max(lo, p.label->maximumWidth());
  want = std::clamp(want, lo, hi);
  least = std::clamp(least, lo, want);
}

int KeyedStatusBar::OneRowWidth() const {
  int width = 2 * margin_, count = 0;
  for (const PanelData& p : panels_) {
    if (!p.visible) continue;
    int want = 0, least = 0;
    Bounds(p, want, least);
    width += want;
    ++count;
  }
  return width + spacing_ * std::max(0, count - 1);
}

std::vector<KeyedStatusBar::Place> KeyedStatusBar::Plan(int barWidth, int* rows) const {
  // Each shown panel's width: what it wants, the least it may shorten to.
  std::vector<Place> places;
  std::vector<int> want, least;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelData& p = panels_[i];
    if (!p.visible) continue;
    int w = 0, l = 0;
    Bounds(p, w, l);
    places.push_back({i, 0, w});
    want.push_back(w);
    least.push_back(l);
  }
  // The panels flow into rows at their least widths, in their order.
  const int room = barWidth - 2 * margin_;
  int row = 0, used = -1;  // -1: an empty row
  for (std::size_t n = 0; n < places.size(); ++n) {
    if (used >= 0 && used + spacing_ + least[n] > room) {
      ++row;
      used = least[n];
    } else {
      used = used < 0 ? least[n] : used + spacing_ + least[n];
    }
    places[n].row = row;
  }
  if (rows) *rows = row + 1;
  // Within a row: the free texts shorten, the widest first, when the row is
  // short; the springs share what is left over.
  for (std::size_t first = 0; first < places.size();) {
    std::size_t end = first;
    int wantSum = 0;
    std::vector<std::size_t> springs, shrinking, fixedValues, readOuts;
    while (end < places.size() && places[end].row == places[first].row) {
      const PanelData& p = panels_[places[end].panel];
      wantSum += want[end];
      if (p.size == Size::Spring) springs.push_back(end);
      if (p.freeText && p.size != Size::Fixed) (p.readOut ? readOuts : shrinking).push_back(end);
      if (!p.freeText && p.size == Size::Fixed) fixedValues.push_back(end);
      ++end;
    }
    const int rowRoom = room - spacing_ * static_cast<int>(end - first - 1);
    std::vector<int> widths = want;
    if (wantSum > rowRoom) {
      int excess = ShortenWidestFirst(widths, least, shrinking, wantSum - rowRoom);
      excess = ShortenWidestFirst(widths, least, fixedValues, excess);
      ShortenWidestFirst(widths, least, readOuts, excess);
    } else if (!springs.empty()) {
      const int springCount = static_cast<int>(springs.size());
      const int each = (rowRoom - wantSum) / springCount;
      int rest = rowRoom - wantSum - each * springCount;
      for (const std::size_t n : springs) {
        const int add = each + (rest > 0 ? 1 : 0);
        if (rest > 0) --rest;
        widths[n] = std::min(widths[n] + add, panels_[places[n].panel].label->maximumWidth());
      }
    }
    for (std::size_t n = first; n < end; ++n) places[n].width = widths[n];
    first = end;
  }
  return places;
}

int KeyedStatusBar::RowContent() const {
  if (rowHeight_ > 0) return std::max(0, rowHeight_ - 2 * margin_);
  int height = 0;
  for (const PanelData& p : panels_) height = std::max(height, p.label->sizeHint().height());
  return height > 0 ? height : fontMetrics().height();
}

int KeyedStatusBar::RowsFor(int width) const {
  int rows = 1;
  Plan(width, &rows);
  return rows;
}

int KeyedStatusBar::heightForWidth(int width) const {
  const int rows = RowsFor(width);
  return 2 * margin_ + rows * RowContent() + (rows - 1) * spacing_;
}

void KeyedStatusBar::Arrange() {
  // A hidden bar (a view being built, a window not shown) is laid out as it
  // shows, or when asked what it shows: the panels and texts a view sets
  // up one by one cost one arrangement, not one each.
  if (!isVisible()) {
    arrangeLater_ = true;
    return;
  }
  ArrangeNow();
}

void KeyedStatusBar::Settle() const {
  if (arrangeLater_) const_cast<KeyedStatusBar*>(this)->ArrangeNow();
}

void KeyedStatusBar::ArrangeNow() {
  arrangeLater_ = false;
  ++arrangements_;
  int rows = 1;
  const std::vector<Place> places = Plan(width(), &rows);
  // One row fills the bar's height; more rows take a row's height each.
  const int content = RowContent();
  const int rowHeight = rows == 1 ? std::max(0, height() - 2 * margin_) : content;
  const int right = width() - margin_;
  int x = margin_, row = -1;
  std::size_t n = 0;
  for (PanelData& p : panels_) {
    if (!p.visible) {
      p.label->hide();
      continue;
    }
    const Place& place = places[n++];
    if (place.row != row) {
      row = place.row;
      x = margin_;
    }
    int w = place.width;
    // Past the right edge (a panel alone wider than the bar): it shortens to
    // what is left, or is left out.
    const bool fits = x + w <= right || x + Chrome(p.label) < right;
    if (x + w > right) w = std::max(0, right - x);
    p.label->setGeometry(x, margin_ + row * (content + spacing_), w, rowHeight);
    p.label->setVisible(fits);
    ShowText(p, w);
    x += w + spacing_;
  }
  const int hint = OneRowWidth();
  if (hint != hintWidth_ || rows != rows_) {
    hintWidth_ = hint;
    updateGeometry();
  }
  if (rows != rows_) {
    rows_ = rows;
    Q_EMIT RowsChanged(rows);
  }
}

QSize KeyedStatusBar::sizeHint() const {
  // One row with every text whole; the height of the rows at the bar's
  // width as it is.
  const int width = OneRowWidth();
  return QSize(width, heightForWidth(this->width() > 0 && isVisible() ? this->width() : width));
}

QSize KeyedStatusBar::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

bool KeyedStatusBar::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      ArrangeNow();
      break;
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      Arrange();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void KeyedStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
  PlaceMessage();
}

void KeyedStatusBar::ShowMessage(const QString& text) {
  if (text == message_) return;
  message_ = text;
  if (!messageLabel_) {
    if (message_.isEmpty()) return;
    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("StatusMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setMargin(1);
    messageLabel_->setAutoFillBackground(true);
    messageLabel_->setProperty("freeText", true);
    ApplyBevel(messageLabel_, Bevel::Sunken);
  }
  PlaceMessage();
  messageLabel_->setVisible(!message_.isEmpty());
  if (!message_.isEmpty()) messageLabel_->raise();
}

void KeyedStatusBar::PlaceMessage() {
  if (!messageLabel_) return;
  messageLabel_->setGeometry(rect().adjusted(margin_, margin_, -margin_, -margin_));
  const int room = std::max(0, messageLabel_->contentsRect().width() - 2 * messageLabel_->margin());
  const QString shown = messageLabel_->fontMetrics().elidedText(message_, Qt::ElideRight, room);
  messageLabel_->setText(shown);
  const bool elided = shown != message_;
  messageLabel_->setProperty("elided", elided);
  messageLabel_->setToolTip(elided ? message_ : QString());
}

void KeyedStatusBar::ApplyBevel(QLabel* label, Bevel bevel) {
  switch (bevel) {
    case Bevel::Sunken:
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case Bevel::Raised:
      label->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case Bevel::None:
      label->setFrameStyle(QFrame::NoFrame);
      break;
  }
}

bool KeyedStatusBar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // A label in another font or style measures its text again.
  if (t == QEvent::FontChange || t == QEvent::StyleChange)
    for (PanelData& p : panels_)
      if (p.label == watched) p.need = -1;
  if (t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
    for (const PanelData& p : panels_) {
      if (p.label != watched) continue;
      // Disabled panels never see mouse events; the check keeps it so for
      // events sent straight to the label.
      if (!p.label->isEnabled()) return false;
      const auto* me = static_cast<QMouseEvent*>(event);
      // A click ends where it began: a release outside the panel is none.
      if (t == QEvent::MouseButtonRelease && !p.label->rect().contains(me->position().toPoint()))
        return false;
      const QString key = p.key;  // the handler may change the panels
      if (t == QEvent::MouseButtonRelease)
        Q_EMIT PanelClick(key, me->button(), me->modifiers());
      else
        Q_EMIT PanelDblClick(key, me->button(), me->modifiers());
      return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

int KeyedStatusBar::PlaceInView(Edge edge, int width, bool shown) {
  if (!shown) return 0;
  const int w = std::max(width, 0);
  const int h = heightForWidth(w);
  const int parentHeight = parentWidget() ? parentWidget()->height() : h;
  setGeometry(0, edge == Edge::Top ? 0 : parentHeight - h, w, h);
  return h;
}

void KeyedStatusBar::RelayOutViewOnRows(QObject* view, std::function<void()> relayout) {
  // One layout step for the view, however many of its bars changed their
  // rows meanwhile: the mark is the view's own.
  static const char* const kQueued = "relayoutOnRowsQueued";
  connect(this, &KeyedStatusBar::RowsChanged, view, [view, relayout = std::move(relayout)] {
    if (view->property(kQueued).toBool()) return;
    view->setProperty(kQueued, true);
    QMetaObject::invokeMethod(
        view,
        [view, relayout] {
          view->setProperty(kQueued, false);
          relayout();
        },
        Qt::QueuedConnection);
  });
}
