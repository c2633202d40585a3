// Test filter: copies its input to its output in bands of ORV_PASSTHRU_ROWS rows (0 or unset: the
// whole image at once). With ORV_PASSTHRU_INVERT=1 it writes the inverse instead.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PIFilter.h"
#include "TestFilterBands.h"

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

void CopyBand(psapi::FilterRecord& rec)
{
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    ForEachBandRow(rec, [](const uint8_t* src, uint8_t* dst, int bytes) {
        if (Invert)
            for (int i = 0; i < bytes; ++i)
                dst[i] = uint8_t(255 - src[i]);
        else
            std::memcpy(dst, src, size_t(bytes));
    });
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
        RequestNextBand(rec, BandRows, NextTop);
        break;
    case psapi::filterSelectorContinue:
        CopyBand(rec);
        RequestNextBand(rec, BandRows, NextTop);
        break;
    default: break;
    }
}
