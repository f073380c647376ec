#include "core/FormHost.h"

#include <QMdiSubWindow>
#include <map>

#include "core/modViewHooks.h"

namespace formhost {

namespace {

std::map<const bool*, std::function<void()>>& Unloaders() {
  static std::map<const bool*, std::function<void()>> m;
  return m;
}

}  // namespace

void RegisterUnloader(const bool* flag, std::function<void()> unload) {
  Unloaders()[flag] = std::move(unload);
}

bool UnloadByFlag(const bool* flag) {
  if (!flag || !*flag) return false;
  const auto it = Unloaders().find(flag);
  if (it == Unloaders().end()) return false;
  it->second();
  return true;
}

void Dispose(QWidget* w) {
  if (!w) return;
  // An unloaded window's rebuild procedures are never called again.
  UnregisterViewHooksOf(w);
  // Hidden at once, so the window is gone for the user and for every check
  // of visible windows; the object itself goes when control is back in the
  // event loop, which is safe whoever called (one of its own slots too).
  // A view inside the main window's multi-document area goes with its frame.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
    frame->hide();
    frame->deleteLater();
    return;
  }
  w->hide();
  w->deleteLater();
}

}  // namespace formhost
