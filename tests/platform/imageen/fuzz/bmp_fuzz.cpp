/*
 * Hands each fuzz input to the BMP decoder through the shared harness.
 */
#include "FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecode(data, size,
                      [](const uint8_t* d, size_t n, TBitmap32& bitmap) { ImageFormats::DecodeBmp(d, n, bitmap); });
}
