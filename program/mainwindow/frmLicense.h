// frmLicense, "Лицензионное соглашение": the program's licence agreement in
// a read-only text box, and "OK". Modeless, owned by the main window.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"

class QPlainTextEdit;
class QPushButton;

class frmLicense : public QWidget, public SingleForm<frmLicense> {
  Q_OBJECT
  friend class SingleForm<frmLicense>;

 public:
  // The licence agreement, paragraphs joined by CR LF.
  static QString LicenseText();

  QPlainTextEdit* txtLicense = nullptr;
  QPushButton* cmdOK = nullptr;

  void cmdOK_Click();

 private:
  explicit frmLicense(QWidget* owner);
};
