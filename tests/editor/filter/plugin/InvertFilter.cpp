// Test filter: inverts red, green and blue, band by band, as its script says.
#include <cstdint>
#include <cstring>

#include "InvertScript.h"
#include "PIFilter.h"
#include "TestFilterBands.h"

namespace {

// Set through SetScript; until it is set PluginMain answers 0 and does nothing, and it holds all
// of the test's settings and counters.
TInvertScript* Script = nullptr;
// Top row of the next band, reset to filterRect.top at start and reported to progressProc as
// progress against filterRect.bottom.
int16_t NextTop = 0;
int Band = 0;

constexpr int32_t ParameterMagic = 0x1E5;

void InvertBand(psapi::FilterRecord& rec)
{
    ForEachBandRow(rec, [](const uint8_t* src, uint8_t* dst, int bytes) {
        // Each byte becomes 255 minus its source byte, so 0 turns to 255 and 200 to 55.
        for (int i = 0; i < bytes; ++i)
            dst[i] = static_cast<uint8_t>(255 - src[i]);
    });
}

void AskColour(psapi::FilterRecord& rec)
{
    psapi::ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = static_cast<int16_t>(Script->ColorSelector);
    std::memcpy(info.colorComponents, Script->ColorComponents, sizeof info.colorComponents);
    Script->ColorResult = rec.colorServices(&info);
    std::memcpy(Script->ColorAnswer, info.colorComponents, sizeof info.colorComponents);
}

void KeepParameters(psapi::FilterRecord& rec)
{
    rec.parameters = rec.handleProcs->newProc(sizeof(int32_t));
    if (auto* p = reinterpret_cast<int32_t*>(rec.handleProcs->lockProc(rec.parameters, false))) {
        *p = ParameterMagic;
        rec.handleProcs->unlockProc(rec.parameters);
    }
}

int32_t ReadParameters(psapi::FilterRecord& rec)
{
    // No handle, as when start comes without a parameters call, reads as 0, which the script takes
    // as none.
    if (!rec.parameters)
        return 0;
    int32_t value = 0;
    if (auto* p = reinterpret_cast<int32_t*>(rec.handleProcs->lockProc(rec.parameters, false))) {
        value = *p;
        rec.handleProcs->unlockProc(rec.parameters);
    }
    return value;
}

// After each band: the test's hook, the abort question, progress.
bool AfterBand(psapi::FilterRecord& rec)
{
    if (Script->OnBand)
        Script->OnBand(Script->Context, Band);
    ++Band;
    rec.progressProc(NextTop, rec.filterRect.bottom);
    // A false answer means go on and the caller requests the next band; only a true answer is
    // counted.
    if (!rec.abortProc())
        return false;
    ++Script->AbortAnswers;
    if (Script->ProgressAfterAbort) {
        rec.progressProc(NextTop, rec.filterRect.bottom);
        if (Script->OnBand)
            Script->OnBand(Script->Context, -1);
    }
    return true;
}

}  // namespace

extern "C" __declspec(dllexport) void SetScript(TInvertScript* S)
{
    Script = S;
}

extern "C" __declspec(dllexport) void PluginMain(int16_t Selector, void* ParamBlock, intptr_t*, int16_t* Result)
{
    *Result = 0;
    // Calls and Results have six entries, so selectors outside 0..5 are dropped with result 0.
    if (!Script || Selector < 0 || Selector > 5)
        return;
    ++Script->Calls[Selector];
    // Only selectors other than about treat ParamBlock as a FilterRecord.
    if (Selector != psapi::filterSelectorAbout) {
        auto& rec = *static_cast<psapi::FilterRecord*>(ParamBlock);
        switch (Selector) {
        case psapi::filterSelectorParameters:
            KeepParameters(rec);
            if (Script->ColorSelector >= 0)
                AskColour(rec);
            break;
        case psapi::filterSelectorStart:
            Script->ParameterValue = ReadParameters(rec);
            NextTop = rec.filterRect.top;
            Band = 0;
            RequestNextBand(rec, Script->BandRows, NextTop);
            break;
        case psapi::filterSelectorContinue:
            InvertBand(rec);
            // After a stop answer, empty in and out rectangles are set instead of a next band.
            if (AfterBand(rec)) {
                rec.inRect = {};
                rec.outRect = {};
            } else {
                RequestNextBand(rec, Script->BandRows, NextTop);
            }
            break;
        default: break;
        }
    }
    // The scripted code is applied after the selector's work, so a failing selector still counts
    // and acts.
    if (Script->Results[Selector] != 0)
        *Result = Script->Results[Selector];
}
