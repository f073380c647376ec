// The message for a result code of the library's acquisition and file exports: one numbering, 0
// success, any other code the step that failed.
#pragma once

#include <QString>
#include <cstdint>

// The export a code came from, where a code means different things by
// export.
enum class E140Source {
  General,       // every export but the ones below
  DigitalLines,  // the digital-line exports: 26 is a failed TTL_OUT request
};

// The box text for a code: "Error #", the code, a line break and the
// message, then a line break and the failed method or buffer where the code
// names one. Codes outside the table (0 and negative ones too) read
// "Неизвестная ошибка!".
QString ErrorE140Text(std::int32_t code, E140Source source = E140Source::General);

// Logs the code and its message, then shows them in a critical box titled "Kelvora" (not in the
// operating mode "Стационарный режим"); returns when the box is closed.
void OutErrorE140(std::int32_t code, E140Source source = E140Source::General);

// The operating mode in which no box is shown.
inline const QString kModeStationary = QStringLiteral("Стационарный режим");
