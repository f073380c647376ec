// The channel setup dialog: the synchronisation tab and the differential
// switch.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "acquisition/SetupChannelsRules.h"
#include "acquisition/frmSetupChannels.h"
#include "compute/modAccount.h"
#include "core/ShownComputations.h"

using namespace setupchannels;

void frmSetupChannels::ConfigSynchro() {
  const int m = cmbInputMode->currentIndex();
  txtInfo->setText(InputModeHelp(m));
  const bool analogue = m == 3 && !AcquisitionRunning();
  for (QWidget* w : std::initializer_list<QWidget*>{cmbSynchroAdType, cmbSynchroAdMode, cmbSynchroAdChannel,
                                                    txtSynchroAdPorog})
    w->setEnabled(analogue);
  // The sub-mode stays at its position: above becomes upward, below downward.
  int k = cmbSynchroAdMode->currentIndex();
  cmbSynchroAdMode->clear();
  cmbSynchroAdMode->addItems(SynchroAdModeNames(cmbSynchroAdType->currentIndex()));
  if (k < 0 || k > cmbSynchroAdMode->count() - 1) k = 0;
  cmbSynchroAdMode->setCurrentIndex(k);
}

void frmSetupChannels::cmbInputMode_Click() {
  if (!FormLoading) ConfigSynchro();
}

void frmSetupChannels::cmbSynchroAdType_Click() {
  if (!FormLoading) ConfigSynchro();
}

void frmSetupChannels::chkChannelDifferential_Click() {
  if (FormLoading) return;
  if (chkChannelDifferential->isChecked()) {
    SetDifferentialTabs(true);
    // Each switch runs its row's click handler as a user's click would.
    for (int n = 17; n <= kChannelCount; ++n) chkChannel(n)->setChecked(false);
    SSTab1->setCurrentIndex(0);
  } else {
    SetDifferentialTabs(false);
  }
}
