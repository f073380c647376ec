#include "core/KeyedStatusBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

KeyedStatusBar::KeyedStatusBar(QWidget* parent) : QWidget(parent) {
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(2);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int KeyedStatusBar::AddPanel(const QString& key, const QString& toolTip, Size size, int width, Bevel bevel) {
  if (Has(key)) return -1;
  PanelData p;
  p.key = key;
  p.size = size;
  p.width = width < 0 ? 0 : width;
  p.bevel = bevel;
  p.label = new QLabel(this);
  p.label->setObjectName(key);
  p.label->setToolTip(toolTip);
  p.label->setTextFormat(Qt::PlainText);
  p.label->setMargin(1);
  p.label->installEventFilter(this);
  ApplyBevel(p.label, bevel);
  ApplySize(p);
  layout_->addWidget(p.label, p.size == Size::Spring ? 1 : 0);
  panels_.push_back(p);
  return Count() - 1;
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
  return p ? p->label->text() : QString();
}

void KeyedStatusBar::SetText(const QString& key, const QString& text) {
  if (PanelData* p = Find(key)) {
    p->label->setText(text);
    ApplySize(*p);
  }
}

QString KeyedStatusBar::ToolTip(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->label->toolTip() : QString();
}

void KeyedStatusBar::SetToolTip(const QString& key, const QString& text) {
  if (PanelData* p = Find(key)) p->label->setToolTip(text);
}

bool KeyedStatusBar::PanelVisible(const QString& key) const {
  const PanelData* p = Find(key);
  return p && !p->label->isHidden();
}

void KeyedStatusBar::SetPanelVisible(const QString& key, bool visible) {
  if (PanelData* p = Find(key)) p->label->setHidden(!visible);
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
  }
}

int KeyedStatusBar::MinWidth(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->width : 0;
}

void KeyedStatusBar::SetWidth(const QString& key, int width) {
  if (PanelData* p = Find(key)) {
    p->width = width < 0 ? 0 : width;
    ApplySize(*p);
  }
}

int KeyedStatusBar::Width(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->label->width() : 0;
}

QRect KeyedStatusBar::PanelGeometry(const QString& key) const {
  const PanelData* p = Find(key);
  return p ? p->label->geometry() : QRect();
}

QLabel* KeyedStatusBar::Panel(const QString& key) const {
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
  ApplySize(*p);
}

bool KeyedStatusBar::HasPicture(const QString& key) const {
  const PanelData* p = Find(key);
  return p && p->picture && !p->picture->isHidden();
}

void KeyedStatusBar::ApplySize(PanelData& p) {
  switch (p.size) {
    case Size::Fixed:
      p.label->setFixedWidth(p.width);
      break;
    case Size::Contents:
      p.label->setMinimumWidth(p.width);
      p.label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
      break;
    case Size::Spring:
      p.label->setMinimumWidth(p.width);
      p.label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      break;
  }
  p.label->updateGeometry();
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
