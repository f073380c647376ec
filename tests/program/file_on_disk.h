// A data file as it stands on disk: its header (of the current version) and
// its whole content, for tests that check what a command wrote.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "model/klvFormat.h"

namespace fileondisk {

// The header on disk of a data file of the current version; a file that
// cannot be read or parsed is a failure of the test.
inline kelvora::klv::KlvHeader HeaderOnDisk(const QString& path) {
  namespace klv = kelvora::klv;
  klv::KlvHeader h;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return h;
  }
  const QByteArray bytes = f.read(klv::kHeaderLength);
  EXPECT_TRUE(klv::ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size()), *klv::LayoutOf(klv::kCurrentVersion),
                               h))
      << path.toStdString();
  return h;
}

// The whole content of a file (empty when it cannot be read).
inline QByteArray Content(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace fileondisk
