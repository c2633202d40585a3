// What the host puts around every call into plug-in code: the floating-point state the call runs
// with, and a guard that turns a processor fault inside the call into an error code for the caller.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// x87 control word and SSE control/status register.
struct TFPUState {
    uint16_t X87 = 0;
    uint32_t Mxcsr = 0;
};

// Plug-in code outside a run (an About box, a library's clean-up) may change the floating-point state;
// the state before is set again however that code ends, with no flag pending.
class TKeepFPU {
public:
    TKeepFPU();
    TKeepFPU(const TKeepFPU&) = delete;
    TKeepFPU& operator=(const TKeepFPU&) = delete;
    ~TKeepFPU();

protected:
    [[nodiscard]] const TFPUState& Saved() const noexcept { return FSaved; }

private:
    TFPUState FSaved;
};

// The run's state from construction to destruction; the state before is set again however the run ends.
class TRunFPU : public TKeepFPU {
public:
    TRunFPU();
};

// What the guard saw of a fault.
struct TFaultInfo {
    DWORD Code = 0;
    void* Address = nullptr;
    ULONG_PTR Access = 0;  // access violations: 0 read, 1 write, 8 execute
    ULONG_PTR Target = 0;  // access violations: the address accessed
};

using TGuardedProc = void (*)(void* arg);

// Calls Proc(Arg). Returns 0 when it returns; when a processor fault or a C++ exception leaves it, its
// frames are unwound, Fault describes what happened and its exception code is returned.
DWORD CallGuarded(TGuardedProc Proc, void* Arg, TFaultInfo& Fault);

// "Access violation at address ... in module 'x.8bf'. Write of address ..." and the like; a C++
// exception names PluginFile, since it is raised inside the run-time library.
[[nodiscard]] std::string FaultMessage(const TFaultInfo& Fault, const std::string& PluginFile);
