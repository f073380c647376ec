// The place, direction and sensor name of a channel taken from the name an
// imported file gives it. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

// The first entry of PlaceNames found in the name (in table order, letter
// case counting) becomes the channel's place, else the whole name; the same
// with DirectNames for the direction; the sensor name is the whole name.
void SetChannelPlaceFromName(const QString& name, std::int32_t channel);
