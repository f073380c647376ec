// The interface thread's event timing for the run benchmarks: every
// outermost event handler timed in wall and thread CPU time (the
// application object below), by what it was for, and the stretches and
// turns of the event loop between event boundaries.
#pragma once

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// What the event handlers of the interface thread did between two pump
// ticks: every outermost handler is timed (the application object below).
struct HandlerTimes {
  double allMs = 0;  // all handlers together
  // The largest ones (at most kKept), largest first: time and what it was.
  static constexpr std::size_t kKept = 4;
  std::vector<std::pair<double, QString>> largest;
  void Add(double ms, const QString& what) {
    allMs += ms;
    if (largest.size() == kKept && ms <= largest.back().first) return;
    auto at = std::find_if(largest.begin(), largest.end(), [ms](const auto& h) { return h.first < ms; });
    largest.insert(at, {ms, what});
    if (largest.size() > kKept) largest.pop_back();
  }
  QString Text() const {
    QStringList parts;
    for (const auto& [ms, what] : largest) parts << QStringLiteral("%1 ms %2").arg(ms, 0, 'f', 1).arg(what);
    return parts.join(QStringLiteral(", "));
  }
};
inline HandlerTimes gHandlers;

// The longest handlers of a part of the run by what they were for, in wall
// time and in the interface thread's own CPU time (CLOCK_THREAD_CPUTIME_ID:
// the time it waited for a core on a busy machine is not in it): the
// longest of each and how many took over 50 ms in each clock (handlers of
// 10 ms or more in either).
struct NamedHandlers {
  struct Named {
    double longestMs = 0, longestCpuMs = 0;
    int over50 = 0, over50Cpu = 0;
  };
  std::map<QString, Named> byName;
  void Add(double ms, double cpuMs, const QString& what) {
    Named& n = byName[what];
    n.longestMs = std::max(n.longestMs, ms);
    n.longestCpuMs = std::max(n.longestCpuMs, cpuMs);
    n.over50 += ms > 50;
    n.over50Cpu += cpuMs > 50;
  }
  // The program's handlers together (the benchmark's own probe and check
  // left out).
  Named All() const {
    Named all;
    for (const auto& [what, n] : byName) {
      if (what == QLatin1String("benchmark probe and check")) continue;
      all.longestMs = std::max(all.longestMs, n.longestMs);
      all.longestCpuMs = std::max(all.longestCpuMs, n.longestCpuMs);
      all.over50 += n.over50;
      all.over50Cpu += n.over50Cpu;
    }
    return all;
  }
  QString Text() const {
    std::vector<std::pair<QString, Named>> all(byName.begin(), byName.end());
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.second.longestMs > b.second.longestMs; });
    QStringList parts;
    for (std::size_t i = 0; i < all.size() && i < 5; ++i)
      parts << QStringLiteral("%1 ms (thread CPU %2 ms) %3 (%4 over 50 ms, %5 in thread CPU)")
                   .arg(all[i].second.longestMs, 0, 'f', 1)
                   .arg(all[i].second.longestCpuMs, 0, 'f', 1)
                   .arg(all[i].first)
                   .arg(all[i].second.over50)
                   .arg(all[i].second.over50Cpu);
    return parts.isEmpty() ? QStringLiteral("none of 10 ms or more") : parts.join(QStringLiteral(", "));
  }
};
inline NamedHandlers* gNamed = nullptr;  // the part of the run under way, if any
inline QElapsedTimer gHandlerClock;
inline qint64 gHandlerStart = -1;  // start of the outermost handler running now, ns
inline qint64 gCountFrom = 0;      // handler time before this was counted already, ns
inline qint64 gCpuCountFrom = 0;   // the same in the thread's CPU time

// The interface thread's CPU time, ns.
inline qint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64{t.tv_sec} * 1000000000 + t.tv_nsec;
}
inline qint64 gHandlerCpuStart = 0;  // the thread's CPU time at the start of the outermost handler

// The stretches of the interface thread between two event boundaries (a
// handler's start or end at any depth: a command that waits for a worker
// while the event loop turns inside it ends a stretch at every event it
// delivers): the longest in thread CPU time, and the wall time it took
// (which includes any rest in which the thread waited for nothing).
// An event boundary: the receiver's class, the event type, and whether the
// handler began (true) or ended there.
struct Boundary {
  const char* className = "the command";
  QEvent::Type type = QEvent::None;
  bool begins = true;
};
struct Stretches {
  qint64 lastWall = 0, lastCpu = 0;
  double longestCpuMs = 0, wallOfLongestMs = 0;
  // The boundaries around the longest stretch.
  Boundary last, longestFrom, longestTo;
  void Mark(const Boundary& at = Boundary{}) {
    const qint64 wall = gHandlerClock.nsecsElapsed(), cpu = ThreadCpuNs();
    if (lastWall > 0 && (cpu - lastCpu) / 1e6 > longestCpuMs) {
      longestCpuMs = (cpu - lastCpu) / 1e6;
      wallOfLongestMs = (wall - lastWall) / 1e6;
      longestFrom = last;
      longestTo = at;
    }
    lastWall = wall;
    lastCpu = cpu;
    last = at;
  }
  static QString Text(const Boundary& b) {
    if (b.type == QEvent::None) return QString::fromLatin1(b.className);
    return QStringLiteral("%1 of %2 (event %3)")
        .arg(b.begins ? QStringLiteral("start") : QStringLiteral("end"))
        .arg(QString::fromLatin1(b.className))
        .arg(static_cast<int>(b.type));
  }
  // Where the longest stretch began and ended.
  QString Where() const { return Text(longestFrom) + QStringLiteral(" to ") + Text(longestTo); }
  // Of the open's turns: the outermost handlers of the longest turn that
  // took 0.5 ms or more of thread CPU, with that time.
  QString longestHandlers;
};
inline Stretches* gStretches = nullptr;  // the part of the run whose stretches are measured, if any
// The outermost handlers of the turn under way while the open's turns are
// measured, and their thread CPU time.
inline QStringList* gTurnHandlers = nullptr;

// The turns of the event loop are counted as stretches too (Stretches),
// marked by a 1 ms timer that ticks at every turn that finds it due (a
// nested turn inside a command included): the longest time between two
// ticks in the interface thread's CPU time, and its wall time. Unlike a
// stretch between events, a command that sends events itself (a window
// resized, a layout set) without turning the loop stays one piece: neither
// a repaint nor a key is answered in it.
using LoopTurns = Stretches;

// What an event was for, taken before it is handled (a handler may delete
// its receiver): the pump's timer, the probe, else the receiver's class and
// the event type.
struct HandlerWhat {
  const char* className = "";
  QString objectName;
  QEvent::Type type = QEvent::None;
  QString Name() const {
    if (objectName == QLatin1String("TimerRecord")) return QStringLiteral("pump tick");
    if (objectName == QLatin1String("probe")) return QStringLiteral("benchmark probe and check");
    QString name = QString::fromLatin1(className);
    if (type == QEvent::MetaCall) return name + QStringLiteral(" (queued call)");
    if (type == QEvent::UpdateRequest) return name + QStringLiteral(" (update request)");
    return name + QStringLiteral(" (event %1)").arg(static_cast<int>(type));
  }
};

class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) return Nested(receiver, event);
    const HandlerWhat what{receiver->metaObject()->className(), receiver->objectName(), event->type()};
    gHandlerStart = gHandlerClock.nsecsElapsed();
    gHandlerCpuStart = ThreadCpuNs();
    const bool r = Nested(receiver, event);
    const double ms = (gHandlerClock.nsecsElapsed() - std::max(gHandlerStart, gCountFrom)) / 1e6;
    const double cpuMs = (ThreadCpuNs() - std::max(gHandlerCpuStart, gCpuCountFrom)) / 1e6;
    gHandlerStart = -1;
    if (ms >= 0.5 || gHandlers.largest.size() < HandlerTimes::kKept)
      gHandlers.Add(ms, what.Name());
    else
      gHandlers.allMs += ms;
    if (gNamed && (ms >= 10 || cpuMs >= 10)) gNamed->Add(ms, cpuMs, what.Name());
    if (gTurnHandlers && cpuMs >= 0.5)
      gTurnHandlers->append(QStringLiteral("%1 %2").arg(cpuMs, 0, 'f', 1).arg(what.Name()));
    return r;
  }

 private:
  bool Nested(QObject* receiver, QEvent* event) {
    ++depth_;
    const char* className = receiver->metaObject()->className();
    const QEvent::Type type = event->type();
    if (gStretches) gStretches->Mark({className, type, true});
    struct Down {
      int& d;
      const char* className;
      QEvent::Type type;
      ~Down() {
        --d;
        if (gStretches) gStretches->Mark({className, type, false});
      }
    } down{depth_, className, type};
    return QApplication::notify(receiver, event);
  }
  int depth_ = 0;
};
