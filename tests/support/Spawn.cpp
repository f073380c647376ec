/*
 * Runs a program to its end and collects its standard output, standard error and exit code. The
 * child is spawned with a pipe on each stream, both pipes are drained together under one deadline,
 * and the child is reaped before the result is returned. When a pipe or the spawn fails, the
 * result comes back with started not set.
 */
#include "support/Spawn.h"

#include "support/TestWaits.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

ProgramRun RunProgram(const QString& program, const QStringList& args) {
  ProgramRun run;
  std::vector<std::string> words{QFile::encodeName(program).toStdString()};
  for (const QString& a : args) words.push_back(a.toLocal8Bit().toStdString());
  // These pointers borrow the strings' storage, so words must be complete before this point and
  // outlive the spawn.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  // Close-on-exec drops the child's original pipe ends, while the copies made by dup2 lack the
  // flag and stay open as its streams.
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned == 0) {
    run.started = true;
    // Both pipes read until the program closes them (a full pipe would
    // stop it), within the run's bound: past it the program is ended.
    const auto end = std::chrono::steady_clock::now() + WaitBound(kRunBound);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray* into[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid, SIGKILL);
        run.timedOut = true;
        break;
      }
      if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          into[i]->append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
          // poll ignores a negative descriptor, so a finished pipe no longer wakes the loop while
          // the other is still read.
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, such as the SIGKILL above, has no exit status, so exitCode keeps
    // its initial value.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return run;
}

}  // namespace testsupport
