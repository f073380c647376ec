// The program's own version, from the build: major.minor.revision.
#pragma once

#include <QString>
#include <cstdint>

// "1.20.674".
QString ProgramVersionText();
std::int32_t ProgramVersionMajor();
std::int32_t ProgramVersionMinor();
std::int32_t ProgramVersionRevision();
