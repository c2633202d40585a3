// Test filter: copies its input to its output in bands of ORV_PASSTHRU_ROWS rows (0 or unset: the
// whole image at once). With ORV_PASSTHRU_INVERT=1 it writes the inverse instead.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PIFilter.h"

namespace {
int BandRows = 0;
bool Invert = false;
int16_t NextTop = 0;
LONGLONG CopyTicks = 0;  // time spent copying pixels, in performance-counter ticks

int EnvInt(const char* name)
{
    char text[32] = {};
    return GetEnvironmentVariableA(name, text, sizeof text) ? std::atoi(text) : 0;
}

void RequestBand(psapi::FilterRecord& rec)
{
    const int16_t height = rec.filterRect.bottom;
    if (NextTop >= height) {
        rec.inRect = {};
        rec.outRect = {};
        return;
    }
    const int rows = BandRows > 0 ? BandRows : height;
    const int16_t bottom = int16_t(NextTop + rows < height ? NextTop + rows : height);
    rec.inRect = {NextTop, rec.filterRect.left, bottom, rec.filterRect.right};
    rec.outRect = rec.inRect;
    rec.inLoPlane = rec.outLoPlane = 0;
    rec.inHiPlane = rec.outHiPlane = 2;
    NextTop = bottom;
}

void CopyBand(psapi::FilterRecord& rec)
{
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const int rows = rec.outRect.bottom - rec.outRect.top;
    const int bytes = (rec.outRect.right - rec.outRect.left) * rec.outColumnBytes;
    for (int y = 0; y < rows; ++y) {
        const auto* src = static_cast<const uint8_t*>(rec.inData) + intptr_t(y) * rec.inRowBytes;
        auto* dst = static_cast<uint8_t*>(rec.outData) + intptr_t(y) * rec.outRowBytes;
        if (Invert)
            for (int i = 0; i < bytes; ++i)
                dst[i] = uint8_t(255 - src[i]);
        else
            std::memcpy(dst, src, size_t(bytes));
    }
    QueryPerformanceCounter(&t1);
    CopyTicks += t1.QuadPart - t0.QuadPart;
}
}  // namespace

extern "C" __declspec(dllexport) long long PassthruCopyTicks()
{
    return CopyTicks;
}

extern "C" __declspec(dllexport) void PluginMain(int16_t Selector, void* ParamBlock, intptr_t*, int16_t* Result)
{
    *Result = 0;
    if (Selector == psapi::filterSelectorAbout)
        return;
    auto& rec = *static_cast<psapi::FilterRecord*>(ParamBlock);
    switch (Selector) {
    case psapi::filterSelectorStart:
        BandRows = EnvInt("ORV_PASSTHRU_ROWS");
        Invert = EnvInt("ORV_PASSTHRU_INVERT") != 0;
        NextTop = rec.filterRect.top;
        CopyTicks = 0;
        RequestBand(rec);
        break;
    case psapi::filterSelectorContinue:
        CopyBand(rec);
        RequestBand(rec);
        break;
    default:
        break;
    }
}
