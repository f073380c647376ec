// The report fixture with the three report commands run as a user runs
// them, the dialog script answering: the folder protocol, the template
// protocol and the wizard, for tests that compare what each surface shows.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QString>

#include "report_fixture.h"
#include "reports/frmReport01Files.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"

namespace reporttest {

class ReportRunsTest : public ReportTest {
 protected:
  static void Click(QDialog* d, const char* name) {
    auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  // The folder protocol over the folder of `first`, not opened afterwards.
  void RunFolderProtocol(const QString& first) {
    PathFileData = Path(first);
    dialogs::Script::Clear();
    dialogs::Script::Push(vbOK);
    dialogs::Script::Push(vbOK);
    dialogs::Script::Push(vbNo);  // do not open the report
    mnuReportProtokol_Click();
  }
  // The template protocol with the template at `templatePath`.
  void RunTemplateProtocol(const QString& first, const QString& templatePath) {
    opened.clear();
    PathFileData = Path(first);
    dialogs::Script::Clear();
    dialogs::Script::PushText(templatePath);
    dialogs::Script::Push(vbOK);
    mnuReportPattern_Click();
  }
  // The wizard protocol: every file, every one of the `channels` channels,
  // the parameters offered; opened afterwards.
  void RunWizard(int channels) {
    opened.clear();
    dialogs::Script::Clear();
    dialogs::Script::PushModal([this](QDialog* d) {
      auto* step = dynamic_cast<frmReport01Files*>(d);
      ASSERT_NE(step, nullptr);
      step->SetFolder(dir.path());
      Click(d, "cmbNext");
    });
    for (int step = 0; step < 2 + channels; ++step)  // files, channels, each channel's parameters
      dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmbNext"); });
    dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmdOK"); });
    dialogs::Script::Push(vbOK);  // open the protocol
    mnuReportMaster_Click();
  }
};

}  // namespace reporttest
