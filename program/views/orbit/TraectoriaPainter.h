// Draws an orbit scene on any QPainter device (window, copy canvas, printer, test image): aliased,
// in the painter's font, over the background the device holds.
#pragma once

#include <cstdint>
#include <limits>

class QPainter;
struct TraectoriaScene;

// The whole picture; with upToSample below the orbit window's end (the
// replay) the trace and the phase marks only as far as that sample, and no
// crosses and no dart yet.
void PaintTraectoria(QPainter& painter, const TraectoriaScene& scene,
                     std::int32_t upToSample = std::numeric_limits<std::int32_t>::max());
// The part of the trace and the phase marks of the samples after
// `afterSample` up to `upToSample` (the replay's next step).
void PaintTraectoriaSamples(QPainter& painter, const TraectoriaScene& scene, std::int32_t afterSample,
                            std::int32_t upToSample);
