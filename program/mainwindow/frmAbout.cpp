/*
 * Builds the about window and opens its links. Maker reads the contacts from the settings store;
 * the constructor uses them for the texts and to decide which labels show, and the click handlers
 * read them again when a link is opened. The picture and the link labels report mouse events
 * through eventFilter, which passes them to the handlers; the two kinds of link then meet in
 * OpenLink. The opener set by SetLinkOpener is shared by the whole process, not kept per window.
 */
#include "mainwindow/frmAbout.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "core/CloseOnEscape.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modStart.h"
#include "mainwindow/frmViewValue.h"
#include "model/modRegistry.h"
#include "model/modVersion.h"

namespace {

// Holds the one opener of the process. It is created at the first call, so it can be set before a
// window exists, and it is returned by reference so that SetLinkOpener can assign to it.
frmAbout::LinkOpener& Opener() {
  static frmAbout::LinkOpener opener;
  return opener;
}

// The product picture: the name on a blue gradient with a trace below it.
QPixmap ProductPicture() {
  QPixmap pm(120, 150);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 150);
  g.setColorAt(0, QColor(30, 60, 120));
  g.setColorAt(1, QColor(90, 140, 210));
  p.fillRect(pm.rect(), g);
  p.setPen(QPen(QColor(255, 220, 90), 2));
  QPainterPath trace;
  trace.moveTo(8, 100);
  // A damped sine around y = 100. Since y grows downwards, the minus sign makes the first swing go
  // up; at the right end, x = 112, the factor exp(-104 / 90) leaves about a third of the height.
  for (int x = 8; x <= 112; ++x)
    trace.lineTo(x, 100 - 22 * std::sin((x - 8) / 8.0) * std::exp(-(x - 8) / 90.0));
  p.drawPath(trace);
  QFont f = p.font();
  f.setPixelSize(20);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 14, 120, 30), Qt::AlignCenter, QStringLiteral("Kelvora"));
  f.setPixelSize(11);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(0, 126, 120, 16), Qt::AlignCenter, QStringLiteral("ТВР-12"));
  return pm;
}

}  // namespace

MakerContacts Maker() {
  // Only what the installation wrote into the store: never an invented
  // address or number.
  const QString section = QStringLiteral("About");
  auto read = [&section](const char* key) { return GetSetting(section, QString::fromLatin1(key)).trimmed(); };
  // The values are matched to the fields by position, so their order must follow the declaration
  // of MakerContacts. Note that the key Maker fills the field name.
  return MakerContacts{read("Email"), read("Web"), read("Web2"), read("Maker"), read("Phone")};
}

QString frmAbout::ProductLine() {
  const QStringList v = ProgramVersionText().split(u'.');
  // Version "1.20.674" gives "1.20" here and 674 as the build. With fewer parts value() yields an
  // empty string where an index would be out of range, so a version without a build number just
  // leaves the end of the line blank.
  const QString majorMinor = v.size() >= 2 ? v[0] + u'.' + v[1] : v.value(0);
  return QStringLiteral("Kelvora™   Версия ") + majorMinor + QStringLiteral("   сборка ") + v.value(2);
}

QStringList frmAbout::InfoProgramLines() {
  // The version numbers come from the constants; nothing here asks the library files for theirs.
  QStringList lines{ProductLine(), QString(),
                    LibraryFileName(QStringLiteral("Kelvora.dll")) + QStringLiteral(" версия ") +
                        QString::fromLatin1(kRequiredLibraryVersion),
                    LibraryFileName(QStringLiteral("Lusbapi.dll")) + QStringLiteral(" версия ") +
                        QString::fromLatin1(kRequiredDriverVersion)};
  const MakerContacts maker = Maker();
  // The blank separator is added only when a name or phone line follows it.
  if (!maker.name.isEmpty() || !maker.phone.isEmpty()) lines << QString();
  if (!maker.name.isEmpty()) lines << maker.name;
  if (!maker.phone.isEmpty()) lines << QStringLiteral("телефон: ") + maker.phone;
  return lines;
}

void frmAbout::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

frmAbout::frmAbout(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAbout"));
  // Closing destroys the window, so the next one is built anew and reads the contacts afresh.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("О программе"));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(ProductPicture());
  Image1->setFixedSize(120, 150);
  // A QLabel has no click signal, so its mouse events are caught in eventFilter.
  Image1->installEventFilter(this);

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  lblInfoProgram = new QLabel(InfoProgramLines().join(u'\n'), Frame1);
  lblInfoProgram->setObjectName(QStringLiteral("lblInfoProgram"));
  Label1 = new QLabel(QStringLiteral("Обо всех найденных ошибках и предлагаемых Вами рекомендациям по "
                                     "исправлению и доработки данной программы и комплекса в целом, просим "
                                     "направлять по указанному выше электронному адресу, телефону или факсу. "
                                     "Спасибо за Ваш выбор."),
                      Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  // The request to write names the contacts above: without any, it goes.
  Label1->setWordWrap(true);
  Label1->setFixedWidth(340);
  // Takes the member pointer by reference and fills it, because eventFilter tells the links apart
  // by comparing with these members.
  auto link = [this](QLabel*& label, const char* name, const QString& caption, const QString& tip) {
    label = new QLabel(caption, Frame1);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(tip);
    label->setCursor(Qt::PointingHandCursor);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 200));
    label->setPalette(pal);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->installEventFilter(this);
  };
  const MakerContacts maker = Maker();
  link(lblEmail, "lblEmail", QStringLiteral("e-mail: ") + maker.email, maker.email);
  link(lblWeb, "lblWeb", maker.web, maker.web);
  link(lblWeb2, "lblWeb2", maker.web2, maker.web2);
  // A contact the installation does not give is not shown.
  lblEmail->setVisible(!maker.email.isEmpty());
  lblWeb->setVisible(!maker.web.isEmpty());
  lblWeb2->setVisible(!maker.web2.isEmpty());
  // Joining the five fields tests them at once: the result is empty only if each of them is.
  const bool anyContact = !(maker.email + maker.web + maker.web2 + maker.name + maker.phone).isEmpty();

  cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  CloseOnEscape(this, cmdClose);

  auto* texts = new QVBoxLayout(Frame1);
  texts->addWidget(lblInfoProgram);
  texts->addSpacing(6);
  texts->addWidget(lblEmail);
  texts->addWidget(lblWeb);
  texts->addWidget(lblWeb2);
  texts->addSpacing(6);
  texts->addWidget(Label1);
  Label1->setVisible(anyContact);
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addWidget(Frame1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdClose);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addLayout(buttons);
  // Ties the window to the size its layout asks for, so hidden contact lines leave no gap.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
  // The double click is consumed here and goes no further to the label.
  if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
    Image1_DblClick();
    return true;
  }
  // The cast relies on the type test before it: only a mouse event has a button. A release is not
  // consumed, so the label still receives it.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == lblEmail) lblEmail_Click();
    if (watched == lblWeb) lblWeb_Click();
    if (watched == lblWeb2) lblWeb2_Click();
  }
  return QWidget::eventFilter(watched, event);
}

void frmAbout::OpenLink(const QString& target, const QString& failure) {
  const QString t = target.trimmed();
  if (t.isEmpty()) return;
  const QUrl url(t);
  // An opener that was never set is an empty function and tests false, which selects the desktop
  // service.
  const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
  if (!opened) MsgBox(failure, vbExclamation);
}

void frmAbout::Image1_DblClick() { frmViewValue::Show(); }

void frmAbout::lblEmail_Click() {
  // Must be tested before the prefix is added: "mailto:" alone is not empty and would pass the
  // check in OpenLink.
  if (Maker().email.trimmed().isEmpty()) return;
  OpenLink(QStringLiteral("mailto:") + Maker().email, QStringLiteral("Не удалось открыть почтовый клиент"));
}

void frmAbout::lblWeb_Click() { OpenLink(Maker().web, QStringLiteral("Не удалось открыть страницу")); }

void frmAbout::lblWeb2_Click() { OpenLink(Maker().web2, QStringLiteral("Не удалось открыть страницу")); }

void frmAbout::cmdClose_Click() { Unload(); }
