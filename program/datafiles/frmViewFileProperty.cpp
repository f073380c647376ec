/*
 * Shows the properties of the current data file in a fixed-size window of read-only boxes. The
 * constructor lays out the boxes, registers OutData as a view hook and calls it once; later runs
 * of the hook refill the same boxes in place. OutData takes its values from the global record
 * state and from the file on disk, and has the static helpers turn them into texts and an icon.
 * The extension-like kind of the file decides which values apply, because files of other systems
 * lack some of them.
 */
#include "datafiles/frmViewFileProperty.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CloseOnEscape.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modViewHooks.h"
#include "datafiles/modFileCommands.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"

namespace {
constexpr int kPropertyBoxWidth = 420;  // the boxes' least width
}  // namespace

frmViewFileProperty::frmViewFileProperty(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmViewFileProperty"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Свойства"));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  imgTypeFile = new QLabel(this);
  imgTypeFile->setObjectName(QStringLiteral("imgTypeFile"));
  imgTypeFile->setFixedSize(32, 32);
  int row = 0;
  // Creates one box with its caption in the next grid row and stores it through the reference, so
  // the order of the calls below is the order on screen. `line` takes a row of the same counter:
  // three boxes fill rows 0 to 2, the line row 3, and the file name comes in row 4.
  auto box = [&](QLineEdit*& edit, const char* name, const char* label) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setMinimumWidth(kPropertyBoxWidth);
    auto* caption = new QLabel(QString::fromUtf8(label), this);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  };
  auto line = [&] {
    auto* l = new QFrame(this);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    grid->addWidget(l, row++, 0, 1, 2);
  };
  box(txtFileType, "txtFileType", "Тип файла:");
  box(txtSystem, "txtSystem", "Система:");
  box(txtApplication, "txtApplication", "Приложение:");
  line();
  box(txtFileName, "txtFileName", "Файл:");
  box(txtFileDir, "txtFileDir", "Размещение:");
  for (QLineEdit* e : {txtFileName, txtFileDir}) e->setProperty("freeText", true);
  box(txtVersion, "txtVersion", "Версия:");
  box(txtFileSize, "txtFileSize", "Размер:");
  line();
  box(txtDateCreate, "txtDateCreate", "Дата создания:");
  box(txtDateEdit, "txtDateEdit", "Дата изменения:");
  line();
  box(txtE140sn, "txtE140sn", "ТВР-12 s/n:");
  box(txtSolidFile, "txtSolidFile", "Тип записи:");
  box(txtRecordFrames, "txtRecordFrames", "Записано отсчетов:");

  cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  CloseOnEscape(this, cmdClose);

  auto* top = new QHBoxLayout;
  top->addWidget(imgTypeFile, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addLayout(grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdClose);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addSpacing(6);
  column->addLayout(buttons);
  // The window follows the layout's size hint, so it resizes by itself when OutData changes the
  // least width of the boxes.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // The hook's number is not used: each call refills the whole window. The first fill has to come
  // after the boxes are created, because OutData writes to all of them.
  RegisterViewHook(ViewHook::FilePropertyOutData, this, [this](int) { OutData(); });
  OutData();
}

// For a kind it does not know it returns false and leaves `t` as it was, so the caller must test
// the result before using the texts.
bool frmViewFileProperty::TextsOfKind(const QString& kind, KindTexts& t) {
  if (kind == QLatin1String("klv"))
    t = {QStringLiteral("Файл данных Kelvora"),
         QStringLiteral("ТВР-12 (Турбинный виброрегистратор гидроагрегата)"), QStringLiteral("Kelvora")};
  else if (kind == QLatin1String("dor"))
    t = {QStringLiteral("Файл данных ДОРВИ-8"),
         QStringLiteral("ДОРВИ-8 (Дорожный осциллограф роторных вибраций)"), QStringLiteral("dorv")};
  else if (kind == QLatin1String("zen"))
    t = {QStringLiteral("Файл данных ЗЕНТ-16"), QStringLiteral("ЗЕНТ-16 (Звеньевой регистратор сигналов)"),
         QStringLiteral("zen")};
  else if (kind == QLatin1String("wav"))
    t = {QStringLiteral("RIFF WAVE файл"), QStringLiteral("-"), QStringLiteral("WaveLab")};
  else
    return false;
  return true;
}

bool frmViewFileProperty::ForeignKind(const QString& kind) {
  return kind == QLatin1String("wav") || kind == QLatin1String("dor") || kind == QLatin1String("zen");
}

// Works from the right end, so an inserted space never shifts the places still to come: 1234567
// becomes "1234 567", then "1 234 567". The test for the minus sign keeps -123456 from turning
// into "- 123 456".
QString frmViewFileProperty::GroupedDigits(std::int64_t n) {
  QString digits = QString::number(n);
  for (qsizetype at = digits.size() - 3; at > 0 && digits[at - 1] != u'-'; at -= 3) digits.insert(at, u' ');
  return digits;
}

QString frmViewFileProperty::SizeText(std::int64_t bytes) {
  return GroupedDigits(bytes) + QStringLiteral(" байт");
}

// A nonzero ModeRec takes the record's own count. In mode 0 with a recording running, the count
// follows from the file's present size, at two bytes per sample and one sample per channel on:
// 20096 bytes with a 4096-byte header and 4 channels give 16000 / 2 / 4 = 2000. The test of
// ChannelsOnCount prevents a division by zero, and a file shorter than its header counts as 0.
// Otherwise FileFrames is used, cut to a whole number and not below 0.
std::int64_t frmViewFileProperty::RecordedFramesOfFile(std::int64_t fileSize) {
  if (ModeRec != 0) return RecordedFrameCount();
  if (RecordingActive != 0 && ChannelsOnCount > 0 && FileHeaderSize > 0)
    return std::max<std::int64_t>(0, (fileSize - FileHeaderSize) / 2 / ChannelsOnCount);
  return static_cast<std::int64_t>(std::max(FileFrames, 0.0));
}

// A number outside 0 to 2 gives an empty text, so the box stays blank.
QString frmViewFileProperty::ModeRecText(std::int32_t modeRec) {
  switch (modeRec) {
    case 0:
      return QStringLiteral("Непрерывный");
    case 1:
      return QStringLiteral("Циклический");
    case 2:
      return QStringLiteral("Привязанный");
    default:
      return QString();
  }
}

QPixmap frmViewFileProperty::KindIcon(const QString& kind) {
  // A page with a folded corner and a band in the colour of the kind.
  QColor band(70, 120, 190);
  if (kind == QLatin1String("zen")) band = QColor(60, 150, 90);
  if (kind == QLatin1String("dor")) band = QColor(190, 120, 40);
  if (kind == QLatin1String("wav")) band = QColor(150, 70, 160);
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel coordinates put the one-pixel outline on pixel centres, which keeps it sharp
  // under antialiasing.
  const QPolygonF page(
      {QPointF(5.5, 1.5), QPointF(21.5, 1.5), QPointF(27.5, 7.5), QPointF(27.5, 30.5), QPointF(5.5, 30.5)});
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  p.drawPolygon(page);
  p.drawPolyline(QPolygonF({QPointF(21.5, 1.5), QPointF(21.5, 7.5), QPointF(27.5, 7.5)}));
  p.fillRect(QRectF(2, 15, 28, 11), band);
  QFont f = p.font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 15, 28, 11), Qt::AlignCenter, kind.toUpper());
  return pm;
}

void frmViewFileProperty::OutData() {
  const QFileInfo file(PathFileData);
  // A folder at that path does not count as existing, so its size and date are not shown.
  const bool exists = !PathFileData.isEmpty() && file.exists() && file.isFile();
  // An existing file shows its name; a path whose file is gone shows the
  // name it had, with neither size nor modification date.
  const QString name = PathFileData.isEmpty() ? QString() : file.fileName();
  const QString kind = FileKind(name);
  KindTexts texts;
  if (TextsOfKind(kind, texts)) {
    iconKind_ = kind;
    imgTypeFile->setPixmap(KindIcon(kind));
    txtFileType->setText(texts.type);
    txtSystem->setText(texts.system);
    txtApplication->setText(texts.application);
  } else if (PathFileData.isEmpty()) {
    // A record that no file holds (a new measurement): nothing of a file.
    iconKind_.clear();
    imgTypeFile->clear();
    for (QLineEdit* e : {txtFileType, txtSystem, txtApplication}) e->setText(kNoValue);
  }
  // A file of another system (a WAVE file, an imported recorder's file)
  // carries neither our version nor the module's serial number nor a
  // recording mode: the record's values of them are defaults, not the file's.
  const bool foreign = ForeignKind(kind);
  txtFileName->setText(name);
  // The folder is the path without the name at its end and keeps its separator: "/data/a.klv" less
  // the 5 characters of "a.klv" leaves "/data/".
  txtFileDir->setText(PathFileData.left(PathFileData.size() - name.size()));
  txtVersion->setText(
      PathFileData.isEmpty() || foreign
          ? kNoValue
          : QStringLiteral("%1.%2.%3").arg(FileVersionMajor).arg(FileVersionMinor).arg(FileVersionRevision));
  txtFileSize->setText(exists ? SizeText(file.size()) : kNoValue);
  // The creation date is the record's own time, not the file system's, so it is shown even when
  // the file is gone.
  txtDateCreate->setText(GeneralDateText(RecordDateTime));
  txtDateEdit->setText(exists ? GeneralDateText(DayCountOf(file.lastModified())) : kNoValue);
  txtE140sn->setText(foreign ? kNoValue : E140SN);
  txtSolidFile->setText(foreign ? kImportedRecord : ModeRecText(ModeRec));
  // A missing file is passed as size 0, which gives 0 frames where the count is worked out from
  // the size.
  txtRecordFrames->setText(
      PathFileData.isEmpty() ? kNoValue : GroupedDigits(RecordedFramesOfFile(exists ? file.size() : 0)));
  const std::initializer_list<QLineEdit*> boxes = {txtFileType, txtSystem,  txtApplication, txtFileName,
                                                   txtFileDir,  txtVersion, txtFileSize,    txtDateCreate,
                                                   txtDateEdit, txtE140sn,  txtSolidFile,   txtRecordFrames};
  // The boxes are as wide as the widest value in the window's font (at
  // least their first width); a name or a folder longer than that scrolls
  // in its box and stands whole in its tool tip.
  int widest = kPropertyBoxWidth;
  for (QLineEdit* e : boxes) {
    // Shows a long text from its beginning; setText leaves the cursor at the end.
    e->setCursorPosition(0);
    if (e == txtFileName || e == txtFileDir) {
      e->setToolTip(e->text());
      continue;
    }
    // The style tells how much of a box its margins take, and that is added to the text's width
    // with 6 pixels to spare: a 450-pixel text in a 420-pixel box with 416 pixels of contents
    // needs 450 + 4 + 6 = 460.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = 0;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    widest =
        std::max(widest, e->fontMetrics().horizontalAdvance(e->text()) + (e->width() - contents.width()) + 6);
  }
  for (QLineEdit* e : boxes) e->setMinimumWidth(widest);
}

void frmViewFileProperty::cmdClose_Click() { Unload(); }

// Without a file path there is a message and no window. The empty-path cases in OutData serve a
// window that is already open when the record loses its file.
void mnuFileProperty_Click() {
  if (PathFileData.isEmpty()) {
    MsgBox(MessageText(4), vbCritical, MessageText(8));
    return;
  }
  frmViewFileProperty::Show(Host().Window());
}
