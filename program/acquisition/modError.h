// The message for a result code of the library's acquisition and file
// exports. They share one numbering: 0 is success, every other code names
// the step that failed (the driver method or the buffer on the second line
// of the message).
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

// Writes the code and its message to the log, then shows them in a critical
// box titled "Kelvora", unless the measurement object's operating mode is
// "Стационарный режим", where nothing is shown. Returns when the box is
// closed.
void OutErrorE140(std::int32_t code, E140Source source = E140Source::General);

// The operating mode in which no box is shown.
inline const QString kModeStationary = QStringLiteral("Стационарный режим");
