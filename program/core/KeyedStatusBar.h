// A status bar of keyed panels ("DateTime", "FileData"), the main window's
// and the views' alike. Interface thread only.
//
// A value (a number with its unit, a time, a phase) is never cut: when one
// row cannot hold the panels at their texts' widths, they flow into more
// rows (heightForWidth, RowsChanged). Only a free text (SetFreeText or an
// elide mode) shortens, the widest first; a panel still too narrow shows its
// text elided with the whole text in its label's tool tip. Text() and
// ToolTip() answer as set. Labels carry the bool properties "readOut",
// "freeText" and "elided". Clicks on a visible, enabled panel are reported
// with its key (PanelClick). Layout rules: docs/design/core.md.
//
//   auto* bar = new KeyedStatusBar(this);
//   bar->AddPanel("DateTime", "Дата и время", KeyedStatusBar::Size::Contents, 7);
//   bar->AddPanel("FileData", "Файл данных", KeyedStatusBar::Size::Spring);
//   connect(bar, &KeyedStatusBar::PanelClick, this, ...);
//   bar->SetElideMode("FileData", Qt::ElideMiddle);   // a free text: a long path keeps its ends
//   bar->SetReadOut("DateTime");                       // a read-out spring wants its text
//   bar->SetText("DateTime", "01.02.2024 10:00:00 ");
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

class KeyedStatusBar : public QWidget {
  Q_OBJECT

 public:
  enum class Bevel { Sunken, Raised, None };
  enum class Size {
    Fixed,     // the panel's width, as set (wider when a value's text needs it)
    Contents,  // as wide as its text, never below its width
    Spring,    // the width the others leave (at least its width)
  };

  explicit KeyedStatusBar(QWidget* parent = nullptr);

  // Adds a panel at the right end; `width` is in pixels (the fixed width, or
  // the minimum of the other rules). Returns its position from 0. A key that
  // is already there gives -1 and adds nothing.
  int AddPanel(const QString& key, const QString& toolTip = QString(), Size size = Size::Contents,
               int width = 0, Bevel bevel = Bevel::Sunken);

  // The gap around the panels and between two panels, in pixels (1 and 2
  // unless set).
  void SetGaps(int margin, int spacing);

  int Count() const { return static_cast<int>(panels_.size()); }
  // Position of a key, -1 when there is no such panel.
  int IndexOf(const QString& key) const;
  QString Key(int index) const;
  bool Has(const QString& key) const { return IndexOf(key) >= 0; }

  // Every accessor ignores an unknown key (and answers empty, false or 0).
  // The whole text, also while the panel shows it elided.
  QString Text(const QString& key) const;
  void SetText(const QString& key, const QString& text);
  // The text as the panel shows it now: the whole text or its elided form.
  QString ShownText(const QString& key) const;
  bool Elided(const QString& key) const;
  // A read-out (the values the user works with: a cursor's time and level);
  // a read-out spring wants its text's width before it takes what is left.
  void SetReadOut(const QString& key, bool readOut = true);
  bool IsReadOut(const QString& key) const;
  // A free text may shorten (see above); a value panel may not.
  void SetFreeText(const QString& key, bool freeText = true);
  bool IsFreeText(const QString& key) const;
  // Where a shortened free text loses its characters (at the right by
  // default); makes the panel a free text.
  void SetElideMode(const QString& key, Qt::TextElideMode mode);
  // The height of one row (as the bar measures it unless set: the panels'
  // text height and the margins).
  void SetRowHeight(int height);
  // The rows the panels take at the bar's width, and at a given width.
  int Rows() const { return RowsFor(width()); }
  int RowsFor(int width) const;
  // The width that shows the panel's whole text (at least its set width).
  int NeededWidth(const QString& key) const;
  QString ToolTip(const QString& key) const;
  void SetToolTip(const QString& key, const QString& text);
  // Visible as set (also while the bar itself is hidden).
  bool PanelVisible(const QString& key) const;
  void SetPanelVisible(const QString& key, bool visible);
  bool PanelEnabled(const QString& key) const;
  void SetPanelEnabled(const QString& key, bool enabled);
  Bevel PanelBevel(const QString& key) const;
  void SetPanelBevel(const QString& key, Bevel bevel);
  // The set width (fixed width or minimum), in pixels. A minimum or maximum
  // width given to a panel's label bounds it as well.
  int MinWidth(const QString& key) const;
  void SetWidth(const QString& key, int width);
  // The width the panel has now in the laid-out bar, in pixels.
  int Width(const QString& key) const;
  QRect PanelGeometry(const QString& key) const;
  // The panel's label (tests, and views that style a panel).
  QLabel* Panel(const QString& key) const;
  // A picture at the left of the panel, before its text (a null pixmap
  // removes it).
  void SetPicture(const QString& key, const QPixmap& picture);
  bool HasPicture(const QString& key) const;

  // ---- The bar in a view ----------------------------------------------------------
  // Every view lays its bars out through these two.
  enum class Edge { Top, Bottom };
  // Places the bar along the top or bottom edge of its parent, from x = 0,
  // `width` wide and as high as its rows at that width; a bar not `shown`
  // stays where it is. Returns the height the bar takes (0 when not shown).
  int PlaceInView(Edge edge, int width, bool shown = true);
  // The view's own layout step, run again from the event queue once for all
  // row changes of the view's bars made before it runs.
  void RelayOutViewOnRows(QObject* view, std::function<void()> relayout);

  // ---- A passing message -----------------------------------------------------------
  // A text laid over the panels while it stands, as a status tip: the reason
  // a greyed command cannot run while the pointer rests on it. The panels
  // keep their texts and show again when it is cleared (an empty text). A
  // text longer than the bar is elided, whole in the label's tool tip.
  void ShowMessage(const QString& text);
  QString Message() const { return message_; }
  // The label that shows it, nullptr before the first message (tests).
  QLabel* MessageLabel() const { return messageLabel_; }

  // How many times the panels were laid out (tests).
  int Arrangements() const { return arrangements_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 Q_SIGNALS:
  // The rows at the bar's width changed (a text grew or shrank).
  void RowsChanged(int rows);
  void PanelClick(const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void PanelDblClick(const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct PanelData {
    QString key;
    QLabel* label = nullptr;
    QLabel* picture = nullptr;  // created with the first picture
    QString text;               // the whole text
    QString toolTip;            // the tip as set
    Size size = Size::Contents;
    int width = 0;
    Bevel bevel = Bevel::Sunken;
    bool visible = true;
    bool readOut = false;
    bool freeText = false;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool elided = false;  // as the label's property says
    // The width of the whole text as last measured (-1: to measure again).
    mutable int need = -1;
    mutable QString needText;
  };
  const PanelData* Find(const QString& key) const;
  PanelData* Find(const QString& key);
  // The label's width beside its text, and the width of the whole text.
  static int Chrome(const QLabel* label);
  int Need(const PanelData& p) const;
  // The width a panel wants and the least it may shorten to.
  void Bounds(const PanelData& p, int& want, int& least) const;
  // Where each shown panel goes at a bar width: its row and its width, in
  // the panels' order.
  struct Place {
    std::size_t panel = 0;
    int row = 0;
    int width = 0;
  };
  std::vector<Place> Plan(int barWidth, int* rows = nullptr) const;
  // The height of one row's panels.
  int RowContent() const;
  // The width of one row with every text whole.
  int OneRowWidth() const;
  // Lays the panels out for the bar's width and elides what must shorten
  // (a hidden bar: when it shows, or is asked what it shows, Settle).
  void Arrange();
  void ArrangeNow();
  void Settle() const;
  void ShowText(PanelData& p, int width);
  static void ApplyBevel(QLabel* label, Bevel bevel);
  // Lays the message over the bar and elides it to its width.
  void PlaceMessage();

  std::vector<PanelData> panels_;
  int margin_ = 1;
  int spacing_ = 2;
  int hintWidth_ = -1;         // the last width sizeHint() answered from
  int rowHeight_ = -1;         // one row's height as set (-1: measured)
  int rows_ = 1;               // the rows at the last arrangement
  bool arrangeLater_ = false;  // hidden since a change that wants arranging
  int arrangements_ = 0;
  QString message_;
  QLabel* messageLabel_ = nullptr;  // created with the first message
};
