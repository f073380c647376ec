// What a line edit lets in: the key filters of numeric fields and the
// selection of the whole text on focus. User-interface thread only.
#include "core/LineEditInput.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <utility>

// The checks run in order: control codes and digits are settled first and never need the field;
// only the comma and the signs look at its text, caret and selection.
std::int16_t KeyAsciiNumeric(std::int16_t keyAscii, const QLineEdit* box) {
  if (keyAscii <= 26) return keyAscii;
  const char16_t c = static_cast<char16_t>(keyAscii);
  if (c >= u'0' && c <= u'9') return keyAscii;
  if (!box) return 0;
  const QString text = box->text();
  const qsizetype selLength = box->selectedText().size();
  // selectionStart() is -1 without a selection, so the caret then stands for the place where the
  // character would go.
  const qsizetype selStart = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
  // An empty field counts as wholly selected (0 == 0). A partial selection does not: in "12,5"
  // with "12," selected, 3 is not 4, so another comma is refused.
  const bool allSelected = selLength == text.size();
  if (c == u',') return (allSelected || !text.contains(QLatin1Char(','))) ? keyAscii : 0;
  if (c == u'-' || c == u'+') {
    if (selStart != 0) return 0;
    // Either sign blocks both: with the caret before "-5", "+" is refused until the whole text is
    // selected.
    const bool hasSign = text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'));
    return (allSelected || !hasSign) ? keyAscii : 0;
  }
  return 0;
}

namespace {

class NumericKeyFilter : public QObject {
 public:
  NumericKeyFilter(QLineEdit* box, std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter)
      : QObject(box), filter_(std::move(filter)) {
    // InstallKeyAsciiFilter finds an earlier filter by this name, so the two must stay the same.
    setObjectName(QStringLiteral("KeyAsciiNumeric"));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.size() != 1) return false;
    const char16_t c = text[0].unicode();
    if (c < 32 || c == 127) return false;  // control characters: the field's own keys
    // Outside ASCII nothing may enter; any code above 26 that is no digit,
    // sign or comma is swallowed.
    const std::int16_t code = c < 128 ? static_cast<std::int16_t>(c) : std::int16_t{255};
    // Only zero or non-zero counts: true stops the key press, while false lets the original event
    // through, so a different code returned by the filter does not replace the character.
    return filter_(code, qobject_cast<QLineEdit*>(watched)) == 0;
  }

 private:
  std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter_;
};

}  // namespace

void InstallKeyAsciiNumeric(QLineEdit* box, bool withBox) {
  if (withBox)
    InstallKeyAsciiFilter(box, KeyAsciiNumeric);
  else
    InstallKeyAsciiFilter(box,
                          [](std::int16_t code, const QLineEdit*) { return KeyAsciiNumeric(code, nullptr); });
}

void InstallKeyAsciiFilter(QLineEdit* box,
                           std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter) {
  // Both installers end here, so whichever filter comes first stays. Only direct children are
  // searched, because the filter is a child of the box.
  if (!box || !filter ||
      box->findChild<QObject*>(QStringLiteral("KeyAsciiNumeric"), Qt::FindDirectChildrenOnly))
    return;
  box->installEventFilter(new NumericKeyFilter(box, std::move(filter)));
}

namespace {

class SelectOnFocusFilter : public QObject {
 public:
  // The box is both parent and watched object, so the filter lives exactly as long as the box
  // needs it.
  explicit SelectOnFocusFilter(QLineEdit* box) : QObject(box), box_(box) {
    setObjectName(QStringLiteral("SelectAllOnFocus"));
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::FocusIn) {
      box_->selectAll();
      // A click that gave the focus places the caret afterwards: select again.
      QTimer::singleShot(0, box_, [b = box_] {
        // By the time the queued call runs the focus may have moved on, and the field is then left
        // alone. With the box as context, the call is dropped if the box is destroyed first.
        if (b->hasFocus()) b->selectAll();
      });
    }
    // The event always goes on, so the line edit still does its own focus handling.
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (!box || box->findChild<QObject*>(QStringLiteral("SelectAllOnFocus"), Qt::FindDirectChildrenOnly))
    return;
  new SelectOnFocusFilter(box);
}
