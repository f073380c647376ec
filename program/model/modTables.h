// The constant vocabulary of the system: type names, input ranges, scale steps, the palette and
// default colours, sensor places, directions, operating modes, stations, background gradients.
#pragma once

#include <QString>
#include <cstdint>

#include "model/VbArray.h"

// InitTables builds them once at start-up, before the configuration is
// loaded. The lists count from 0 and keep their highest index in the
// companion Long ending in N.

extern VbArray<std::int32_t, 0, 17> ScaleSteps;  // 1-2-5 series, base unit of the type
extern std::int32_t ScaleStepsN;
extern VbArray<QString, 0, 16> ChannelTypeNames;
extern std::int32_t ChannelTypeNamesN;
extern VbArray<QString, 0, 3> VolumeNames;  // listed by the channel dialog
extern std::int32_t VolumeNamesN;
extern VbArray<QString, 0, 3> VolumeText;  // shown in the status bar
extern VbArray<QString, 0, 16> PlaceNames;
extern std::int32_t PlaceNamesN;
extern VbArray<QString, 0, 10> DirectNames;
extern std::int32_t DirectNamesN;
extern VbArray<QString, 0, 41> ModeList;
extern std::int32_t ModeListN;
extern VbArray<QString, 0, 14> StationList;
extern std::int32_t StationListN;
extern VbArray<std::int32_t, 1, 64> ColorPalette;         // R + 256 G + 65536 B
extern VbArray<QString, 1, 64> ColorPaletteNames;         // "Russian / English"
extern VbArray<std::int32_t, 0, 16> ColorTypeKitDefault;  // palette index per type
extern VbArray<std::int32_t, 0, 31> ChannelColorDefault;  // entry n - 1 for channel n
// Background gradients: (p, 1..3) start red, green, blue; (p, 4..6) their
// increments. Gradient 5 is the random one, filled by the main window.
extern VbArray2<std::int32_t, 1, 5, 1, 6> ColorBackKit;

// Builds every table above; also sets SolidBlockView = 1 and DataSave = True.
// Running it again rebuilds the same tables.
void InitTables();

// Colour value of red, green and blue components (0..255 each).
constexpr std::int32_t RGBColor(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }
