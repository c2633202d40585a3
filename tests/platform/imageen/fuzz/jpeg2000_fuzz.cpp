#include "FuzzDecode.h"

namespace {
// Both containers: a bare code stream starts with its marker byte 0xFF, a JP2 file with a box length.
void Decode(const uint8_t* d, size_t n, TBitmap32& bitmap)
{
    ImageFormats::DecodeJpeg2000(d, n, n > 0 && d[0] == 0xFF, bitmap);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CheckCutSeeds("jpeg2000", Decode, {0xFF, 0xD9});  // the end of code stream marker
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecode(data, size, Decode);
}
