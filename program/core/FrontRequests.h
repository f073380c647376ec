// Requests between copies of the program on one machine: a later copy asks
// the running one to come to the front. The running copy listens on a
// stream socket of the local domain, a file that only its user may reach;
// a request is the line "activate\n".
//
// Std, POSIX and Qt Core only (the listener's notifications come through
// the event loop of the thread that made it).
#pragma once

#include <QString>
#include <functional>
#include <memory>

class FrontRequestListener {
 public:
  // Listens at `path`, replacing a socket file left there (the caller holds
  // the lock that makes it the running copy); `onRequest` runs for each
  // request line. nullptr when the socket cannot be made.
  static std::unique_ptr<FrontRequestListener> Listen(const QString& path, std::function<void()> onRequest);
  // Stops listening, drops the open connections and removes the file.
  ~FrontRequestListener();
  FrontRequestListener(const FrontRequestListener&) = delete;
  FrontRequestListener& operator=(const FrontRequestListener&) = delete;

 private:
  struct Impl;
  explicit FrontRequestListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d;
};

// Sends one request to the listener at `path`. False when nothing listens
// there or the connection was not made within `waitMs`.
bool SendFrontRequest(const QString& path, int waitMs);
