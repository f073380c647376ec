/*
 * Shows a fixed licence text in a read-only box above a single button. LicenseText supplies the
 * paragraphs joined by CR LF, and the constructor turns each pair into a plain LF before filling
 * the box. The window reads and stores no program data, so it can be opened and closed without
 * effect on the rest.
 */
#include "mainwindow/frmLicense.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/CloseOnEscape.h"

// Each list element becomes one line of the result, and the empty QString() gives the blank line
// under the heading: heading, CR LF, CR LF, "1. ...". The literals inside one QStringLiteral are
// joined with nothing between them, so each piece but the last must keep its trailing space or two
// words run together.
QString frmLicense::LicenseText() {
  return QStringList{
      QStringLiteral("ЛИЦЕНЗИОННОЕ СОГЛАШЕНИЕ С КОНЕЧНЫМ ПОЛЬЗОВАТЕЛЕМ ПРОГРАММЫ Kelvora"),
      QString(),
      QStringLiteral("1. Настоящее соглашение заключается между правообладателем программы Kelvora "
                     "(далее - Программа) и лицом, установившим или использующим Программу (далее - "
                     "Пользователь). Установка и использование Программы означают согласие Пользователя с "
                     "условиями соглашения."),
      QStringLiteral("2. Правообладатель предоставляет Пользователю неисключительное право использовать "
                     "Программу для регистрации и анализа вибрационных сигналов гидроагрегатов вместе с "
                     "измерительным блоком ТВР-12 на компьютерах Пользователя."),
      QStringLiteral("3. Пользователь не вправе продавать, сдавать в аренду или иным образом передавать "
                     "Программу третьим лицам, а также изменять, декомпилировать или дизассемблировать её, "
                     "кроме случаев, прямо разрешённых законом."),
      QStringLiteral(
          "4. Программа предоставляется \"как есть\". Правообладатель не отвечает за убытки, "
          "возникшие из-за использования Программы или невозможности её использования, в том числе "
          "за потерю данных измерений. Результаты измерений и выводы о состоянии оборудования "
          "проверяет Пользователь."),
      QStringLiteral("5. Права на Программу, её документацию и товарные знаки принадлежат правообладателю. "
                     "Соглашение действует, пока Пользователь использует Программу, и прекращается при "
                     "нарушении его условий; Пользователь тогда удаляет все копии Программы."),
      QStringLiteral("6. Вопросы и предложения по Программе направляйте по адресам, указанным в окне "
                     "\"О программе\".")}
      .join(QStringLiteral("\r\n"));
}

frmLicense::frmLicense(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmLicense"));
  // Closing destroys the window, so pointers to it or to its controls must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Лицензионное соглашение"));

  txtLicense = new QPlainTextEdit(this);
  txtLicense->setObjectName(QStringLiteral("txtLicense"));
  txtLicense->setReadOnly(true);
  txtLicense->setProperty("freeText", true);                         // a reading pane: the text scrolls
  txtLicense->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the lines wrap
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  // A plain QWidget, unlike a QDialog, does nothing on Escape by itself, so the key is handled
  // here.
  CloseOnEscape(this, cmdOK);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  auto* column = new QVBoxLayout(this);
  // The stretch factor of 1 gives the text box the extra height when the window grows; the button
  // row keeps its own.
  column->addWidget(txtLicense, 1);
  column->addLayout(buttons);
  resize(560, 420);

  // Form_Load
  txtLicense->setPlainText(LicenseText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Only dismisses the window: no acceptance of the agreement is recorded here.
void frmLicense::cmdOK_Click() { Unload(); }
