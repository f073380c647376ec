// The refresh step: recomputes what the open windows need and rebuilds them.
#pragma once

#include <cstdint>

void AccountAllAndRefresh(std::int32_t RefreshMode);
