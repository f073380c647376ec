#include "core/modRefresh.h"

#include "core/modViewHooks.h"

// For now the step only rebuilds the open windows, in the hooks' order.
void AccountAllAndRefresh(std::int32_t /*RefreshMode*/) {
  for (int h = 0; h <= static_cast<int>(ViewHook::SoundAlarmRefreshData); ++h)
    CallViewHook(static_cast<ViewHook>(h));
}
