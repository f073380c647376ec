// The peer of bench_startup: a minimal Qt program that reads a file. It
// shows a QWidget, read()s the file named by KELVORA_STARTUP_FILE into fresh
// memory, waits for the widget's first paint and writes "ready" (or
// "failed") to its standard output. Its own executable, linked with Qt
// Widgets alone, so that its start pays only what such a program pays.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

[[noreturn]] void ReportReady(bool ok) {
  const char* line = ok ? "ready\n" : "failed\n";
  const ssize_t w = ::write(1, line, std::char_traits<char>::length(line));
  (void)w;
  std::_Exit(ok ? 0 : 1);
}

class PlainWindow : public QWidget {
 public:
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    painted = true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlainWindow w;
  w.resize(1600, 1000);
  w.show();
  const QByteArray path = qgetenv("KELVORA_STARTUP_FILE");
  const int fd = ::open(path.constData(), O_RDONLY);
  if (fd < 0) ReportReady(false);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) ReportReady(false);
  const auto size = static_cast<std::size_t>(end);
  auto data = std::make_unique_for_overwrite<char[]>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t r = ::pread(fd, data.get() + done, size - done, static_cast<off_t>(done));
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  ::close(fd);
  // The bytes are used, so the read cannot be left out.
  volatile char sink = size > 0 ? data[size - 1] : 0;
  (void)sink;
  while (!w.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ReportReady(done == size);
}
