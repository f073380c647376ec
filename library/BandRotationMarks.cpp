// The revolution the marks give (library-internal to the rotation): walked from the marks' median
// spacing, a doubled or lost pulse counted, and among a few marks the line of revolutions that
// holds them best, stray pulses dropped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BandRotation.h"

namespace kelvora::bands {
namespace {

// The kept marks walked from mark `start` on: each later mark a whole number of revolutions of
// `spacing` from the last one kept, within a quarter of one; counts[i] its revolution.
void WalkMarks(const std::vector<std::int64_t>& v, std::size_t start, double spacing,
               std::vector<std::int64_t>& kept, std::vector<std::int64_t>& counts) {
  kept.assign(1, v[start]);
  counts.assign(1, 0);
  for (std::size_t i = start + 1; i < v.size(); ++i) {
    const auto gap = static_cast<double>(v[i] - kept.back());
    const double turns = std::round(gap / spacing);
    if (turns < 1.0 || std::fabs(gap - turns * spacing) > 0.25 * spacing) continue;
    kept.push_back(v[i]);
    counts.push_back(counts.back() + static_cast<std::int64_t>(turns));
  }
}

// The line through marks v against their revolutions n (least squares): the frame of
// revolution 0 and the frames a revolution.
bool LineThrough(const std::vector<std::int64_t>& v, const std::vector<std::int64_t>& n, double* origin,
                 double* period) {
  const auto count = static_cast<double>(v.size());
  double mc = 0.0, mm = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    mc += static_cast<double>(n[i]);
    mm += static_cast<double>(v[i] - v[0]);
  }
  mc /= count;
  mm /= count;
  double scc = 0.0, scm = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double dc = static_cast<double>(n[i]) - mc;
    scc += dc * dc;
    scm += dc * (static_cast<double>(v[i] - v[0]) - mm);
  }
  if (!(scc > 0.0) || !(scm > 0.0)) return false;
  *period = scm / scc;
  *origin = static_cast<double>(v[0]) + mm - *period * mc;
  return true;
}

// Each revolution's mark nearest the line origin + n period, within `reach` frames of it (a
// tenth of a revolution unless told): the marks into `near`, their n into `turns`.
void NearestMarks(const std::vector<std::int64_t>& v, double origin, double period, std::vector<std::int64_t>& near,
                  std::vector<std::int64_t>& turns, double reach = -1.0) {
  near.clear();
  turns.clear();
  if (reach < 0.0) reach = 0.1 * period;
  double last = 0.0;  // the distance of the last mark taken
  for (const std::int64_t m : v) {
    const double n = std::round((static_cast<double>(m) - origin) / period);
    const double r = std::fabs(static_cast<double>(m) - origin - n * period);
    if (r > reach) continue;
    if (!turns.empty() && turns.back() == static_cast<std::int64_t>(n)) {
      if (r < last) {
        near.back() = m;
        last = r;
      }
      continue;
    }
    near.push_back(m);
    turns.push_back(static_cast<std::int64_t>(n));
    last = r;
  }
}

// Student's t at 99.9 % (two-sided) for 1..10 degrees of freedom; the last for more.
constexpr double kStudent999[10] = {636.6, 31.6, 12.9, 8.61, 6.87, 5.96, 5.41, 5.04, 4.78, 4.59};

// A mark off the line the others give (a stray pulse near a revolution that holds no mark, or
// one whose weight pulls the line): the mark farthest from the line through the others, beyond
// 1.5 t times their own distance from it (their root mean square, t at 99.9 % for their degrees
// of freedom, 1.5 for the reach of a line beyond its points) and two frames (marks on whole
// frames, read through the line's reach). Dropped while five marks or more are held (the
// others' spread then has two degrees of freedom or more); true when one was. The line without a
// mark comes from the line through all of them: its miss there is the mark's own over 1 - h (h
// its leverage), the others' squares the sum less the mark's squared over 1 - h.
bool DropStrays(std::vector<std::int64_t>& near, std::vector<std::int64_t>& turns) {
  bool dropped = false;
  while (near.size() >= 5) {
    double o = 0.0, p = 0.0;
    if (!LineThrough(near, turns, &o, &p)) break;
    const auto count = static_cast<double>(near.size());
    double mean = 0.0;
    for (const std::int64_t n : turns) mean += static_cast<double>(n);
    mean /= count;
    double spread = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < near.size(); ++i) {
      const double dn = static_cast<double>(turns[i]) - mean;
      spread += dn * dn;
      const double r = static_cast<double>(near[i]) - o - static_cast<double>(turns[i]) * p;
      squares += r * r;
    }
    const double t = kStudent999[std::min<std::size_t>(near.size() - 3, 10) - 1];
    std::size_t worst = near.size();
    double worstShare = 1.0;
    for (std::size_t i = 0; i < near.size(); ++i) {
      const double dn = static_cast<double>(turns[i]) - mean;
      const double keep = 1.0 - (1.0 / count + dn * dn / spread);
      if (!(keep > 0.0)) continue;
      const double r = static_cast<double>(near[i]) - o - static_cast<double>(turns[i]) * p;
      const double others = std::max(0.0, squares - r * r / keep);
      const double off = std::fabs(r) / keep;
      const double share = off / (1.5 * t * std::sqrt(others / (count - 3.0)) + 2.0);
      if (share > worstShare) {
        worstShare = share;
        worst = i;
      }
    }
    if (worst == near.size()) break;
    near.erase(near.begin() + static_cast<std::ptrdiff_t>(worst));
    turns.erase(turns.begin() + static_cast<std::ptrdiff_t>(worst));
    dropped = true;
  }
  return dropped;
}

// How well a line of revolutions holds the marks: the revolutions between its first and last
// marks that hold a mark less those that hold none (a lost pulse), the marks' squared distances
// from it (in revolutions, a difference of a thousandth's square or more, or of half a frame's on
// a revolution of over 500 frames, where a doubled pulse a few frames from the true mark misses
// by less than a thousandth) breaking a tie.
struct Hold {
  bool any = false;
  std::int64_t score = 0;
  double miss = 0.0;
  double tie = 1e-6;
  bool Beats(const Hold& other) const {
    return any && (!other.any || score > other.score ||
                   (score == other.score && miss < other.miss - std::min(tie, other.tie)));
  }
};

// A pulse's edge read a few frames early or late; what of a revolution a mark may lie from its line
// beside that (a unit whose speed moves a little over the record), and at most.
constexpr double kPulseReachFrames = 6.0, kSpeedReach = 0.02, kMostReach = 0.1;
// How near its line a mark of a steady unit lies: within 6 frames (a pulse's edge read a few
// frames early or late) and 2 % of a revolution (a unit whose speed moves a little over the
// record). A line that holds marks only further off is not the marks' revolution.
double HeldReach(double period) {
  return std::min(kMostReach * period, kPulseReachFrames + kSpeedReach * period);
}

// The line from origin + n period drawn again through the marks within `HeldReach` of it, the
// strays among them dropped (`DropStrays`), twice: into origin and period, the marks held into
// `near` and their revolutions into `turns`.
Hold HoldMarks(const std::vector<std::int64_t>& v, double* origin, double* period, std::vector<std::int64_t>& near,
               std::vector<std::int64_t>& turns) {
  Hold out;
  double o = *origin, p = *period;
  for (int pass = 0; pass < 2; ++pass) {
    NearestMarks(v, o, p, near, turns, HeldReach(p));
    DropStrays(near, turns);
    if (near.size() < 2 || !LineThrough(near, turns, &o, &p)) return out;
  }
  out.any = true;
  out.score = 2 * static_cast<std::int64_t>(near.size()) - (turns.back() - turns.front() + 1);
  for (std::size_t i = 0; i < near.size(); ++i) {
    const double r = (static_cast<double>(near[i]) - o) / p - static_cast<double>(turns[i]);
    out.miss += r * r;
  }
  out.tie = std::min(1e-6, 0.25 / (p * p));
  *origin = o;
  *period = p;
  return out;
}

// At most this many marks are weighed pair by pair (a record of more marks with a few strays
// among them has its median spacing right).
constexpr std::size_t kPairedMostMarks = 32;
// The revolutions two marks may lie apart beyond the marks between them (pulses lost between).
constexpr std::int64_t kLostBetween = 3;

// The line of revolutions that holds the marks best (`HoldMarks`), where a stray pulse or two
// among a few marks move their median spacing off the revolution: every pair of marks, with
// every number of revolutions between them that the marks between allow, gives a line to start
// from. `hold` is the line to beat on entry (the walk's), the best on return; true when a pair's
// line beat it.
bool LineOfMostMarks(const std::vector<std::int64_t>& v, double* origin, double* period, Hold* hold,
                     std::vector<std::int64_t>& kept, std::vector<std::int64_t>& counts) {
  bool better = false;
  std::vector<std::int64_t> near, turns;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      const auto most = static_cast<std::int64_t>(j - i) + kLostBetween;
      for (std::int64_t n = 1; n <= most; ++n) {
        double o = static_cast<double>(v[i]), p = static_cast<double>(v[j] - v[i]) / static_cast<double>(n);
        if (p < 2.0) break;
        const Hold h = HoldMarks(v, &o, &p, near, turns);
        if (!h.Beats(*hold)) continue;
        better = true;
        *hold = h;
        *origin = o;
        *period = p;
        kept = near;
        counts = turns;
      }
    }
  }
  return better;
}

}  // namespace

bool DescribesARotation(const Revolution& revolution, std::int64_t markCount) {
  const std::vector<std::int64_t>& v = revolution.kept;
  const std::vector<std::int64_t>& n = revolution.counts;
  if (!revolution.found || v.size() != n.size() || v.size() < 2) return false;
  // A unit's pulses are most of the marks (strays no more than the pulses held) and come at most
  // of the revolutions they span (pulses lost at most a third of them). Marks at random, some of
  // which fall near whole revolutions of their median spacing, are held at under half of them,
  // or are many to a revolution.
  const auto held = static_cast<std::int64_t>(v.size());
  if (2 * held < markCount || 3 * held < 2 * (n.back() - n.front() + 1)) return false;
  // Each kept mark's miss of the chord through its neighbours: a unit's speed hardly changes over
  // a few revolutions, however it moves over the record, so the misses are its pulses' own scatter
  // (a pulse's reach, a tenth of a revolution at most, and the frames' rounding). Misses spread
  // evenly over those have a variance of reach^2 / 3 + 1 / 12 (frames^2), the miss of a mark w of
  // the way between its neighbours' revolutions 1 + w^2 + (1 - w)^2 of it: their mean square may
  // exceed it by a chi-square's mean plus six of its deviations.
  const double reach = std::min(kMostReach * revolution.period, kPulseReachFrames);
  const double scatter = reach * reach / 3.0 + 1.0 / 12.0;
  double sum = 0.0;
  std::size_t misses = 0;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    const auto span = static_cast<double>(n[i + 1] - n[i - 1]);
    if (!(span > 0.0)) return false;
    const double w = static_cast<double>(n[i] - n[i - 1]) / span;
    const double miss = static_cast<double>(v[i]) -
                        (static_cast<double>(v[i - 1]) + w * static_cast<double>(v[i + 1] - v[i - 1]));
    sum += miss * miss / (1.0 + w * w + (1.0 - w) * (1.0 - w));
    ++misses;
  }
  const auto k = static_cast<double>(misses);
  return sum <= (k + 6.0 * std::sqrt(2.0 * k)) * scatter;
}

Revolution RevolutionOfMarks(std::int64_t frames, std::int32_t markCount, const std::int32_t* marks) {
  Revolution out;
  if (marks == nullptr || markCount < 2) return out;
  std::vector<std::int64_t> v;
  for (std::int32_t i = 0; i < markCount; ++i) {
    const std::int64_t m = marks[i];
    if (m >= 0 && m < frames && (v.empty() || m > v.back())) v.push_back(m);
  }
  if (v.size() < 2) return out;
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < v.size(); ++i) gaps.push_back(v[i] - v[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  const auto spacing = static_cast<double>(gaps[gaps.size() / 2]);
  // Walked from each of the first three marks (one of them may be a doubled pulse): the walk
  // keeping the most marks.
  std::vector<std::int64_t> kept, counts, bestKept, bestCounts;
  for (std::size_t start = 0; start < std::min<std::size_t>(3, v.size() - 1); ++start) {
    WalkMarks(v, start, spacing, kept, counts);
    if (kept.size() > bestKept.size()) {
      bestKept = kept;
      bestCounts = counts;
    }
  }
  double origin = 0.0, period = 0.0;
  const bool walked = bestKept.size() >= 2 && LineThrough(bestKept, bestCounts, &origin, &period);
  std::vector<std::int64_t> keptMarks;  // the marks the line was last drawn through, when not the walk's
  if (walked) {
    // A walk keeps a doubled pulse that falls near a revolution in place of the true mark after
    // it: each revolution takes again the mark nearest the line, within a tenth of a revolution
    // of it, and the line is drawn again through them (twice). A unit whose marks stray further
    // from one revolution keeps the walk's.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::int64_t> near, turns;
      NearestMarks(v, origin, period, near, turns);
      if (near.size() < 2 || 2 * near.size() < bestKept.size()) break;
      double o = 0.0, p = 0.0;
      if (!LineThrough(near, turns, &o, &p)) break;
      origin = o;
      period = p;
      keptMarks = near;
      bestCounts = turns;
      for (std::int64_t& n : bestCounts) n -= turns.front();
    }
  }
  if (v.size() <= kPairedMostMarks) {
    // Among a few marks a stray pulse or two may move the median spacing off the revolution, or
    // be taken by the walk and pull its line. Unless the walk's line holds a mark at every
    // revolution and none that lies off the line the others give, the line that holds the marks
    // best is taken: the walk's (its strays dropped), or one from a pair of marks that holds them
    // better.
    std::vector<std::int64_t> near, turns;
    bool held = false, clean = false;
    if (walked) {
      NearestMarks(v, origin, period, near, turns);
      held = near.size() == v.size() && !DropStrays(near, turns);
      clean = held && turns.back() - turns.front() + 1 == static_cast<std::int64_t>(near.size());
    }
    if (!clean) {
      double o = origin, p = period;
      Hold hold;
      if (walked) hold = HoldMarks(v, &o, &p, near, turns);
      // A walk that held every mark yields only to a line that holds them better, not as well.
      if (held) hold.miss = -1.0;
      const bool paired = LineOfMostMarks(v, &o, &p, &hold, near, turns);
      if (!hold.any) return out;
      // A walk that held every mark (pulses lost between) keeps its line unless a pair's beat it.
      if (paired || !held) {
        origin = o;
        period = p;
        keptMarks = near;
        bestCounts = turns;
        for (std::int64_t& n : bestCounts) n -= turns.front();
      }
    }
  } else if (!walked) {
    return out;
  }
  out.origin = origin;
  out.period = period;
  out.spanned = static_cast<double>(bestCounts.back());
  out.kept = keptMarks.empty() ? bestKept : keptMarks;
  out.counts = bestCounts;
  out.found = true;
  return out;
}

}  // namespace kelvora::bands
