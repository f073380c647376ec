/*
 * Lets the user pick another .klv file and copy one of its channels over a channel of the record
 * in memory. cmdOpen_Click reads just the header, has it checked and keeps it in source_, together
 * with the record's identity, its revision and the setting differences the user agreed to.
 * BuildChannelLists then shows what can be copied and where to. cmdOK_Click checks again what may
 * have changed since, reads the samples from the file and from then on writes the record and
 * announces the change. A source that is refused goes through Refuse and DropSource, which take
 * the window back to having no source.
 */
#include "datafiles/frmImport.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "common/littleendian.h"
#include "compute/modAccount.h"
#include "core/DataFolder.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/modFileCommands.h"
#include "model/channelImport.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace chimport = kelvora::chimport;
namespace klv = kelvora::klv;
namespace le = kelvora::le;

namespace {

const QString kTitle = QStringLiteral("Импорт");
const QString kFilter = QStringLiteral(
    "Все поддерживаемые типы (*.dor *.zen *.klv);;Kelvora (*.klv);;ЗЕНТ-16 (*.zen);;ДОРВИ-8 (*.dor);;"
    "Все файлы (*)");
const QString kNoImport = QStringLiteral("Импорт невозможен.");

QString Trim(const std::string& stored) { return QString::fromStdString(klv::Text(stored)); }

// Up to `bytes` bytes at `offset` of a file; false when it cannot be read.
bool ReadFileBytes(const QString& path, std::int64_t offset, std::int64_t bytes,
                   std::vector<std::uint8_t>& out, std::int64_t* length = nullptr) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return false;
  if (length != nullptr) *length = f.size();
  // The count is cut to what the file holds past `offset`, so a file that ends early still gives
  // true with a shorter `out`: 2000 bytes asked for at offset 4000 of a 5000-byte file yield 1000.
  // A caller that needs the full count has to compare out.size() itself, as cmdOK_Click does for
  // the samples.
  out.resize(
      static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(bytes, f.size() - offset))));
  return f.read(reinterpret_cast<char*>(out.data()), static_cast<qint64>(out.size())) ==
         static_cast<qint64>(out.size());
}

}  // namespace

frmImport::frmImport(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmImport"));
  // Closing destroys the window and the accepted source with it, so the next opening starts
  // without one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kTitle);

  lstSource = new QListWidget(this);
  lstSource->setObjectName(QStringLiteral("lstSource"));
  lstDestination = new QListWidget(this);
  lstDestination->setObjectName(QStringLiteral("lstDestination"));
  for (QListWidget* l : {lstSource, lstDestination}) l->setMinimumSize(300, 260);
  cmdOpen = new QPushButton(QStringLiteral("Открыть"), this);
  cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
  cmdOK = new QPushButton(QStringLiteral("Импорт"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Источник"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Приёмник"), this), 0, 1);
  grid->addWidget(lstSource, 1, 0);
  grid->addWidget(lstDestination, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdOpen);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdClose);
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid, 1);
  column->addLayout(buttons);

  // DropSource comes first so that hasSource_ is false when the lists are built: the source list
  // stays empty and disabled, and the destination list gets the record's channels.
  DropSource();
  BuildChannelLists();
  // A source was accepted against the record in memory (its settings and
  // length) and the destinations are that record's channels: another record
  // takes the window back to no source; a change of the record's fields in
  // place lists its channels again, and the import checks the source anew.
  formhost::FollowRecord(this, [this] {
    // cmdOK_Click sets importing_ around RecordRelabelled, so a notice raised there leaves the
    // source and the selections alone; the import rebuilds the lists itself once it is through.
    if (importing_) return;
    if (acceptedIdentity_ != RecordIdentity()) DropSource();
    BuildChannelLists();
  });
}

// Channel 3 that is on gives "Канал №03" followed by type name, place and direction, each after a
// space. A type number outside the ChannelTypeNames table gives an empty name instead of an index
// out of range, and the item then has two spaces in a row.
QString frmImport::ChannelItemText(int channel, bool on, std::int32_t type, const QString& place,
                                   const QString& direct) {
  QString text = QStringLiteral("Канал №") + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0'));
  if (!on) return text;
  const QString typeName =
      type >= 0 && type <= ChannelTypeNames.UBound() ? ChannelTypeNames(type) : QString();
  return text + QLatin1Char(' ') + typeName + QLatin1Char(' ') + place + QLatin1Char(' ') + direct;
}

// Each setting is compared on its own and adds one line when it differs: a mains frequency of 50
// in the source and 60 in the record adds "Частота сети (Гц): 50/60". cmdOK_Click compares the
// whole text with the one accepted earlier, so the text has to depend on nothing but the two sets
// of settings.
QString frmImport::SettingsDifferences(const klv::KlvHeader& h) {
  QLocale locale = SettingsLocale();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text;
  auto line = [&text](const char* label, const QString& source, const QString& current) {
    text += QString::fromUtf8(label) + source + QLatin1Char('/') + current + QStringLiteral("\r\n");
  };
  auto whole = [&](const char* label, std::int32_t s, std::int32_t c) {
    if (s != c) line(label, QString::number(s), QString::number(c));
  };
  // The values are compared unrounded; `decimals` shapes the printed text alone.
  auto fixed = [&](const char* label, double s, double c, int decimals) {
    if (s != c) line(label, locale.toString(s, 'f', decimals), locale.toString(c, 'f', decimals));
  };
  whole("Количество полюсов ротора генератора: ", h.Polus, Polus);
  whole("Частота сети (Гц): ", h.FreqSety, FreqSety);
  whole("Количество оборотов для записи: ", h.NumberRotorRecord, NumberRotorRecord);
  fixed("Шаг дескритизации (Гц): ", h.StepDesc, StepDesc, 4);
  // TimeRecord is narrowed to float before the comparison, because a value such as 0.1 held as a
  // double is not equal to the same value held as a float and would be listed as a difference.
  fixed("Продолжительность записи: ", h.SignalDuration, static_cast<float>(TimeRecord), 2);
  whole("Частота приведенной дискретизации (Гц): ", h.FreqDesc, FreqDesc);
  whole("Частота дискретизации (Гц): ", h.FreqDescR, FreqDescR);
  fixed("Частота вращения ротора генератора (об/мин): ", h.FreqRotorN, FreqRotorN, 1);
  fixed("Частота первой гармоники (Гц): ", h.FreqOneGarmonic, FreqOneGarmonic, 2);
  if (Trim(h.Station) != Station.trimmed()) line("Станция: ", Trim(h.Station), Station.trimmed());
  whole("Агрегат: ", h.Agregat, Agregat);
  return text;
}

// Clears the source side only; the destination list keeps its rows. The accepted identity,
// revision and differences stay as they were, since the import reads them only after it has found
// hasSource_ set, and the next accepted source overwrites them.
void frmImport::DropSource() {
  hasSource_ = false;
  sourcePath_.clear();
  source_ = klv::KlvHeader{};
  lstSource->clear();
  lstSource->setEnabled(false);
  cmdOK->setEnabled(false);
}

// An empty text drops the source without a message, for the case where the user has just answered
// a question with no and needs no further notice.
void frmImport::Refuse(const QString& text, int icon) {
  if (!text.isEmpty()) MsgBox(text, icon, kTitle);
  DropSource();
}

// The window is shown before the file dialog runs, so cancelling the dialog leaves it open with
// the destination channels listed and no source.
void frmImport::Form_Load() {
  show();
  raise();
  lstSource->clear();
  cmdOpen_Click();
}

void frmImport::cmdOpen_Click() {
  if (!ContinueWithoutSaving(kTitle)) return;
  ResetDirSearch();
  const QString path = GetOpenFileName(kTitle, FileDialogStart(), kFilter);
  // Up to here nothing of the window has changed, so a cancelled dialog keeps the source accepted
  // before. Once sourcePath_ is overwritten below, each failure has to go through Refuse, or the
  // new path would stand beside the old header.
  if (path.isEmpty()) return;

  sourcePath_ = path;
  if (path.right(4).toLower() != QLatin1String(".klv"))
    return Refuse(QStringLiteral("Файл неподдерживаемого формата для импорта."), vbExclamation);
  std::vector<std::uint8_t> bytes;
  std::int64_t length = 0;
  if (!ReadFileBytes(path, 0, klv::kHeaderLength, bytes, &length))
    return Refuse(QStringLiteral("Файл %1 не может быть прочитан.").arg(path), vbCritical);
  // The check gets the header bytes and the length of the whole file, so the samples need not be
  // read to judge the source.
  const chimport::Source s = chimport::CheckSource(bytes.data(), bytes.size(), length);
  const QString version = QStringLiteral("%1.%2").arg(s.versionMajor).arg(s.versionMinor);
  switch (s.refusal) {
    case chimport::Refusal::None:
      break;
    case chimport::Refusal::NotKelvora:
      return Refuse(QStringLiteral("Указанный файл не является файлом данных Kelvora!"), vbCritical);
    case chimport::Refusal::OlderVersion:
    case chimport::Refusal::NewerVersion:
      return Refuse(QStringLiteral("Файл данных сформирован в %1 версии (v%2) программы, чем текущая.\r\n")
                            .arg(s.refusal == chimport::Refusal::OlderVersion ? QStringLiteral("младшей")
                                                                              : QStringLiteral("старшей"),
                                 version) +
                        kNoImport,
                    vbCritical);
    case chimport::Refusal::BadHeader:
      return Refuse(QStringLiteral("Файл %1 не может быть импортирован: %2.\r\n")
                            .arg(path, QString::fromStdString(s.reason)) +
                        kNoImport,
                    vbCritical);
    case chimport::Refusal::Continuous:
      return Refuse(
          QStringLiteral("Файл %1 содержит непрерывную запись: каналы из него не импортируются.\r\n")
                  .arg(path) +
              kNoImport,
          vbCritical);
  }

  // Differing settings are a question the user may accept. A differing sample count, tested next,
  // is a refusal, because the import copies samples one to one into positions 1 to SignalDataN.
  const QString differences = SettingsDifferences(s.header);
  if (!differences.isEmpty() && MsgBox(QStringLiteral("Источник отличается от приемника!\r\n\r\n") +
                                           differences + QStringLiteral("\r\nПродолжить?"),
                                       vbYesNo + vbExclamation, kTitle) != vbYes)
    return Refuse(QString(), 0);
  if (s.header.SignalDataN != SignalDataN)
    return Refuse(QStringLiteral("Размерность данных источника отличается от приемника.\r\n") + kNoImport,
                  vbCritical);

  InitDirOpen = path;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("InitDirOpen"), InitDirOpen);
  if (ViewFilesLoaded) frmViewFiles::Instance()->InitialDir();
  source_ = s.header;
  hasSource_ = true;
  // The two numbers guard different things: a new identity means another record and makes the
  // follower drop the source, while a new revision means the same record with changed fields and
  // makes cmdOK_Click compare the settings again.
  acceptedIdentity_ = RecordIdentity();
  acceptedRevision_ = RecordRevision();
  acceptedDifferences_ = differences;
  lstSource->setEnabled(true);
  cmdOK->setEnabled(true);
  BuildChannelLists();
}

void frmImport::cmdOK_Click() {
  if (!hasSource_ || lstSource->currentItem() == nullptr || lstDestination->currentRow() < 0) return;
  // The source list leaves out channels that are off, so its row is not the channel number, which
  // is read from the item's data: with channels 2 and 5 on, row 1 is channel 5. The destination
  // list has a row for each channel, so row + 1 is enough there.
  const int s = lstSource->currentItem()->data(Qt::UserRole).toInt();
  const int d = lstDestination->currentRow() + 1;
  if (d < 1 || d > kChannelCount) return;
  if (RefuseWhileHeld(kTitle)) return;
  // The record's fields changed since the source was accepted (a cut, a
  // restored configuration): the source is checked against them again.
  if (acceptedRevision_ != RecordRevision()) {
    if (source_.SignalDataN != SignalDataN)
      return Refuse(QStringLiteral("Размерность данных источника отличается от приемника.\r\n") + kNoImport,
                    vbCritical);
    const QString differences = SettingsDifferences(source_);
    // The question comes up only for differences other than those already accepted. Answering no
    // returns with the source kept and acceptedRevision_ untouched, so the next click asks again.
    if (differences != acceptedDifferences_ && !differences.isEmpty() &&
        MsgBox(QStringLiteral("Запись в памяти изменилась после выбора источника. Источник отличается от "
                              "приемника!\r\n\r\n") +
                   differences + QStringLiteral("\r\nПродолжить?"),
               vbYesNo + vbExclamation, kTitle) != vbYes)
      return;
    acceptedRevision_ = RecordRevision();
    acceptedDifferences_ = differences;
  }
  if (ChannelOn(d) == 1 &&
      AskToDiscard(QStringLiteral("Импортировать данные в канал №") + QString::number(d), kTitle) != vbYes)
    return;

  // Everything is read and checked before the record changes: the file
  // must still hold the accepted header, and the record its length.
  const std::int32_t n = source_.SignalDataN;
  std::vector<std::uint8_t> head, samples;
  std::int64_t length = 0;
  // The length is compared once more because the record may have changed while the questions above
  // were open. The `&&` chain skips the later reads once a step has failed.
  bool ok = n == SignalDataN && ReadFileBytes(sourcePath_, 0, klv::kHeaderLength, head, &length);
  if (ok) {
    const chimport::Source now = chimport::CheckSource(head.data(), head.size(), length);
    ok = now.refusal == chimport::Refusal::None && now.header.SignalDataN == n &&
         now.header.ChannelOn == source_.ChannelOn;
  }
  // The offset follows from the accepted header, which is why the file's channel table was
  // compared with it first. A sample takes two bytes, so n = 1000 needs exactly 2000; the size is
  // tested because ReadFileBytes also succeeds with fewer.
  const std::int64_t offset = chimport::ChannelOffset(source_, s);
  ok = ok && offset >= 0 && ReadFileBytes(sourcePath_, offset, 2 * static_cast<std::int64_t>(n), samples) &&
       samples.size() == 2 * static_cast<std::size_t>(n);
  if (!ok) {
    MsgBox(QStringLiteral("Ошибка импорта данных."), vbExclamation, kTitle);
    return;
  }

  // From here on the record is written and nothing returns early. The header's arrays count from 0
  // and the record's tables from 1: source channel 5 into channel 2 sets ChannelKu(2) from
  // ChannelKu[4].
  const auto i = static_cast<std::size_t>(s - 1);
  ChannelOn(d) = 1;
  ChannelType(d) = source_.ChannelType[i];
  ChannelKu(d) = source_.ChannelKu[i];
  ChannelZero(d) = source_.ChannelZero[i];
  ChannelKS(d) = source_.ChannelKS[i];
  ChannelColor(d) = source_.ChannelColor[i];
  ChannelVolume(d) = source_.ChannelVolume[i];
  ChannelPlace(d) = Trim(source_.ChannelPlace[i]);
  ChannelDirect(d) = Trim(source_.ChannelDirect[i]);
  ChannelSensorName(d) = Trim(source_.ChannelSensorName[i]);
  EncodeChannelInColor(d);
  // With SaveProbe or SaveFilter set, the destination channel keeps its own probe frequencies or
  // filter values instead of taking the source's.
  if (!SaveProbe)
    for (int k = 1; k <= klv::kProbeMax; ++k) ChannelProbeFreq(k, d) = source_.ChannelProbeFreq[i][k - 1];
  if (!SaveFilter)
    for (int k = 1; k <= klv::kFilterMax; ++k) ChannelFilter(k, d) = source_.ChannelFilter[i][k - 1];
  // Sample f lies at byte 2 * (f - 1) of the buffer: sample 1 at byte 0, sample 3 at byte 4.
  for (std::int32_t f = 1; f <= n; ++f)
    SignalData(d, f) = le::I16(samples.data(), 2 * static_cast<std::size_t>(f - 1));
  // The destination may have been off until now, so the channels are counted again before the
  // calls below that announce and redraw the record.
  CountChannelsOn();
  // The record now differs from its file, and so does its channel table.
  RecordChanged(1, n, DataSaveAfter::Unsaved);
  MarkChannelSamplesReplaced(d);
  importing_ = true;
  RecordRelabelled();
  importing_ = false;
  // Taken after the last change to the record, so that the window's own import does not count as a
  // foreign change when a second channel is imported from the same source.
  acceptedRevision_ = RecordRevision();

  Host().RefreshToolbarMainMenu();
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
  BuildChannelLists();
  SayEditStaysInMemory(kTitle);
}

void frmImport::cmdClose_Click() { Unload(); }

// Rebuilds both lists from source_ and the record and selects the first row of each, so earlier
// selections are lost. The destination rows must stay in channel order without gaps, since
// cmdOK_Click takes row + 1 as the channel.
void frmImport::BuildChannelLists() {
  lstSource->clear();
  lstDestination->clear();
  for (int ch = 1; ch <= kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch - 1);
    if (hasSource_ && source_.ChannelOn[i] == 1) {
      auto* item =
          new QListWidgetItem(ChannelItemText(ch, true, source_.ChannelType[i], Trim(source_.ChannelPlace[i]),
                                              Trim(source_.ChannelDirect[i])),
                              lstSource);
      item->setData(Qt::UserRole, ch);
    }
    lstDestination->addItem(
        ChannelItemText(ch, ChannelOn(ch) == 1, ChannelType(ch), ChannelPlace(ch), ChannelDirect(ch)));
  }
  if (lstSource->count() > 0) lstSource->setCurrentRow(0);
  if (lstDestination->count() > 0) lstDestination->setCurrentRow(0);
}

// A window already open is brought to the front without Form_Load, so it keeps its source and no
// file dialog appears.
void mnuFileImport_Click() {
  if (frmImport* open = frmImport::Instance()) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  frmImport::Show(Host().Window())->Form_Load();
}
