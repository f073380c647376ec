// frmAbout, "О программе": name, version, library versions and the maker's contacts and links
// (each only when the installation gives it); modeless, owned by the main window.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/FormHost.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QUrl;

// The maker's contact data the about box shows: what the installation
// stored in section About (keys Email, Web, Web2, Maker, Phone); a missing
// key is an empty field and its line is not shown.
struct MakerContacts {
  QString email;  // without "mailto:"
  QString web;    // the maker's site
  QString web2;   // the product family's site
  QString name;   // the maker's name line
  QString phone;  // after "телефон: "
};
MakerContacts Maker();

// A double click on the picture opens the variables window.
class frmAbout : public QWidget, public SingleForm<frmAbout> {
  Q_OBJECT
  friend class SingleForm<frmAbout>;

 public:
  QLabel* Image1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* lblInfoProgram = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lblEmail = nullptr;
  QLabel* lblWeb = nullptr;
  QLabel* lblWeb2 = nullptr;
  QPushButton* cmdClose = nullptr;

  // "Kelvora™   Версия 1.20   сборка 674" for the program's version.
  static QString ProductLine();
  // The lines of lblInfoProgram (joined by line feeds in the label).
  static QStringList InfoProgramLines();

  // How a link is opened: true when the system took it. QDesktopServices
  // by default; tests put their own here.
  using LinkOpener = std::function<bool(const QUrl&)>;
  static void SetLinkOpener(LinkOpener opener);

  void Image1_DblClick();
  void lblEmail_Click();
  void lblWeb_Click();
  void lblWeb2_Click();
  void cmdClose_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmAbout(QWidget* owner);
  void OpenLink(const QString& target, const QString& failure);
};
