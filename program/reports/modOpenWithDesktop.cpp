#include "reports/modOpenWithDesktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/modClock.h"
#include "core/modLog.h"

namespace {

std::function<bool(const QString&)>& Handler() {
  static std::function<bool(const QString&)> handler;
  return handler;
}

}  // namespace

bool OpenWithDesktop(const QString& path) {
  const bool taken = Handler() ? Handler()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  WriteLog(LogStamp(Now()) + QStringLiteral(", Open report: ") + path +
           (taken ? QString() : QStringLiteral(" (refused by the desktop)")));
  return taken;
}

void SetOpenWithDesktopHandler(std::function<bool(const QString& path)> handler) {
  Handler() = std::move(handler);
}
