#include "FuzzDecode.h"

namespace {
void Decode(const uint8_t* d, size_t n, TBitmap32& bitmap)
{
    ImageFiles::TMemorySource in(d, n);
    ImageFormats::DecodeJpeg(in, bitmap);
}
// An arithmetic decoder reads zero bytes past the end of a scan's data, as encoders leave out the
// zero bytes that end it; arithmetic-coded data cut within its last few bytes and closed is
// therefore decoded without a sign of damage.
bool Undetectable(const TSeed& seed, size_t cut, size_t size)
{
    return std::strcmp(seed.Name, "arithmetic.jpg") == 0 && cut + 16 >= size;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CheckCutSeeds("jpeg", Decode, {0xFF, 0xD9}, Undetectable);  // closed with the end of image marker
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecode(data, size, Decode);
}
