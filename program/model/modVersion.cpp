/*
 * Splits the build's version text at its dots on each request, so the numbers cannot differ from
 * the text.
 */
#include "model/modVersion.h"

#include <QStringList>

namespace {

std::int32_t VersionPart(int index) {
  const QStringList parts = ProgramVersionText().split(u'.');
  // A missing or non-numeric part gives 0.
  return index < parts.size() ? parts[index].toInt() : 0;
}

}  // namespace

QString ProgramVersionText() { return QStringLiteral(KELVORA_PROGRAM_VERSION); }
std::int32_t ProgramVersionMajor() { return VersionPart(0); }
std::int32_t ProgramVersionMinor() { return VersionPart(1); }
std::int32_t ProgramVersionRevision() { return VersionPart(2); }
