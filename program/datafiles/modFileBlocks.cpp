// The blocks of a continuous recording read from its file into SignalData:
// the open's first block, the block navigation's view blocks, and the frame
// bookkeeping of the file.
#include "datafiles/modFileBlocks.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "BlockReader.h"
#include "common/channelrate.h"
#include "compute/modLibrary.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modServices.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileBytes.h"
#include "datafiles/modFileHeaderRead.h"
#include "datafiles/modFileIdentity.h"
#include "model/modGlobal.h"
#include "model/sampleLayout.h"

namespace klv = kelvora::klv;

namespace {

// Frames first..last of SignalData read 0 in every channel that is on.
void ClearFrames(std::int32_t first, std::int32_t last) {
  std::vector<int> on;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (ChannelOn(c) == 1) on.push_back(c - 1);
  for (std::int32_t f = first; f <= last; ++f) {
    std::int16_t* frame = SignalData.Frame(f);
    for (const int c : on) frame[c] = 0;
  }
}

// A block read past the frames held is read in stretches of this many
// frames (or of the whole block, when shorter), from the stretch the first
// frame not held lies in.
constexpr std::int32_t kTailFrames = 8192;

// Frames 1..n of block `firstBlock` (decimation 1, `frames` a block) that
// need no reading, n a whole number of stretches; -1 when `held` holds
// nothing of the block.
std::int32_t FramesHeld(const RecordedFramesHeld& held, std::int64_t firstBlock, std::int32_t decimation,
                        std::int32_t frames, std::int32_t recorded) {
  const std::int32_t stretch = std::min(kTailFrames, frames);
  if (held.revision == 0 || held.revision != SignalData.Revision() || decimation != 1 || stretch < 1 ||
      frames % stretch != 0 || held.firstFileFrame != (firstBlock - 1) * frames)
    return -1;
  // The stretches read must stay within the block reader's numbering.
  if ((firstBlock * frames) / stretch >= std::numeric_limits<std::int32_t>::max()) return -1;
  return std::clamp(held.frames, 0, recorded) / stretch * stretch;
}

}  // namespace

namespace modfile_detail {

void SetFrameBookkeeping(std::int64_t fileLength) {
  FileHeaderSize = HeaderRecordLength;
  const klv::FrameCount fc = klv::CountFrames(fileLength, FileHeaderSize, ChannelsOnCount);
  FileFrames = fc.frames;
  SignalDataN = fc.bufferFrames;
  SolidBlockCount = fc.blocks;
  SolidBlockCurrent = 1;
  // Block 1 at full rate: behind a short recording the buffer's power of two
  // is padding.
  SetSignalDataNRecorded(klv::RecordedBlockFrames(fc.frames, fc.bufferFrames, 1, 1));
  // The recording lasts as long as the whole frames the file holds, at the
  // per-channel rate it was recorded at.
  const std::int32_t rate = kelvora::ChannelRate(FreqADC, ChannelsOnCount);
  if (rate > 0) TimeRecord = std::floor(std::max(fc.frames, 0.0)) / rate;
}

// The file's own channel table gives the frame layout on disk.
std::int32_t ReadBlock(const QString& path, const klv::KlvHeader& header, const klv::Layout& layout,
                       int fileChannels, std::int32_t frames, std::int32_t firstBlock,
                       std::int32_t decimation, std::int16_t* block, EventTurn turn) {
  auto* reader = KelvoraExport<decltype(ReadSolidBlock)>("ReadSolidBlock");
  if (reader == nullptr) return -1;
  const std::int32_t differential =
      layout.Has(klv::Field::ChannelDifferential) ? header.ChannelDifferential : 0;
  const QByteArray name = QFile::encodeName(path);
  // A block may be large (a whole display record).
  return ReadWhileResponsive(
      [&] {
        return reader(frames, fileChannels, layout.length, firstBlock, name.constData(), differential,
                      header.ChannelOn.data(), block, decimation);
      },
      turn,
      static_cast<std::size_t>(std::max(frames, 0)) * static_cast<std::size_t>(std::max(decimation, 1)) *
          static_cast<std::size_t>(std::max(fileChannels, 0)) * sizeof(std::int16_t));
}

// The reader fills a channel enabled in the file, and with differential
// inputs one of 1..16 only; every other channel that is on reads 0, so that
// no channel keeps the codes of an earlier record.
void StoreBlock(const std::int16_t* block, std::int32_t frames, const klv::KlvHeader& header,
                const klv::Layout& layout, std::int32_t at) {
  const bool differential = layout.Has(klv::Field::ChannelDifferential) && header.ChannelDifferential == 1;
  std::vector<int> filled, cleared;
  for (int c = 1; c <= klv::kChannels; ++c) {
    if (ChannelOn(c) != 1) continue;
    const bool inFile = header.ChannelOn[static_cast<std::size_t>(c - 1)] == 1 && (!differential || c <= 16);
    (inFile ? filled : cleared).push_back(c);
  }
  samplelayout::CopyFrameSlots(block, frames, filled, SignalData.Frame(at + 1));
  for (std::int32_t f = at + 1; f <= at + frames; ++f) {
    std::int16_t* frame = SignalData.Frame(f);
    for (const int c : cleared) frame[c - 1] = 0;
  }
}

bool DescribeChannelsAsFile(const klv::KlvHeader& header, const klv::Layout& layout) {
  using klv::Field;
  bool tableChanged = false;
  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    if (header.ChannelOn[i] != 1) {
      // A channel made in memory (a parameter channel, an import into a
      // channel the recording has not) has no samples in the file.
      if (ChannelOn(c) == 1) {
        ChannelOn(c) = 0;
        ChannelActive(c) = 0;
        tableChanged = true;
      }
      continue;
    }
    if (ChannelOn(c) != 1) tableChanged = true;
    ChannelOn(c) = 1;
    ChannelType(c) = header.ChannelType[i];
    ChannelPlace(c) = QString::fromStdString(klv::Text(header.ChannelPlace[i]));
    ChannelDirect(c) = QString::fromStdString(klv::Text(header.ChannelDirect[i]));
    // A phase-marker channel always converts codes at 1.25 mV per unit.
    ChannelKu(c) = ChannelType(c) == 3 ? 1.25f : header.ChannelKu[i];
    if (layout.Has(Field::ChannelZero))
      ChannelZero(c) = header.ChannelZero[i];
    else if (layout.Has(Field::ChannelZeroMv))
      ChannelZero(c) = static_cast<float>(header.ChannelZeroMv[i]);
    if (layout.Has(Field::ChannelF)) ChannelF(c) = QString::fromStdString(klv::Text(header.ChannelF[i]));
    if (layout.Has(Field::ChannelKS)) ChannelKS(c) = header.ChannelKS[i];
    if (layout.Has(Field::ChannelVolume)) ChannelVolume(c) = header.ChannelVolume[i];
    if (layout.Has(Field::ChannelSensorName))
      ChannelSensorName(c) = QString::fromStdString(klv::Text(header.ChannelSensorName[i]));
  }
  if (ActiveChannel < 1 || ActiveChannel > klv::kChannels || ChannelOn(ActiveChannel) != 1) {
    for (int c = 1; c <= klv::kChannels; ++c)
      if (ChannelOn(c) == 1) {
        ActiveChannel = c;
        ChannelActive(c) = 1;
        break;
      }
    tableChanged = true;
  }
  return tableChanged;
}

void ShowBlockReadError(const QString& path, std::int32_t rc, const QString& title) {
  if (rc > 0 && ServicesFromAbove().OutErrorE140) {
    std::int32_t code = rc;
    ServicesFromAbove().OutErrorE140(code);
    return;
  }
  MsgBox(rc < 0 ? QStringLiteral("Файл %1 не может быть прочитан: библиотека Kelvora недоступна.").arg(path)
                : QStringLiteral("Файл %1 не может быть прочитан: ошибка чтения блока записи (код %2).")
                      .arg(path)
                      .arg(rc),
         vbCritical, title);
}

}  // namespace modfile_detail

void CountFileFrames() { modfile_detail::SetFrameBookkeeping(QFileInfo(PathFileData).size()); }

std::int32_t LoadSolidBlock(const QString& path, std::int64_t firstBlock, std::int32_t decimation,
                            const RecordedFramesHeld& inMemory) {
  const QString title = QStringLiteral("Блоки");
  // The file must still be the continuous recording whose frames are
  // wanted: its header gives the frame layout on disk.
  std::vector<std::uint8_t> pre;
  QString reason;
  klv::Preamble preamble;
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  if (!modfile_detail::ReadBytes(path, 0, klv::kPreambleLength, pre, reason)) {
    // The reason the file cannot be read (it is gone, no permission).
  } else if (!klv::ParsePreamble(pre.data(), pre.size(), preamble) ||
             klv::Text(preamble.Signature) != klv::kSignature) {
    reason = QStringLiteral("это не файл данных Kelvora");
  } else if (modfile_detail::LoadCheckedHeader(path, preamble.VersionMinor, header, facts, fileLength,
                                               reason) &&
             !facts.continuous) {
    reason = QStringLiteral("это не файл непрерывной записи");
  } else if (reason.isEmpty() && (firstBlock < 1 || firstBlock > std::numeric_limits<std::int32_t>::max())) {
    reason = QStringLiteral("неверный номер блока");
  }
  if (!reason.isEmpty()) {
    modfile_detail::CloseReadNotice();
    MsgBox(QStringLiteral("Файл %1 не может быть прочитан: %2.").arg(path, reason), vbCritical, title);
    return -1;
  }
  // And it must still be the file the record was read from: a file
  // replaced, cut or changed meanwhile is said and left unread.
  const QString notRead = QStringLiteral("Блок записи не прочитан");
  modfile_detail::FileIdentity before;
  if (!modfile_detail::RecordFileAsRead(path, title, notRead, &before)) {
    modfile_detail::CloseReadNotice();
    return -1;
  }
  const klv::Layout& layout = *klv::LayoutOf(preamble.VersionMinor);
  const std::int32_t frames = ValidFrameCount();
  const std::int32_t recorded = klv::RecordedBlockFrames(
      klv::CountFrames(fileLength, layout.length, facts.channelsOn).frames, frames, firstBlock, decimation);
  // The frames the buffer holds already are not read again: the rest of
  // the block is read in stretches, and what lies behind the file's end
  // reads 0.
  const std::int32_t noted = FramesHeld(inMemory, firstBlock, decimation, frames, recorded);
  const std::int32_t held = std::max(noted, 0);
  const std::int32_t stretch = noted >= 0 ? std::min(kTailFrames, frames) : frames;
  const std::int32_t stretches = noted >= 0 ? (recorded - held + stretch - 1) / stretch : 1;
  std::int16_t* block =
      modfile_detail::Scratch(static_cast<std::size_t>(stretches) * stretch * kChannelCount);
  for (std::int32_t k = 0; k < stretches; ++k) {
    const std::int64_t number =
        noted >= 0 ? ((firstBlock - 1) * frames + held) / stretch + k + 1 : firstBlock;
    const std::int32_t rc = modfile_detail::ReadBlock(
        path, header, layout, facts.channelsOn, stretch, static_cast<std::int32_t>(number), decimation,
        block + static_cast<std::size_t>(k) * stretch * kChannelCount);
    if (rc != 0) {
      modfile_detail::CloseReadNotice();
      modfile_detail::ShowBlockReadError(path, rc, title);
      return rc;
    }
  }
  // A file replaced or cut while the block was read gave no block of the
  // record's file: nothing of it is stored.
  const modfile_detail::FileIdentity after =
      modfile_detail::IdentityOf(path, static_cast<std::int64_t>(before.header.size()));
  modfile_detail::FileChange during = modfile_detail::CompareWithNoted(path, after);
  if (during == modfile_detail::FileChange::Grown) during = modfile_detail::FileChange::Same;
  if (during != modfile_detail::FileChange::Same && during != modfile_detail::FileChange::Unknown) {
    modfile_detail::CloseReadNotice();
    modfile_detail::SayRecordFileChanged(path, during, after, title, notRead);
    return -1;
  }
  // The samples read are the file's: so is what says what they are.
  const bool tableChanged = modfile_detail::DescribeChannelsAsFile(header, layout);
  CountChannelsOn();
  if (stretches > 0) modfile_detail::StoreBlock(block, stretches * stretch, header, layout, held);
  if (noted >= 0) {
    ClearFrames(held + stretches * stretch + 1, frames);
    SignalData.MarkChanged(held + 1, frames);
  } else {
    SignalData.MarkAllChanged();
  }
  SetSignalDataNRecorded(recorded);
  // The block is read at the rate of the file's own frames, whatever the
  // channels in memory count now.
  ChannelsOnCount = SolidFrameChannels = facts.channelsOn;
  FreqDesc = FreqDescR = kelvora::ChannelRate(header.FreqADC, facts.channelsOn, decimation);
  RecordReplaced(DataSaveAfter::Held);
  // The record is now this file's as the check before the read found it.
  modfile_detail::NoteRecordFile(path, before);
  // The commands follow the channels' types as the file gives them.
  if (tableChanged) {
    Host().RefreshToolbarChannels();
    Host().RefreshStatusBar();
  }
  Host().RefreshToolbarMainMenu();
  return 0;
}
