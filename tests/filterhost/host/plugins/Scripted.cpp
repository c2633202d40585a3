// Test filter: forwards each selector to the script the test program installed.
#include <windows.h>

#include <cstdint>

#include "PIFilter.h"
#include "ScriptedPlugin.h"

namespace {
TPluginScript Script{};
int FaultSelector = -1;
int FaultKind = pfNone;

volatile int* volatile NullCell = nullptr;
volatile int Zero = 0;

void Fault(int kind, void* block)
{
    switch (kind) {
    case pfWriteNull: *NullCell = 1; break;
    case pfDivideByZero: {
        volatile int x = 7;
        x = x / Zero;
        break;
    }
    case pfAfterAdvance: {
        auto* rec = static_cast<psapi::FilterRecord*>(block);
        rec->advanceState();
        (void)*NullCell;
        break;
    }
    case pfMessFPU: {
        uint16_t cw = 0x0C7F;     // round toward zero, 64-bit precision
        uint32_t mxcsr = 0x7F80;  // round toward zero
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
        *NullCell = 2;
        break;
    }
    case pfThrow:
#if defined(__i386__)
        // Our i686 run-time unwinds C++ exceptions with its own tables, so a throw could never leave this
        // library. A plug-in built with the usual Windows compiler throws through SEH: raise what it raises.
        {
            static int thrown = 42;
            const ULONG_PTR args[3] = {0x19930520u, reinterpret_cast<ULONG_PTR>(&thrown), 0};
            RaiseException(0xE06D7363u, EXCEPTION_NONCONTINUABLE, 3, args);
        }
#else
        throw 42;
#endif
    default: break;
    }
}
}  // namespace

extern "C" __declspec(dllexport) void SetScript(const TPluginScript* S)
{
    Script = S ? *S : TPluginScript{};
}

extern "C" __declspec(dllexport) void SetFault(int Selector, int Kind)
{
    FaultSelector = Selector;
    FaultKind = Kind;
}

extern "C" __declspec(dllexport) void PluginMain(int16_t Selector, void* ParamBlock, intptr_t* Data, int16_t* Result)
{
    if (Selector == FaultSelector)
        Fault(FaultKind, ParamBlock);
    *Result = Script.Selector ? Script.Selector(Script.Context, Selector, ParamBlock, Data) : 0;
    // A plug-in that takes no notice of the answers it got.
    if (Selector == FaultSelector && FaultKind == pfWriteInData)
        *static_cast<volatile uint8_t*>(static_cast<psapi::FilterRecord*>(ParamBlock)->inData) = 1;
}

// With ORV_SCRIPTED_MESS_FPU set, the library's start-up code (with ORV_SCRIPTED_MESS_FPU_DETACH its
// clean-up code) leaves other floating-point control words and raised exception flags behind, as some
// run-time libraries do.
BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID)
{
    const bool mess = (Reason == DLL_PROCESS_ATTACH &&
                       GetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU", nullptr, 0) > 0) ||
                      (Reason == DLL_PROCESS_DETACH &&
                       GetEnvironmentVariableA("ORV_SCRIPTED_MESS_FPU_DETACH", nullptr, 0) > 0);
    if (mess) {
        uint16_t cw = 0x0C7F;     // masked, round toward zero
        uint32_t mxcsr = 0x7FBF;  // round toward zero, every flag raised
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
        volatile double zero = 0.0;
        volatile double x = 1.0 / zero;  // raises the masked x87 or SSE divide flag
        (void)x;
        __asm__ __volatile__("fld1; fldz; fdivrp; fstp %%st(0)" ::: "st");
    }
    return TRUE;
}
