/*
 * Builds the dialog for the module's digital lines and turns its button presses into library
 * requests. The constructor lays out two groups of sixteen boxes, where the index of a box is also
 * the number of its bit in the line word. Reading unpacks such a word into the input boxes, and
 * writing packs the output boxes into one through OutputPattern. The three request handlers follow
 * the same order: ask RefuseModuleConnection, look up the library function, call it, and report a
 * code other than 0.
 */
#include "acquisition/frmDigitalLines.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "Kelvora.h"
#include "compute/modLibrary.h"
#include "acquisition/modError.h"
#include "core/RecordHold.h"
#include "core/modServices.h"
#include "model/twips.h"

namespace {

// A failed request on the lines, worded for the lines where that differs.
void ReportLinesError(std::int32_t code) {
  OutErrorE140(code, E140Source::DigitalLines);
}

// Sixteen boxes "Канал №1".."Канал №16" in two columns of eight.
void AddLineBoxes(QGroupBox* frame, std::array<QCheckBox*, 16>& boxes, const char* name, QGridLayout* grid) {
  // Captions count from 1, while object names, array slots and bits count from 0. Box 10 is
  // captioned №11 and stands in row 10 % 8 = 2, column 10 / 8 = 1.
  for (int i = 0; i < 16; ++i) {
    auto* box = new QCheckBox(QStringLiteral("Канал №%1").arg(i + 1), frame);
    box->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    boxes[static_cast<std::size_t>(i)] = box;
    grid->addWidget(box, i % 8, i / 8);
  }
}

}  // namespace

frmDigitalLines::frmDigitalLines(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmDigitalLines"));
  setWindowTitle(QStringLiteral("Цифровые линии"));

  Frame1 = new QGroupBox(QStringLiteral("Вход"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  auto* in = new QGridLayout(Frame1);
  in->setVerticalSpacing(1);
  AddLineBoxes(Frame1, chkCnannelIn, "chkCnannelIn", in);
  // Disabled for the user only: cmdRead_Click can still tick the boxes with setChecked.
  for (QCheckBox* b : chkCnannelIn) {
    b->setEnabled(false);
    b->setToolTip(QStringLiteral("Состояние входной линии"));
  }
  // Row 8 is empty here and takes the spare height, so the eight rows of boxes stay together at
  // the top. In the output frame the same row holds the driver switch.
  in->setRowStretch(8, 1);
  in->setHorizontalSpacing(4);
  // The output frame takes the room its driver switch needs.
  Frame1->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  cmdRead = new QPushButton(QStringLiteral("Чтение"), this);
  cmdRead->setObjectName(QStringLiteral("cmdRead"));
  cmdRead->setToolTip(QStringLiteral("Прочитать состояние входных линий"));

  Frame2 = new QGroupBox(QStringLiteral("Выход"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  auto* out = new QGridLayout(Frame2);
  out->setVerticalSpacing(1);
  out->setHorizontalSpacing(4);
  AddLineBoxes(Frame2, chkCnannelOut, "chkCnannelOut", out);
  for (QCheckBox* b : chkCnannelOut) b->setToolTip(QStringLiteral("Состояние выходной линии для записи"));
  chkDigitalLinesEnable = new QCheckBox(QStringLiteral("Высокоимпендансное состояние"), Frame2);
  chkDigitalLinesEnable->setObjectName(QStringLiteral("chkDigitalLinesEnable"));
  chkDigitalLinesEnable->setToolTip(QStringLiteral("Выходные линии: высокоимпендансное состояние"));
  out->addWidget(chkDigitalLinesEnable, 8, 0, 1, 2);
  cmdRecord = new QPushButton(QStringLiteral("Запись"), this);
  cmdRecord->setObjectName(QStringLiteral("cmdRecord"));
  cmdRecord->setToolTip(QStringLiteral("Установить выходные линии"));

  cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  // QDialog makes its push buttons auto-default, so Enter could otherwise press one and send a
  // request.
  for (QPushButton* b : {cmdRead, cmdRecord, cmdClose}) b->setAutoDefault(false);

  // Each frame with its button under it; "Закрыть" at the bottom right.
  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  g->setSpacing(4);
  g->addWidget(Frame1, 0, 0);
  g->addWidget(Frame2, 0, 1);
  g->addWidget(cmdRead, 1, 0, Qt::AlignRight);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdRecord);
  buttons->addStretch();
  buttons->addWidget(cmdClose);
  g->addLayout(buttons, 1, 1);
  g->setColumnStretch(1, 1);
  // Not resizable: the size of its design, or what a larger font needs.
  setFixedSize(sizeHint().expandedTo(QSize(TwipsToPixelsLng(6855), TwipsToPixelsLng(3870))));

  // The clicked signal comes from a press and not from setChecked, so ticking boxes in code sends
  // nothing to the module.
  connect(chkDigitalLinesEnable, &QCheckBox::clicked, this, [this] { chkDigitalLinesEnable_Click(); });
  connect(cmdRead, &QPushButton::clicked, this, [this] { cmdRead_Click(); });
  connect(cmdRecord, &QPushButton::clicked, this, [this] { cmdRecord_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

frmDigitalLines::~frmDigitalLines() = default;

void frmDigitalLines::chkDigitalLinesEnable_Click() {
  if (RefuseModuleConnection(windowTitle())) {
    // Nothing was sent: the switch shows what it showed before.
    const QSignalBlocker quiet(chkDigitalLinesEnable);
    // Qt has already toggled the box when clicked arrives, so inverting it once more restores the
    // earlier state.
    chkDigitalLinesEnable->setChecked(!chkDigitalLinesEnable->isChecked());
    return;
  }
  // The library call takes -1 for a ticked box and 0 for a clear one.
  const std::int32_t flag = chkDigitalLinesEnable->isChecked() ? -1 : 0;
  auto* enable = KelvoraExport<decltype(DigitalLinesEnableTtlOut)>("DigitalLinesEnableTtlOut");
  if (!enable) return;
  const std::int32_t rc = enable(flag);
  if (rc != 0) ReportLinesError(rc);
}

void frmDigitalLines::cmdRead_Click() {
  if (RefuseModuleConnection(windowTitle())) return;
  auto* read = KelvoraExport<decltype(DigitalLinesTtlIn)>("DigitalLinesTtlIn");
  if (!read) return;
  std::int32_t lines = 0;
  const std::int32_t rc = read(&lines);
  // The boxes are touched only after a successful call, so a failed read leaves the last states on
  // show.
  if (rc != 0) {
    ReportLinesError(rc);
    return;
  }
  // Bit i goes to box i: a word of 0x8001 ticks №1 and №16 and clears the rest. Bits above 15 are
  // ignored.
  for (int i = 15; i >= 0; --i) chkCnannelIn[static_cast<std::size_t>(i)]->setChecked((lines >> i) & 1);
}

// Boxes №1 and №4 ticked give 1 | 8 = 9. With sixteen bits in a 32-bit value the result stays
// within 0..65535 and is never negative.
std::int32_t frmDigitalLines::OutputPattern() const {
  std::int32_t lines = 0;
  for (int i = 0; i < 16; ++i)
    if (chkCnannelOut[static_cast<std::size_t>(i)]->isChecked()) lines |= 1 << i;
  return lines;
}

void frmDigitalLines::cmdRecord_Click() {
  if (RefuseModuleConnection(windowTitle())) return;
  auto* write = KelvoraExport<decltype(DigitalLinesTtlOut)>("DigitalLinesTtlOut");
  if (!write) return;
  // The whole word goes out at once, so a clear box writes 0 to its line; a single line cannot be
  // sent alone.
  const std::int32_t rc = write(OutputPattern());
  if (rc != 0) ReportLinesError(rc);
}

void frmDigitalLines::cmdClose_Click() { Unload(); }
