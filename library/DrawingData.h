// Exports: drawing data (AccountDataBuildSignal, AccountDataBuildSpectr): one value per pixel
// column of a long record or spectrum, in one pass over the codes.
#pragma once

#include <cstdint>

#include "KelvoraExport.h"

// Compresses frames first..last (counted from 0) of one channel (0..31) into
// `width` columns: frame first + j falls into column trunc(x_j), with x
// starting at 0 and growing by `columnsPerFrame` per frame. Each column's
// largest and smallest code become pixel rows, written as the pair
// rows[2i] (row of the largest), rows[2i + 1] (row of the smallest):
//   row = trunc(y0 - (code * 1.25 - offset) * s),
// with y0 = baseRow + zeroCode * 1.25 * scale / k, s = scale / k,
// offset = trunc(zero) * 4^gain code (k the sensitivity, taken as 1 when
// 0); a current-meter channel (type 12) uses y0 = baseRow, s = scale and
// offset 0. Columns that no frame reaches keep the start codes
// -100,000,000 (largest) and 100,000,000 (smallest), converted alike.
// Frames whose column falls outside 0..width-1 are not counted. width <= 0
// or a channel outside 0..31 writes nothing. Returns 0.
KELVORA_API std::int32_t AccountDataBuildSignal(std::int32_t width, std::int32_t baseRow,
                                                double columnsPerFrame, double scale, std::int32_t channel,
                                                const std::int16_t* signal, std::int32_t notUsed,
                                                std::int32_t first, std::int32_t last,
                                                const std::int32_t* types, const float* sensitivities,
                                                const float* zeros, const std::int32_t* gainCodes,
                                                const std::int32_t* zeroCodes, std::int32_t* rows);

// One row per pixel column (rows[0..width], width + 1 entries) of an
// amplitude spectrum (element i = line i + 1) on the spectrum view's
// piecewise frequency axis: segment 1 at 1 Hz per division, then 10, 100 and
// 1,000 Hz per division (segments 2..4 drawn when the axis has at least 11,
// 20 and 29 divisions). Every row starts at baseRow; a line drawn into a
// column makes its row trunc(baseRow - amplitude / scale) when that is
// smaller (higher on the screen). The pixels per line of each drawn segment
// go to the outputs 12..15. width <= 0 or baseRow <= 0 draw nothing; so do
// an axis of no divisions, a frequency step or scale that is not a positive
// finite number. Lines that fall outside the columns 0..width are skipped,
// and no amplitude beyond `lines` is read. Returns 0.
KELVORA_API std::int32_t AccountDataBuildSpectr(
    std::int32_t notUsed1, std::int32_t width, std::int32_t baseRow, double scale, std::int32_t notUsed5,
    const double* amplitudes, std::int32_t lines, std::int32_t notUsed8, std::int32_t notUsed9,
    double freqStep, std::int32_t* rows, double* pixelsPerLine1, double* pixelsPerLine2,
    double* pixelsPerLine3, double* pixelsPerLine4, const std::int32_t* divisions1,
    const std::int32_t* divisions2, const std::int32_t* divisions3, const std::int32_t* divisions4,
    const std::int32_t* divisionsTotal);
