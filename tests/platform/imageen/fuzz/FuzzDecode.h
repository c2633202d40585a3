// Shared body of the decoder fuzz targets: decode the bytes, accept a named error, nothing else.
// A crash, a sanitizer report, an allocation beyond -malloc_limit_mb or a slow input is a finding.
// At start each target also checks its seeds cut short (see CheckCutSeeds).
#pragma once

#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include "Seeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

template <class TDecode>
int FuzzDecode(const uint8_t* data, size_t size, TDecode decode)
{
    TBitmap32 bitmap;
    try {
        decode(data, size, bitmap);
    } catch (const Exception&) {
    }
    return 0;
}

// Damaged data is never shown as an image: every seed of the format, cut at every point (and, when
// ending is given, closed with it after the cut, as a file whose end marker was written early),
// must be refused, unless it decodes to the seed's own pixels (a cut that loses only an end
// marker or padding). Aborts with the seed and the cut otherwise. Closed cuts for which
// undetectable(seed, cut, size) holds are not checked.
template <class TDecode>
void CheckCutSeeds(const char* format, TDecode decode, const std::vector<uint8_t>& ending = {},
                   bool (*undetectable)(const TSeed&, size_t, size_t) = nullptr)
{
    for (const TSeed& seed : Seeds()) {
        if (std::strcmp(seed.Format, format) != 0)
            continue;
        const std::vector<uint8_t> whole = seed.Make();
        TBitmap32 intact;
        try {
            decode(whole.data(), whole.size(), intact);
        } catch (const Exception&) {
            continue;  // a seed made to reach the decoder's error paths
        }
        for (size_t cut = 0; cut < whole.size(); ++cut)
            for (bool closed : {false, true}) {
                if (closed && (ending.empty() || (undetectable && undetectable(seed, cut, whole.size()))))
                    continue;
                std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
                if (closed)
                    part.insert(part.end(), ending.begin(), ending.end());
                TBitmap32 bitmap;
                try {
                    decode(part.data(), part.size(), bitmap);
                } catch (const Exception&) {
                    continue;
                }
                const bool same = bitmap.Width() == intact.Width() && bitmap.Height() == intact.Height() &&
                                  std::memcmp(bitmap.Bits(), intact.Bits(),
                                              sizeof(TColor32) * size_t(intact.Width()) * size_t(intact.Height())) == 0;
                if (same)
                    continue;
                std::fprintf(stderr, "%s cut after %zu of its %zu bytes%s decodes as an image\n", seed.Name, cut,
                             whole.size(), closed ? " and closed" : "");
                std::abort();
            }
    }
}
