// Shared body of the decoder fuzz targets: decode the bytes, accept a named error, nothing else.
// A crash, a sanitizer report, an allocation beyond -malloc_limit_mb or a slow input is a finding.
#pragma once

#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include <cstddef>
#include <cstdint>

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
