// The place, direction and sensor name of a channel taken from the name an
// imported file gives it. User-interface thread only.
#include "core/ImportedChannelName.h"

#include "model/modGlobal.h"
#include "model/modTables.h"

void SetChannelPlaceFromName(const QString& name, std::int32_t channel) {
  if (channel < 1 || channel > kChannelCount) return;
  auto firstFound = [&name](const auto& table, std::int32_t last) {
    for (int i = 0; i <= last && i <= table.UBound(); ++i)
      if (!table(i).isEmpty() && name.contains(table(i), Qt::CaseSensitive)) return table(i);
    return name;
  };
  ChannelPlace(channel) = firstFound(PlaceNames, PlaceNamesN);
  ChannelDirect(channel) = firstFound(DirectNames, DirectNamesN);
  ChannelSensorName(channel) = name;
}
