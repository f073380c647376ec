#include "core/FrontRequests.h"

#include <sys/time.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr char kRequest[] = "activate\n";
// A connection that has sent more than this without a request line is
// dropped.
constexpr int kLineLimit = 64;

// The socket address of `path`; false when it does not fit.
bool AddressOf(const QByteArray& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return true;
}

void CloseFd(int fd) {
  while (::close(fd) != 0 && errno == EINTR) {
  }
}

}  // namespace

struct FrontRequestListener::Impl {
  int fd = -1;
  QByteArray path;
  std::function<void()> onRequest;
  QObject owner;  // the notifiers' parent
  QSocketNotifier* listening = nullptr;
  struct Connection {
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;
  };
  std::map<int, Connection> connections;

  ~Impl() {
    for (auto& [cfd, c] : connections) {
      delete c.notifier;
      CloseFd(cfd);
    }
    delete listening;
    if (fd >= 0) {
      CloseFd(fd);
      ::unlink(path.constData());
    }
  }

  void Accept() {
    for (;;) {
      const int cfd = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (cfd < 0) {
        if (errno == EINTR) continue;
        return;  // none left (or a connection that went before it was taken)
      }
      auto* n = new QSocketNotifier(static_cast<qintptr>(cfd), QSocketNotifier::Read, &owner);
      connections[cfd] = Connection{n, {}};
      QObject::connect(n, &QSocketNotifier::activated, &owner, [this, cfd] { Read(cfd); });
    }
  }

  void Drop(int cfd) {
    const auto it = connections.find(cfd);
    if (it == connections.end()) return;
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();  // it may be inside its own signal
    connections.erase(it);
    CloseFd(cfd);
  }

  void Read(int cfd) {
    const auto it = connections.find(cfd);
    if (it == connections.end()) return;
    char buf[256];
    const ssize_t got = ::recv(cfd, buf, sizeof buf, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      Drop(cfd);
      return;
    }
    QByteArray& pending = it->second.pending;
    pending.append(buf, got);
    int requests = 0;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      if (pending.left(end + 1) == kRequest) ++requests;
      // Anything else that is a short line is dropped.
      pending.remove(0, end + 1);
    }
    const bool tooLong = pending.size() > kLineLimit;
    if (tooLong) Drop(cfd);
    // Last, with a copy of the handler: it may take a while, turn the event
    // loop, or end the listener.
    const std::function<void()> handler = onRequest;
    for (int r = 0; r < requests; ++r)
      if (handler) handler();
  }
};

FrontRequestListener::FrontRequestListener(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

FrontRequestListener::~FrontRequestListener() = default;

std::unique_ptr<FrontRequestListener> FrontRequestListener::Listen(const QString& path,
                                                                   std::function<void()> onRequest) {
  auto impl = std::make_unique<Impl>();
  impl->path = QFile::encodeName(path);
  impl->onRequest = std::move(onRequest);
  sockaddr_un address;
  if (!AddressOf(impl->path, address)) return nullptr;
  // The socket is made in a folder of its own that only this user may
  // enter, given the user's access alone, and only then moved to its name:
  // no one else can reach it at any moment.
  QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath()) + "/kelvora-socket-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return nullptr;
  const QByteArray made = folder + "/s";
  sockaddr_un madeAddress;
  const auto removeFolder = [&] {
    ::unlink(made.constData());
    ::rmdir(folder.constData());
  };
  if (!AddressOf(made, madeAddress)) {
    removeFolder();
    return nullptr;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    removeFolder();
    return nullptr;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&madeAddress), sizeof madeAddress) != 0 ||
      ::chmod(made.constData(), S_IRWXU) != 0 || ::listen(fd, 16) != 0 ||
      ::rename(made.constData(), impl->path.constData()) != 0) {
    CloseFd(fd);
    removeFolder();
    return nullptr;
  }
  ::rmdir(folder.constData());
  impl->fd = fd;
  Impl* raw = impl.get();
  raw->listening = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, &raw->owner);
  QObject::connect(raw->listening, &QSocketNotifier::activated, &raw->owner, [raw] { raw->Accept(); });
  return std::unique_ptr<FrontRequestListener>(new FrontRequestListener(std::move(impl)));
}

bool SendFrontRequest(const QString& path, int waitMs) {
  sockaddr_un address;
  if (!AddressOf(QFile::encodeName(path), address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The connection waits for room in a listener's full queue, and the
  // request for room to be written, at most waitMs.
  timeval limit{};
  limit.tv_sec = waitMs / 1000;
  limit.tv_usec = static_cast<suseconds_t>(waitMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const auto size = static_cast<std::size_t>(sizeof kRequest - 1);
  const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    ::send(fd, kRequest, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  CloseFd(fd);
  return sent;
}
