// The recording kind of the set-up (the tab "Настройка измерений" shows,
// the kind "Пуск измерений" starts, the store keeps) where it differs from
// the kind of the record in memory: the record the stationary mode leaves
// is a record in memory (ModeRec not 0), while the engineer's set-up may
// record to a file. UI thread only.
#pragma once

#include <cstdint>

// The set-up's recording kind: the one kept for the record in memory now,
// else ModeRec (the set-up and the record agree).
std::int32_t SetupModeRec();
// Keeps `kind` as the set-up's recording kind for as long as the record in
// memory now stays (RecordIdentity): another record in its place (an open,
// a measurement, the set-up applied, a clearing) ends it, and ModeRec is
// the set-up's kind again.
void KeepSetupModeRec(std::int32_t kind);
