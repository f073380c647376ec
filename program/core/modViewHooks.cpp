/*
 * Keeps one slot per hook in a function-static array: registering fills it, calling runs a copy of
 * its procedure, and unregistering or the owner's destruction empties it.
 */
#include "core/modViewHooks.h"

#include <QObject>
#include <QPointer>
#include <array>

namespace {

struct Slot {
  QPointer<QObject> owner;
  const QObject* raw = nullptr;  // the owner's address, to match its destroyed signal
  QMetaObject::Connection gone;
  ViewHookFn fn;
};

std::array<Slot, static_cast<std::size_t>(ViewHook::Count)>& Slots() {
  static std::array<Slot, static_cast<std::size_t>(ViewHook::Count)> s;
  return s;
}

Slot* SlotOf(ViewHook hook) {
  const auto i = static_cast<std::size_t>(hook);
  // Count and values beyond it give null, taken as no hook.
  return i < Slots().size() ? &Slots()[i] : nullptr;
}

void Clear(Slot& s) {
  // Otherwise an owner registering the same hook again would gather a connection each time.
  if (s.gone) QObject::disconnect(s.gone);
  s = Slot{};
}

}  // namespace

void RegisterViewHook(ViewHook hook, QObject* owner, ViewHookFn fn) {
  Slot* s = SlotOf(hook);
  if (!s || !owner) return;
  Clear(*s);
  s->owner = owner;
  s->raw = owner;
  s->fn = std::move(fn);
  s->gone = QObject::connect(owner, &QObject::destroyed, [hook, owner] {
    Slot* t = SlotOf(hook);
    // QPointer is already null when destroyed is emitted, so the plain address is compared; a slot
    // since taken by another owner stays.
    if (t && t->raw == owner) *t = Slot{};
  });
}

void UnregisterViewHook(ViewHook hook) {
  if (Slot* s = SlotOf(hook)) Clear(*s);
}

void UnregisterViewHooksOf(const QObject* owner) {
  for (Slot& s : Slots())
    if (owner && s.raw == owner) Clear(s);
}

bool HasViewHook(ViewHook hook) {
  const Slot* s = SlotOf(hook);
  return s && s->owner && s->fn;
}

bool CallViewHook(ViewHook hook, int argument) {
  if (!HasViewHook(hook)) return false;
  // A copy: the procedure may unload its own window (and the slot with it).
  ViewHookFn fn = SlotOf(hook)->fn;
  fn(argument);
  return true;
}
