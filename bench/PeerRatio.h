// Our call beside its peer (FFTW, memcpy, ...) in the same loop.
//
// The two run alternately, the one going first changing from run to run,
// so a change in the machine's load falls on both alike. Each run times a
// batch of calls; the ratio is ours / peer, given for the fastest run of
// each (ratio_min) and for the median runs (ratio_median).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvora::bench {

struct PeerTimes {
  std::vector<double> ours, peer;  // seconds per call, one entry per run
};

inline double Minimum(std::vector<double> v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 != 0 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Runs `runs` rounds of (prepare, then `calls` timed calls) for ours and
// the peer in turn. `prepare(bool ours)` is not timed (it restores the
// input that the calls change).
template <typename Ours, typename Peer, typename Prepare>
PeerTimes Alternate(int runs, int calls, Ours&& ours, Peer&& peer, Prepare&& prepare) {
  using Clock = std::chrono::steady_clock;
  auto timed = [&](auto& call, bool isOurs) {
    prepare(isOurs);
    const auto t0 = Clock::now();
    for (int c = 0; c < calls; ++c) call();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count() / calls;
  };
  // One round of each, not counted: tables, plans and caches.
  timed(ours, true);
  timed(peer, false);
  PeerTimes t;
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      t.ours.push_back(timed(ours, true));
      t.peer.push_back(timed(peer, false));
    } else {
      t.peer.push_back(timed(peer, false));
      t.ours.push_back(timed(ours, true));
    }
  }
  return t;
}

// Counters ours_us / peer_us (fastest run), ratio_min and ratio_median,
// and one line on standard output for the closing figures.
inline void Report(benchmark::State& state, const std::string& what, const PeerTimes& t) {
  const double oursMin = Minimum(t.ours), peerMin = Minimum(t.peer);
  const double oursMed = Median(t.ours), peerMed = Median(t.peer);
  state.counters["ours_us"] = oursMin * 1e6;
  state.counters["peer_us"] = peerMin * 1e6;
  state.counters["ratio_min"] = peerMin > 0 ? oursMin / peerMin : 0.0;
  state.counters["ratio_median"] = peerMed > 0 ? oursMed / peerMed : 0.0;
  std::printf(
      "%s: ratio min %.3f median %.3f (ours %.1f us, peer %.1f us; medians %.1f us, %.1f us; %zu runs)\n",
      what.c_str(), peerMin > 0 ? oursMin / peerMin : 0.0, peerMed > 0 ? oursMed / peerMed : 0.0,
      oursMin * 1e6, peerMin * 1e6, oursMed * 1e6, peerMed * 1e6, t.ours.size());
  std::fflush(stdout);
}

}  // namespace kelvora::bench
