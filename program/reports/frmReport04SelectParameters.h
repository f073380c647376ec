// Report wizard, step 4: the parameters of one channel entry
// (ReportChannelIndex), ordered and reduced; built afresh at every showing.
#pragma once

#include "core/FormHost.h"
#include "reports/ReportStepWindow.h"

class frmReport04SelectParameters : public ReportStepWindow, public SingleForm<frmReport04SelectParameters> {
  friend class SingleForm<frmReport04SelectParameters>;

 public:
  // The text with the entry and the names offered for its channel's type.
  void BuildList();
  void lstList_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdRemove_Click();
  void cmbNext_Click();

 private:
  explicit frmReport04SelectParameters(QWidget* owner);
  void SwapWith(int offset);
};
