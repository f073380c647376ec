/*
 * Splits a scene into what lies under the traces and what is drawn over it, and compares or copies
 * either half. Each half is a field list that hands pairs of fields to a functor: a comparing one
 * sends them to the Same overloads, a copying one assigns them. Size and emptiness stand in both
 * lists, so either half can be judged without the other. Copying both halves into one scene needs
 * CopyBackdrop first, because it cuts the channels down to one at most and CopyOver then puts them
 * back whole.
 */
#include "signalview/SignalSceneDiff.h"

#include <algorithm>
#include <vector>

namespace {

bool Same(const ScenePen& a, const ScenePen& b) {
  return a.color == b.color && a.width == b.width && a.style == b.style;
}
bool Same(const SceneStroke& a, const SceneStroke& b) { return Same(a.pen, b.pen) && a.lines == b.lines; }
bool Same(const SceneText& a, const SceneText& b) {
  return a.at == b.at && a.color == b.color && a.text == b.text;
}
// Overloads for the element types must stand above this template: they are in the unnamed
// namespace, where argument-dependent lookup for the global scene types does not find later ones.
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  // The four-iterator form makes lists of different length unequal instead of reading past the
  // shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return Same(x, y); });
}
// Fallback for types with their own ==, such as QFont or bool; doubles must match exactly.
template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}

// The backdrop's part of a scene, field by field: `each` gets the fields of
// `a` and `b` in pairs (one list for the comparison and the copy).
template <typename A, typename B, typename F>
void BackdropFields(A& a, B& b, F&& each) {
  each(a.size, b.size);
  each(a.empty, b.empty);
  each(a.font, b.font);
  each(a.hasUnrecorded, b.hasUnrecorded);
  each(a.unrecorded, b.unrecorded);
  each(a.unrecordedColor, b.unrecordedColor);
  each(a.centreLine, b.centreLine);
  each(a.phaseLines, b.phaseLines);
  each(a.zeroLine, b.zeroLine);
  each(a.grid, b.grid);
  each(a.gridLabels, b.gridLabels);
  each(a.markers, b.markers);
  each(a.markerTexts, b.markerTexts);
}

// The first channel's layers under its trace are the backdrop's too.
template <typename A, typename B, typename F>
void UnderTraceFields(A& a, B& b, F&& each) {
  each(a.scale, b.scale);
  each(a.scaleTexts, b.scaleTexts);
  each(a.thresholds, b.thresholds);
  each(a.thresholdTexts, b.thresholdTexts);
}

bool Same(const signalgeo::BandColumns& a, const signalgeo::BandColumns& b) {
  return a.x1 == b.x1 && a.x2 == b.x2;
}
bool Same(const FilterNotice& a, const FilterNotice& b) {
  return a.box == b.box && a.textAt == b.textAt && a.text == b.text;
}
// A channel's layers but its trace's points.
bool SameLayers(const ChannelScene& a, const ChannelScene& b) {
  return a.channel == b.channel && a.color == b.color && a.lineWidth == b.lineWidth && a.mode == b.mode &&
         Same(a.scale, b.scale) && Same(a.scaleTexts, b.scaleTexts) && Same(a.thresholds, b.thresholds) &&
         Same(a.thresholdTexts, b.thresholdTexts) && a.squares == b.squares && Same(a.alarm, b.alarm);
}

// What a pass draws over the backdrop, field by field, the channels' traces
// included (compared apart).
template <typename A, typename B, typename F>
void OverFields(A& a, B& b, F&& each) {
  each(a.size, b.size);
  each(a.empty, b.empty);
  each(a.beginPoint, b.beginPoint);
  each(a.recordPosition, b.recordPosition);
  each(a.hasBand, b.hasBand);
  each(a.band, b.band);
  each(a.hasFilterNotice, b.hasFilterNotice);
  each(a.filterNotice, b.filterNotice);
  each(a.frame, b.frame);
  // Remarks are placed by these.
  each(a.pixelsPerSample, b.pixelsPerSample);
  each(a.viewBegin, b.viewBegin);
}

}  // namespace

bool SameBackdrop(const SignalScene& a, const SignalScene& b) {
  // The counts may differ, say 2 against 5, since the backdrop takes layers from the first channel
  // alone.
  bool same = a.channels.empty() == b.channels.empty();
  auto each = [&same](const auto& x, const auto& y) { same = same && Same(x, y); };
  BackdropFields(a, b, each);
  if (same && !a.channels.empty()) UnderTraceFields(a.channels.front(), b.channels.front(), each);
  return same;
}

void CopyBackdrop(const SignalScene& from, SignalScene& to) {
  auto each = [](const auto& x, auto& y) { y = x; };
  BackdropFields(from, to, each);
  // The default channel wipes what the target's first one held, its trace included. `from` must be
  // another scene, or its layers would be lost here.
  to.channels.assign(from.channels.empty() ? 0 : 1, ChannelScene{});
  if (!from.channels.empty()) UnderTraceFields(from.channels.front(), to.channels.front(), each);
}

bool SameOver(const SignalScene& a, const SignalScene& b) {
  // Compared first, so that the loop below cannot index past the end of b's channels.
  bool same = a.channels.size() == b.channels.size();
  OverFields(a, b, [&same](const auto& x, const auto& y) { same = same && Same(x, y); });
  for (std::size_t i = 0; same && i < a.channels.size(); ++i) same = SameLayers(a.channels[i], b.channels[i]);
  return same;
}

void CopyOver(const SignalScene& from, SignalScene& to) {
  OverFields(from, to, [](const auto& x, auto& y) { y = x; });
  // This brings the trace points too, which SameOver leaves out: its true says nothing about them.
  to.channels = from.channels;
}
