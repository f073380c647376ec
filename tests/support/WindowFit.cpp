#include "support/WindowFit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/FormHost.h"

namespace fit {

namespace {

// The widest line of a text in a font.
int TextWidth(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

int Lines(const QString& text) { return static_cast<int>(text.count(QLatin1Char('\n'))) + 1; }

// The text a button shows: mnemonics removed ("&&" stays one '&').
QString ShownButtonText(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

QString PlainLabelText(const QLabel* label) {
  const QString t = label->text();
  const bool rich =
      label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(t));
  if (!rich) return t;
  QTextDocument doc;
  doc.setHtml(t);
  return doc.toPlainText();
}

// A shortened read-out that says so: it shows "…" and its tool tip holds the
// part before it (and so, as the rule is, the whole text).
bool ElidedWithToolTip(const QString& shown, const QString& toolTip) {
  const qsizetype dots = shown.indexOf(QChar(0x2026));
  if (dots < 0 || toolTip.isEmpty()) return false;
  return toolTip.contains(shown.left(dots).trimmed());
}

QString NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
  // A control without a name: its parent's name, its class and its text.
  QString name;
  if (const QWidget* p = w->parentWidget(); p && !p->objectName().isEmpty()) name = p->objectName() + "/";
  name += QString::fromLatin1(w->metaObject()->className());
  QString text;
  if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  if (!text.isEmpty()) name += "[" + text.left(24) + "]";
  return name;
}

// The part of the control (in its own coordinates' size) that its parents
// up to the window let be seen; a scroll area's contents are taken as whole
// (they scroll).
QSize VisibleSize(const QWidget* w, const QWidget* window) {
  QRect r = w->rect();
  const QWidget* child = w;
  for (const QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        area && p == area->viewport())
      break;
    r = QRect(child->mapTo(p, r.topLeft()), r.size()) & p->rect();
    if (r.isEmpty()) return QSize(0, 0);
    if (p == window) break;
  }
  return r.size();
}

int VisibleWidth(const QWidget* w, const QWidget* window) { return VisibleSize(w, window).width(); }

class Checker {
 public:
  Checker(QWidget* window, const QString& name) : window_(window), name_(name) {}

  std::vector<Offender> Run() {
    Visit(window_);
    return std::move(found_);
  }

 private:
  void Add(const QWidget* w, const QString& where, const QString& text, int missing, const QString& what) {
    Offender o;
    o.window = name_;
    o.control = where.isEmpty() ? NameOf(w) : NameOf(w) + where;
    o.text = text;
    o.missing = missing;
    o.what = what;
    found_.push_back(o);
  }

  // A text that needs `need` pixels of the control's `avail`, cut further by
  // its parents; `extra` is the control's width beside the text.
  void CheckWidth(const QWidget* w, const QString& text, int need, int avail, int extra,
                  const QString& toolTip) {
    if (ElidedWithToolTip(text, toolTip)) return;
    const int cut = std::max(0, w->width() - VisibleWidth(w, window_));
    const int missing = std::max(need - avail, need + extra - (w->width() - cut));
    if (missing > 0)
      Add(w, QString(), text, missing,
          cut > 0 ? QStringLiteral("cut by the window") : QStringLiteral("width"));
  }

  // A status panel that holds a value shows its whole text, tool tip or
  // not; only a free text (a path, a name) may shorten. The whole text of a
  // shortened panel is the last line of its tool tip.
  bool ValuePanelCut(const QLabel* l) {
    if (!l->property("elided").toBool() || l->property("freeText").toBool()) return false;
    const QString whole = l->toolTip().split(QLatin1Char('\n')).last();
    const int need = TextWidth(l->fontMetrics(), whole);
    const int avail = l->contentsRect().width() - 2 * l->margin();
    Add(l, QString(), whole, std::max(1, need - avail), QStringLiteral("value cut"));
    return true;
  }

  void CheckLabel(const QLabel* l) {
    const QString text = PlainLabelText(l);
    if (text.trimmed().isEmpty()) return;
    if (ValuePanelCut(l)) return;
    const QFontMetrics fm = l->fontMetrics();
    const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    if (indent < 0) indent = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // The indent lies on the aligned side only (as the label lays it out).
    if (!(l->alignment() & (Qt::AlignLeft | Qt::AlignRight))) indent = 0;
    if (l->wordWrap()) {
      // Wrapped text: the lines it needs at its width must be there.
      const int need = l->heightForWidth(l->width());
      if (need > l->height() + fm.height() / 2)
        Add(l, QString(), text, need - l->height(), QStringLiteral("height"));
      return;
    }
    const int need = TextWidth(fm, text);
    CheckWidth(l, text, need, cr.width() - indent, l->width() - cr.width() + indent, l->toolTip());
    if (cr.height() < (fm.height() * Lines(text) * 3) / 4)
      Add(l, QString(), text, fm.height() * Lines(text) - cr.height(), QStringLiteral("height"));
  }

  void CheckButton(QAbstractButton* b) {
    const QString text = ShownButtonText(b->text());
    if (text.isEmpty()) return;
    const QFontMetrics fm = b->fontMetrics();
    const int textWidth = TextWidth(fm, text);
    QStyle* style = b->style();
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.text = b->text();
      opt.icon = b->icon();
      opt.iconSize = b->iconSize();
      const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
      const QRect contents = style->subElementRect(
          check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
      int avail = contents.width();
      if (!b->icon().isNull()) avail -= b->iconSize().width() + 4;
      CheckWidth(b, text, textWidth, avail, b->width() - avail, b->toolTip());
    } else if (qobject_cast<QPushButton*>(b)) {
      const int frame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
      int avail = b->width() - frame;
      if (!b->icon().isNull()) avail -= b->iconSize().width() + 4;
      CheckWidth(b, text, textWidth, avail, b->width() - avail, b->toolTip());
    } else if (auto* t = qobject_cast<QToolButton*>(b)) {
      if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull()) return;
      const int avail = b->width() - 6;
      CheckWidth(b, text, textWidth, avail, 6, b->toolTip());
    } else {
      return;
    }
    if (b->height() < (fm.height() * 3) / 4)
      Add(b, QString(), text, fm.height() - b->height(), QStringLiteral("height"));
  }

  void CheckGroup(QGroupBox* g) {
    const QString text = ShownButtonText(g->title());
    if (text.isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int textWidth = TextWidth(g->fontMetrics(), text);
    const int avail = std::min(label.width(), g->width() - label.left());
    CheckWidth(g, text, textWidth, avail, g->width() - avail, g->toolTip());
    // A box whose contents do not get the height they need.
    if (g->layout() && g->height() < g->layout()->minimumSize().height())
      Add(g, QString(), text, g->layout()->minimumSize().height() - g->height(), QStringLiteral("collapsed"));
  }

  void CheckHeader(QHeaderView* h) {
    QAbstractItemModel* model = h->model();
    if (!model) return;
    QStyle* style = h->style();
    const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const QFontMetrics fm = h->fontMetrics();
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i)) continue;
      const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const int need = TextWidth(fm, text) + margin;
      const int avail = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
      if (need > avail)
        Add(h, QStringLiteral("[section %1]").arg(i), text, need - avail, QStringLiteral("width"));
    }
  }

  void CheckCells(QTableView* t) {
    QAbstractItemModel* model = t->model();
    if (!model) return;
    QStyle* style = t->style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    const int rows = std::min(model->rowCount(t->rootIndex()), 200);
    const int cols = model->columnCount(t->rootIndex());
    for (int c = 0; c < cols; ++c) {
      if (t->isColumnHidden(c)) continue;
      for (int r = 0; r < rows; ++r) {
        if (t->isRowHidden(r)) continue;
        const QModelIndex index = model->index(r, c, t->rootIndex());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QFont font = t->font();
        if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
        // The cell lays its text out at its fractional width and shortens
        // it with "…" past the width less the grid line; a text of several
        // lines needs the width of its widest and the height of them all.
        const QFontMetricsF fm(font);
        qreal widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
          widest = std::max(widest, fm.horizontalAdvance(line));
        int need = static_cast<int>(std::ceil(widest)) + margin + (t->showGrid() ? 1 : 0);
        if (const int lines = Lines(text); lines > 1) {
          // The cell lays each line out on whole pixels, and shortens the
          // last one that does not fit above the grid line.
          const int height = lines * static_cast<int>(std::ceil(fm.lineSpacing())) + (t->showGrid() ? 1 : 0);
          if (height > t->rowHeight(r))
            Add(t, QStringLiteral("[%1,%2]").arg(r).arg(c), text, height - t->rowHeight(r),
                QStringLiteral("height"));
        }
        if (index.data(Qt::CheckStateRole).isValid())
          need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, t) + margin;
        if (!index.data(Qt::DecorationRole).isNull()) need += t->iconSize().width() + margin;
        int avail = 0;
        for (int k = 0; k < std::max(1, t->columnSpan(r, c)); ++k) avail += t->columnWidth(c + k);
        if (need <= avail) continue;
        if (ElidedWithToolTip(text, index.data(Qt::ToolTipRole).toString()) ||
            index.data(Qt::ToolTipRole).toString().contains(text))
          continue;
        Add(t, QStringLiteral("[%1,%2]").arg(r).arg(c), text, need - avail, QStringLiteral("width"));
      }
    }
  }

  // A table laid out to hold its columns in its width (property
  // "fitsWidth") does not scroll sideways, hiding the columns past its edge.
  void CheckSideways(QTableView* t) {
    if (!t->property("fitsWidth").toBool()) return;
    const QScrollBar* bar = t->horizontalScrollBar();
    if (!bar->isVisibleTo(window_) || bar->maximum() <= bar->minimum()) return;
    Add(t, QString(), QString(), std::max(1, t->horizontalHeader()->length() - t->viewport()->width()),
        QStringLiteral("scrolls sideways"));
  }

  // A drop-down list, one the user may also type into included: each of its
  // items fits the field it is shown in.
  void CheckCombo(QComboBox* c) {
    // A list of free texts (paths) shortens them in the field; the list's
    // tool tip holds the chosen one whole, each item's its own.
    if (!c->isEditable() && c->property("freeText").toBool()) {
      for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i, Qt::ToolTipRole).toString() != c->itemText(i))
          Add(c, QStringLiteral("[item %1]").arg(i), c->itemText(i), 1, QStringLiteral("no whole tool tip"));
      if (c->count() > 0 && c->toolTip() != c->currentText())
        Add(c, QString(), c->currentText(), 1, QStringLiteral("no whole tool tip"));
      return;
    }
    if (c->isEditable()) {
      const QLineEdit* e = c->lineEdit();
      if (!e) return;
      const QFontMetrics fm = e->fontMetrics();
      int widest = -1, need = 0;
      for (int i = 0; i < c->count(); ++i)
        if (const int w = TextWidth(fm, c->itemText(i)); w > need) widest = i, need = w;
      const int avail = e->width() - e->textMargins().left() - e->textMargins().right() - 4;
      if (widest >= 0 && need > avail)
        Add(c, QStringLiteral("[item %1]").arg(widest), c->itemText(widest), need - avail,
            QStringLiteral("width"));
      return;
    }
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // The widest item stands for all.
    const QFontMetrics fm = c->fontMetrics();
    int widest = -1, need = 0;
    for (int i = 0; i < c->count(); ++i) {
      int w = TextWidth(fm, c->itemText(i));
      if (!c->itemIcon(i).isNull()) w += c->iconSize().width() + 4;
      if (w > need) widest = i, need = w;
    }
    const int avail = field.width() - 2;
    if (widest >= 0 && need > avail)
      Add(c, QStringLiteral("[item %1]").arg(widest), c->itemText(widest), need - avail,
          QStringLiteral("width"));
  }

  // A read-only text box shows its whole text (it is read, not typed), and
  // so does a text box that holds a number (a value the engineer reads
  // before changing it).
  void CheckEditText(QLineEdit* e) {
    if (e->text().isEmpty() || e->property("freeText").toBool()) return;
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d[\\d ]*([.,]\\d*)?([eE][-+]?\\d+)?$"));
    if (!e->isReadOnly() && !number.match(e->text().trimmed()).hasMatch()) return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    const int avail = contents.width() - m.left() - m.right() - 4;  // the box's own margin of 2 a side
    CheckWidth(e, e->text(), TextWidth(e->fontMetrics(), e->text()), avail, e->width() - avail, e->toolTip());
  }

  // A read-only text box of a dialog shows its whole text without being
  // scrolled, unless it is a reading pane (its scroll bar always shown, or
  // the property "freeText").
  void CheckTextBox(QAbstractScrollArea* box) {
    const bool readOnly = qobject_cast<QPlainTextEdit*>(box)
                              ? static_cast<QPlainTextEdit*>(box)->isReadOnly()
                              : qobject_cast<QTextEdit*>(box) && static_cast<QTextEdit*>(box)->isReadOnly();
    if (!readOnly || box->property("freeText").toBool()) return;
    if (box->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) return;
    const QScrollBar* bar = box->verticalScrollBar();
    if (bar->maximum() <= bar->minimum()) return;
    const QString text = qobject_cast<QPlainTextEdit*>(box) ? static_cast<QPlainTextEdit*>(box)->toPlainText()
                                                            : static_cast<QTextEdit*>(box)->toPlainText();
    // The lines the box scrolls by, in pixels of its font.
    const int lines = bar->maximum() - bar->minimum();
    const int missing = qobject_cast<QPlainTextEdit*>(box) ? lines * box->fontMetrics().lineSpacing() : lines;
    Add(box, QString(), text.section(QLatin1Char('\n'), -1), missing, QStringLiteral("text scrolled"));
  }

  // A control with a text that the window cuts off at the bottom (below
  // the fold of a window too small for its contents).
  void CheckBelowFold(const QWidget* w) {
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w))
      text = PlainLabelText(l);
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
      text = ShownButtonText(b->text());
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
      text = ShownButtonText(g->title());
    else if (const auto* e = qobject_cast<const QLineEdit*>(w))
      text = e->text();
    else
      return;
    if (text.trimmed().isEmpty() || w->height() <= 0) return;
    const QSize seen = VisibleSize(w, window_);
    if (seen.width() == 0 || seen.height() >= w->height()) return;
    // Only what the window's bottom takes counts: the control starts inside
    // the window.
    Add(w, QString(), text, w->height() - seen.height(), QStringLiteral("cut by the window (height)"));
  }

  // Input controls and sliders squeezed to nothing.
  void CheckCollapsed(const QWidget* w) {
    const bool input = qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QLineEdit*>(w) ||
                       qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
    if (!input) return;
    if (qobject_cast<const QAbstractScrollArea*>(w->parentWidget())) return;  // a scroll area's own bars
    const int small = std::min(w->width(), w->height());
    const int least = std::min(8, std::min(w->minimumSizeHint().width(), w->minimumSizeHint().height()));
    if (small < least) Add(w, QString(), QString(), least - small, QStringLiteral("collapsed"));
  }

  // A window the engineer cannot widen holds its title whole in its title
  // bar: the title in the interface's font, bold (as window managers set
  // it), beside the window's icon and its buttons (room for four, each a
  // little wider than the line is high).
  void CheckTitle(const QWidget* w) {
    if (!w->isWindow() || w->minimumWidth() != w->maximumWidth() || w->windowTitle().isEmpty()) return;
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics fm(font);
    const int need = fm.horizontalAdvance(w->windowTitle()) + 4 * (fm.height() + 6);
    if (need > w->width())
      Add(w, QStringLiteral("[title]"), w->windowTitle(), need - w->width(), QStringLiteral("width"));
  }

  void Visit(QWidget* w) {
    if (w != window_ && !w->isVisibleTo(window_)) return;
    if (w == window_) CheckTitle(w);
    if (auto* l = qobject_cast<QLabel*>(w)) {
      CheckLabel(l);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      CheckButton(b);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      CheckGroup(g);
    } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
      CheckHeader(h);
    } else if (auto* t = qobject_cast<QTableView*>(w)) {
      CheckCells(t);
      CheckSideways(t);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      CheckCombo(c);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      CheckEditText(e);
    } else if (auto* box = qobject_cast<QAbstractScrollArea*>(w)) {
      CheckTextBox(box);
    }
    if (w != window_) CheckBelowFold(w);
    CheckCollapsed(w);
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      // Windows of their own (and the main window's child windows) are
      // checked on their own.
      if (child && !child->isWindow() && !qobject_cast<QMdiSubWindow*>(child)) Visit(child);
    }
  }

  QWidget* window_;
  QString name_;
  std::vector<Offender> found_;
};

}  // namespace

std::vector<Offender> Check(QWidget* window, const QString& windowName) {
  if (!window) return {};
  window->ensurePolished();
  return Checker(window, windowName).Run();
}

namespace {

// The frame a window manager puts around the window: the frame the platform
// reports, or before there is one a border and a title bar of the style's
// height (as the program allows for).
QMargins FrameOnScreen(const QWidget* w) { return formhost::FrameOf(w); }

// A control the engineer works: a button, or anything that takes the focus.
bool IsControl(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w)) return true;
  return w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

std::vector<Offender> CheckOnScreen(QWidget* window, const QString& windowName, const QRect& screen,
                                    bool placed) {
  std::vector<Offender> found;
  if (!window) return found;
  auto add = [&](const QString& control, const QString& text, int missing, const QString& what) {
    Offender o;
    o.window = windowName;
    o.control = control;
    o.text = text;
    o.missing = std::max(1, missing);
    o.what = what;
    found.push_back(o);
  };
  // The part of the window (its own coordinates) that the screen shows.
  QRect shown = window->rect();
  if (window->isWindow() && !screen.isEmpty()) {
    const QMargins frame = FrameOnScreen(window);
    const QSize outer = window->size().grownBy(frame);
    if (outer.width() > screen.width())
      add(NameOf(window), window->windowTitle(), outer.width() - screen.width(),
          QStringLiteral("window wider than the screen (%1 px with its frame)").arg(outer.width()));
    if (outer.height() > screen.height())
      add(NameOf(window), window->windowTitle(), outer.height() - screen.height(),
          QStringLiteral("window taller than the screen (%1 px with its frame)").arg(outer.height()));
    shown &= QRect(0, 0, screen.width() - frame.left() - frame.right(),
                   screen.height() - frame.top() - frame.bottom());
    // The frame stands at the window's place (move() places the frame).
    const QRect outerPlace(window->pos(), outer);
    if (placed && window->isVisible() && !screen.contains(outerPlace)) {
      const int below = outerPlace.bottom() - screen.bottom(), right = outerPlace.right() - screen.right();
      const int above = screen.top() - outerPlace.top(), left = screen.left() - outerPlace.left();
      add(NameOf(window), window->windowTitle(), std::max({below, right, above, left}),
          QStringLiteral("window placed past the screen's free area (frame %1,%2 %3x%4 on %5,%6 %7x%8)")
              .arg(outerPlace.x())
              .arg(outerPlace.y())
              .arg(outerPlace.width())
              .arg(outerPlace.height())
              .arg(screen.x())
              .arg(screen.y())
              .arg(screen.width())
              .arg(screen.height()));
    }
  }
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (!c->isVisibleTo(window) || !IsControl(c) || c->width() <= 0 || c->height() <= 0) continue;
    // Not in a window of its own (a child window of the area is looked at
    // on its own).
    bool own = true;
    for (const QWidget* p = c; p && p != window; p = p->parentWidget())
      if (p->isWindow() || qobject_cast<const QMdiSubWindow*>(p)) own = false;
    if (!own) continue;
    // What of it can be brought into sight: clipped by each parent up to
    // the window; inside a scroll area, whatever the area scrolls to.
    QRect r = c->rect();
    int lostWidth = 0, lostHeight = 0;
    QString cutBy;
    auto lose = [&](const QRect& was, const QRect& kept, const QString& by) {
      if (kept.size() == was.size()) return;
      lostWidth += was.width() - kept.width();
      lostHeight += was.height() - kept.height();
      if (cutBy.isEmpty()) cutBy = by;
    };
    const QWidget* child = c;
    for (const QWidget* p = c->parentWidget(); p; child = p, p = p->parentWidget()) {
      if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
          area && p == area->viewport()) {
        // The area scrolls each way its scroll bar may show; the control
        // comes into sight as far as the viewport holds it.
        r = QRect(child->mapTo(p, r.topLeft()), r.size());
        const QRect viewport = p->rect();
        QRect v = viewport;
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
          v.setLeft(std::min(v.left(), r.left()));
          v.setRight(std::max(v.right(), r.right()));
        }
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
          v.setTop(std::min(v.top(), r.top()));
          v.setBottom(std::max(v.bottom(), r.bottom()));
        }
        const QRect seen = r & v;
        lose(r, seen, NameOf(area));
        r = QRect(viewport.topLeft(), seen.size().boundedTo(viewport.size()));
        if (r.isEmpty()) break;
        continue;
      }
      const QRect mapped(child->mapTo(p, r.topLeft()), r.size());
      if (p != window) {
        r = mapped & p->rect();
        lose(mapped, r, NameOf(p));
      } else {
        const QRect inWindow = mapped & p->rect();
        lose(mapped, inWindow, QStringLiteral("the window"));
        r = inWindow & shown;
        lose(inWindow, r, QStringLiteral("the screen"));
      }
      if (r.isEmpty() || p == window) break;
    }
    if (lostWidth <= 0 && lostHeight <= 0 && !r.isEmpty()) continue;
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(c)) text = ShownButtonText(b->text());
    add(NameOf(c), text, std::max(lostWidth, lostHeight),
        (r.isEmpty() ? QStringLiteral("out of reach, cut by ")
                     : QStringLiteral("partly out of reach, cut by ")) +
            cutBy);
  }
  return found;
}

std::string Describe(const std::vector<Offender>& offenders) {
  std::ostringstream out;
  for (const Offender& o : offenders) {
    out << "  " << o.window.toStdString() << " / " << o.control.toStdString() << ": " << o.missing
        << " px short (" << o.what.toStdString() << ")";
    if (!o.text.isEmpty()) out << " \"" << o.text.left(80).toStdString() << "\"";
    out << "\n";
  }
  return out.str();
}

}  // namespace fit
