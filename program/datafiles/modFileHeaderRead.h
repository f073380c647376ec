// The header of a data file read, checked and applied to the data model:
// the steps the open, the block reads, the earlier versions' readers and the
// other files' importers share. User-interface thread.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "model/klvFormat.h"

namespace modfile_detail {

// The title of the open's message boxes.
inline const QString kTitleOpen = QStringLiteral("Открытие");

// Reads the header of layout version `version` from `path` into `header`
// and checks it against the limits of the data model and the file's
// `fileLength` in bytes (`facts`: what the check found). Nothing else
// changes. False: `reason` holds the text for the user.
bool LoadCheckedHeader(const QString& path, int version, kelvora::klv::KlvHeader& header,
                       kelvora::klv::HeaderFacts& facts, std::int64_t& fileLength, QString& reason);
// Maps a checked header of any version, laid out as `layout`, into the
// globals (steps shared by ReadFileHeader and the converters of older
// versions).
void ApplyHeader(const kelvora::klv::KlvHeader& header, const kelvora::klv::Layout& layout);
// Shows the refusal of the file at `path` for `reason` (message box).
void ShowRefusal(const QString& path, const QString& reason);
// The channels (1..32, ascending) that a header's ChannelOn switches on.
std::vector<int> EnabledChannels(const std::array<std::int32_t, kelvora::klv::kChannels>& on);

}  // namespace modfile_detail
