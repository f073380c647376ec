// Report wizard, step 3: the channel entries of the protocol, ordered and
// reduced.
#pragma once

#include "core/FormHost.h"
#include "reports/ReportStepWindow.h"

class frmReport03SelectChannels : public ReportArrayStep, public SingleForm<frmReport03SelectChannels> {
  friend class SingleForm<frmReport03SelectChannels>;

 protected:
  QStringList Items() const override;
  void SetItems(const QStringList& items) override;

 private:
  explicit frmReport03SelectChannels(QWidget* owner);
};
