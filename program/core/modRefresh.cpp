#include "core/modRefresh.h"

void AccountAllAndRefresh(std::int32_t /*RefreshMode*/) {}
