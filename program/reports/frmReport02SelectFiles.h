// Report wizard, step 2: the files of the protocol, ordered and reduced.
#pragma once

#include "core/FormHost.h"
#include "reports/ReportStepWindow.h"

class frmReport02SelectFiles : public ReportArrayStep, public SingleForm<frmReport02SelectFiles> {
  friend class SingleForm<frmReport02SelectFiles>;

 public:
  // Reads the first file into the data model and makes the channel entries
  // of its switched-on channels.
  void cmbNext_Click();

 protected:
  QStringList Items() const override;
  void SetItems(const QStringList& items) override;

 private:
  explicit frmReport02SelectFiles(QWidget* owner);
};
