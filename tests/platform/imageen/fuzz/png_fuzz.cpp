/*
 * Fuzzes the PNG decoder through an in-memory source, after a start-up check that no cut PNG seed
 * decodes as an image.
 */
#include "FuzzDecode.h"

namespace {
void Decode(const uint8_t* d, size_t n, TBitmap32& bitmap)
{
    ImageFiles::TMemorySource in(d, n);
    ImageFormats::DecodePng(in, bitmap);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CheckCutSeeds("png", Decode);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecode(data, size, Decode);
}
