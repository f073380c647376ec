/*
 * Turns the menu's check marks and the window-loaded flags into yes/no answers, read anew at each
 * call, and hands the spectrum answer to the two computation calls at the end.
 */
#include "core/ShownComputations.h"

#include "common/channeltype.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"

bool AcquisitionRunning() { return Checked(mnuFileRecord); }

bool ParameterBarShown() {
  return Checked(mnuSignalStatusBarParameter) || Checked(mnuSpectrStatusBarParameter);
}

bool ActiveParametersShown() {
  // IsChannel is tested first, so ChannelType is asked only about a number that passed it.
  return ParameterBarShown() || (ViewTableLoaded && IsChannel(ActiveChannel) &&
                                 ChannelType(ActiveChannel) == kelvora::kTypeCurrentMeter);
}

bool SpectrumShown() { return Checked(mnuSignalStatusBarParameter) || ViewSpectrLoaded; }

void AccountShownSpectrChannel(std::int32_t Channel) { AccountSpectrChannel(Channel, SpectrumShown()); }

void AccountShownSpectrOrbitPair() { AccountSpectrOrbitPair(SpectrumShown()); }
