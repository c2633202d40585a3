// Band-by-band work shared by the test filters: each band is asked for as input and output at once,
// red to blue, from the top of the filter area down.
#pragma once

#include <cstdint>

#include "PIFilter.h"

// Asks for the band from NextTop down by Rows rows (0: the rest of the area) and moves NextTop below
// it; once the area is done, both requests are empty.
inline void RequestNextBand(psapi::FilterRecord& rec, int rows, int16_t& nextTop)
{
    const int16_t bottom = rec.filterRect.bottom;
    if (nextTop >= bottom) {
        rec.inRect = {};
        rec.outRect = {};
        return;
    }
    const int band = rows > 0 ? rows : bottom;
    const auto end = static_cast<int16_t>(nextTop + band < bottom ? nextTop + band : bottom);
    rec.inRect = {nextTop, rec.filterRect.left, end, rec.filterRect.right};
    rec.outRect = rec.inRect;
    rec.inLoPlane = rec.outLoPlane = 0;
    rec.inHiPlane = rec.outHiPlane = 2;
    nextTop = end;
}

// Calls Row(source, target, bytes) for every row of the band delivered.
template <class TRow>
void ForEachBandRow(const psapi::FilterRecord& rec, TRow row)
{
    const int rows = rec.outRect.bottom - rec.outRect.top;
    const int bytes = (rec.outRect.right - rec.outRect.left) * rec.outColumnBytes;
    for (int y = 0; y < rows; ++y)
        row(static_cast<const uint8_t*>(rec.inData) + intptr_t(y) * rec.inRowBytes,
            static_cast<uint8_t*>(rec.outData) + intptr_t(y) * rec.outRowBytes, bytes);
}
