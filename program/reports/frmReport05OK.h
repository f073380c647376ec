// Report wizard, step 5: the summary of the choice; "OK" starts the
// protocol.
#pragma once

#include "core/FormHost.h"
#include "reports/ReportStepWindow.h"

class QPlainTextEdit;

class frmReport05OK : public ReportStepWindow, public SingleForm<frmReport05OK> {
  friend class SingleForm<frmReport05OK>;

 public:
  QPlainTextEdit* txtInfo = nullptr;
  QPushButton* cmdOK = nullptr;

 private:
  explicit frmReport05OK(QWidget* owner);
};
