// A status bar of keyed panels, the main window's and the views' alike.
//
// Each panel is addressed by its key ("DateTime", "FileData"); it has a text,
// a tool tip, a visible and an enabled state, a bevel (sunken, raised or
// none) and a size rule: a fixed width, its contents' width with a minimum,
// or a spring that takes the width the other panels leave. A click on a
// visible, enabled panel is reported with its key, the mouse button and the
// keyboard modifiers; a disabled panel reports nothing.
//
//   auto* bar = new KeyedStatusBar(this);
//   bar->AddPanel("DateTime", "Дата и время", KeyedStatusBar::Size::Contents, 7);
//   bar->AddPanel("FileData", "Файл данных", KeyedStatusBar::Size::Spring);
//   connect(bar, &KeyedStatusBar::PanelClick, this, ...);
//   bar->SetText("DateTime", "01.02.2024 10:00:00 ");
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLabel;

class KeyedStatusBar : public QWidget {
  Q_OBJECT

 public:
  enum class Bevel { Sunken, Raised, None };
  enum class Size {
    Fixed,     // the panel's width, as set
    Contents,  // as wide as its text, never below its width
    Spring,    // the width the others leave (at least its width)
  };

  explicit KeyedStatusBar(QWidget* parent = nullptr);

  // Adds a panel at the right end; `width` is in pixels (the fixed width, or
  // the minimum of the other rules). Returns its position from 0. A key that
  // is already there gives -1 and adds nothing.
  int AddPanel(const QString& key, const QString& toolTip = QString(), Size size = Size::Contents,
               int width = 0, Bevel bevel = Bevel::Sunken);

  int Count() const { return static_cast<int>(panels_.size()); }
  // Position of a key, -1 when there is no such panel.
  int IndexOf(const QString& key) const;
  QString Key(int index) const;
  bool Has(const QString& key) const { return IndexOf(key) >= 0; }

  // Every accessor ignores an unknown key (and answers empty, false or 0).
  QString Text(const QString& key) const;
  void SetText(const QString& key, const QString& text);
  QString ToolTip(const QString& key) const;
  void SetToolTip(const QString& key, const QString& text);
  // Visible as set (also while the bar itself is hidden).
  bool PanelVisible(const QString& key) const;
  void SetPanelVisible(const QString& key, bool visible);
  bool PanelEnabled(const QString& key) const;
  void SetPanelEnabled(const QString& key, bool enabled);
  Bevel PanelBevel(const QString& key) const;
  void SetPanelBevel(const QString& key, Bevel bevel);
  // The set width (fixed width or minimum), in pixels.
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

 Q_SIGNALS:
  void PanelClick(const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void PanelDblClick(const QString& key, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PanelData {
    QString key;
    QLabel* label = nullptr;
    QLabel* picture = nullptr;  // created with the first picture
    Size size = Size::Contents;
    int width = 0;
    Bevel bevel = Bevel::Sunken;
  };
  const PanelData* Find(const QString& key) const;
  PanelData* Find(const QString& key);
  void ApplySize(PanelData& p);
  static void ApplyBevel(QLabel* label, Bevel bevel);

  QHBoxLayout* layout_ = nullptr;
  std::vector<PanelData> panels_;
};
