// The rotor-form results as tab-separated text for the console (pole EMF, percentages, distortion,
// harmonics, speeds), forms as columns and the means last.
#pragma once

#include <QString>

// The report from the current result arrays (lines end CR LF). Forms
// 1..FormaRotorCount and poles 1..Polus, each limited to what the arrays
// hold (99 forms, 199 poles).
QString FormaRotorReport();

// Builds the report and shows it in the console titled "Форма ротора".
void OutFormaRotorToConsole();
