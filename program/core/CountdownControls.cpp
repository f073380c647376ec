/*
 * Builds a countdown window's widgets as children of the dialog, which deletes them with itself,
 * so the returned pointers own nothing; no signals are connected here.
 */
#include "core/CountdownControls.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CountdownControls BuildCountdownControls(QDialog* dialog, int steps, int textStretch) {
  CountdownControls c;
  c.lblInfo = new QLabel(dialog);
  c.lblInfo->setObjectName(QStringLiteral("lblInfo"));

  c.ProgressBar = new QProgressBar(dialog);
  c.ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // With steps at 0 the range is 0..0, which Qt shows as a busy indicator.
  c.ProgressBar->setRange(0, steps);
  c.ProgressBar->setValue(0);
  c.ProgressBar->setTextVisible(false);

  c.cmdOK = new QPushButton(QStringLiteral("OK"), dialog);
  c.cmdOK->setObjectName(QStringLiteral("cmdOK"));
  c.cmdOK->setDefault(true);
  c.cmdCancel = new QPushButton(QStringLiteral("Отмена"), dialog);
  c.cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(c.cmdOK);
  buttons->addWidget(c.cmdCancel);
  // Installs itself on the dialog, which must not have a layout yet.
  auto* layout = new QVBoxLayout(dialog);
  // The other rows have stretch 0, so a positive textStretch gives spare height to the text.
  layout->addWidget(c.lblInfo, textStretch);
  layout->addWidget(c.ProgressBar);
  layout->addLayout(buttons);
  return c;
}
