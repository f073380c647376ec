// The refresh step: recomputes what the open windows show and has them
// rebuild themselves.
#pragma once

#include <cstdint>

void AccountAllAndRefresh(std::int32_t RefreshMode);
