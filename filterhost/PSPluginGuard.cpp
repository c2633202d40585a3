#include "PSPluginGuard.h"

#include "sysutils/SysUtils.h"

// ======================================================================================
// Floating-point state
// ======================================================================================
namespace {

// All six x87 exceptions masked, 64-bit precision, rounding to nearest.
constexpr uint16_t RunX87ControlWord = 0x133F;
// SSE: all exceptions masked, rounding to nearest, no flush-to-zero or denormals-are-zero.
constexpr uint32_t RunMxcsr = 0x1F80;
constexpr uint32_t MxcsrFlags = 0x003F;

TFPUState SaveFPU() noexcept
{
    TFPUState s;
    __asm__ __volatile__("fnstcw %0" : "=m"(s.X87));
    __asm__ __volatile__("stmxcsr %0" : "=m"(s.Mxcsr));
    return s;
}

// Sets a control state with no exception pending: a plug-in (or a fault) may leave the x87 stack
// and the sticky flags in any state, and a pending flag under an unmasked control word would trap.
void LoadFPU(const TFPUState& s) noexcept
{
    uint32_t mxcsr = s.Mxcsr;
    __asm__ __volatile__("fninit");
    __asm__ __volatile__("fldcw %0" : : "m"(s.X87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
}

}  // namespace

TKeepFPU::TKeepFPU() : FSaved(SaveFPU()) {}

TKeepFPU::~TKeepFPU()
{
    TFPUState before = FSaved;
    before.Mxcsr &= ~MxcsrFlags;
    LoadFPU(before);
}

TRunFPU::TRunFPU()
{
    TFPUState run = Saved();
    run.X87 = RunX87ControlWord;
#ifdef _WIN64
    run.Mxcsr = RunMxcsr;
#else
    run.Mxcsr &= ~MxcsrFlags;
#endif
    LoadFPU(run);
}

// ======================================================================================
// Processor faults inside plug-in code
// ======================================================================================
namespace {

// Exception codes under which C++ run-times raise a C++ exception through the system's handlers:
// the platform compiler's run-time ("\xE0msc") and ours (" GCC").
constexpr DWORD MsvcCppExceptionCode = 0xE06D7363u;
constexpr DWORD GccCppExceptionCode = 0x20474343u;

thread_local TFaultInfo LastFault;

// Exceptions that reach the guard from plug-in code: nothing inside the plug-in handled them.
bool IsProcessorFault(DWORD code) noexcept
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return true;
    case MsvcCppExceptionCode:  // a C++ exception of another compiler's run-time, leaving the plug-in
    case GccCppExceptionCode:   // a C++ exception of our compiler's run-time, leaving the plug-in
        return true;
    default: return false;
    }
}

void RecordFault(const EXCEPTION_RECORD* rec) noexcept
{
    LastFault = {};
    LastFault.Code = rec->ExceptionCode;
    LastFault.Address = rec->ExceptionAddress;
    if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2) {
        LastFault.Access = rec->ExceptionInformation[0];
        LastFault.Target = rec->ExceptionInformation[1];
    }
}

}  // namespace

#if defined(__x86_64__)
// PsCallGuarded(proc, arg) calls proc(arg) inside a frame with an exception handler of its own. On a
// processor fault the handler unwinds the plug-in's frames to this frame and resumes at
// PsGuardLanding with the exception code in eax; a normal return gives 0. All non-volatile
// registers are saved here (rbp ... r15, xmm6 ... xmm15 at rsp + 32 on), so whatever the plug-in left in
// them, the caller gets its own back.
extern "C" DWORD PsCallGuarded(TGuardedProc proc, void* arg);
extern "C" void PsGuardLanding();
extern "C" EXCEPTION_DISPOSITION PsGuardHandler(EXCEPTION_RECORD* rec, void* frame, CONTEXT* context,
                                                DISPATCHER_CONTEXT* dispatch);

__asm__(R"(
    .text
    .p2align 4
    .globl PsCallGuarded
    .def PsCallGuarded; .scl 2; .type 32; .endef
    .seh_proc PsCallGuarded
PsCallGuarded:
    .irp reg, rbp, rbx, rsi, rdi, r12, r13, r14, r15
    pushq %\reg
    .seh_pushreg %\reg
    .endr
    subq $200, %rsp
    .seh_stackalloc 200
    .irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps %xmm\i, 32+16*(\i-6)(%rsp)
    .seh_savexmm %xmm\i, 32+16*(\i-6)
    .endr
    .seh_endprologue
    .seh_handler PsGuardHandler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    .globl PsGuardLanding
PsGuardLanding:
    .irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps 32+16*(\i-6)(%rsp), %xmm\i
    .endr
    addq $200, %rsp
    .irp reg, r15, r14, r13, r12, rdi, rsi, rbx, rbp
    popq %\reg
    .endr
    retq
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION PsGuardHandler(EXCEPTION_RECORD* rec, void* frame, CONTEXT* context,
                                                DISPATCHER_CONTEXT* dispatch)
{
    if ((rec->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
        return ExceptionContinueSearch;
    if (!IsProcessorFault(rec->ExceptionCode))
        return ExceptionContinueSearch;
    RecordFault(rec);
    // Runs the plug-in's own unwind handlers, then resumes in our frame at PsGuardLanding.
    RtlUnwindEx(frame, reinterpret_cast<void*>(&PsGuardLanding), rec,
                reinterpret_cast<void*>(static_cast<ULONG_PTR>(rec->ExceptionCode)), context, dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

namespace {
DWORD GuardedCall(TGuardedProc proc, void* arg)
{
    return PsCallGuarded(proc, arg);
}
}  // namespace

#elif defined(__i386__)
// 32-bit: an exception registration on the thread's handler chain. On a processor fault the handler
// unwinds the frames registered after it and jumps back into GuardedCall.
namespace {

struct TGuardFrame {
    TGuardFrame* Next;  // exception registration record: link, then handler
    void* Handler;
    void* Jump[5];
};

extern "C" EXCEPTION_DISPOSITION __cdecl PsGuardHandler32(EXCEPTION_RECORD* rec, void* frame, CONTEXT*, void*)
{
    if ((rec->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
        return ExceptionContinueSearch;
    if (!IsProcessorFault(rec->ExceptionCode))
        return ExceptionContinueSearch;
    RecordFault(rec);
    RtlUnwind(frame, nullptr, rec, nullptr);
    __builtin_longjmp(static_cast<TGuardFrame*>(frame)->Jump, 1);
}

__attribute__((noinline)) DWORD GuardedCall(TGuardedProc proc, void* arg)
{
    volatile TGuardFrame guard{};
    guard.Handler = reinterpret_cast<void*>(&PsGuardHandler32);
    guard.Next = reinterpret_cast<TGuardFrame*>(__readfsdword(0));
    if (__builtin_setjmp(const_cast<void**>(guard.Jump)) == 0) {
        __writefsdword(0, reinterpret_cast<DWORD>(&guard));
        proc(arg);
        __writefsdword(0, reinterpret_cast<DWORD>(guard.Next));
        return 0;
    }
    __writefsdword(0, reinterpret_cast<DWORD>(guard.Next));
    return LastFault.Code;
}

}  // namespace
#else
namespace {
DWORD GuardedCall(TGuardedProc proc, void* arg)
{
    proc(arg);
    return 0;
}
}  // namespace
#endif

namespace {

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModuleNameAt(void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return {};
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return BaseName(std::string(path, n));
}

std::string FaultName(DWORD code)
{
    switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "Division by zero";
    case EXCEPTION_INT_OVERFLOW: return "Integer overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "Illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "Privileged instruction";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "Array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "Data type misalignment";
    case EXCEPTION_IN_PAGE_ERROR: return "In-page error";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "Floating point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "Invalid floating point operation";
    case EXCEPTION_FLT_OVERFLOW: return "Floating point overflow";
    case EXCEPTION_FLT_UNDERFLOW: return "Floating point underflow";
    case EXCEPTION_FLT_INEXACT_RESULT: return "Floating point inexact result";
    case EXCEPTION_FLT_DENORMAL_OPERAND: return "Floating point denormal operand";
    case EXCEPTION_FLT_STACK_CHECK: return "Floating point stack check";
    default: return Format("External exception %08lX", static_cast<unsigned long>(code));
    }
}

bool IsLanguageException(DWORD code)
{
    return code == MsvcCppExceptionCode || code == GccCppExceptionCode;
}

}  // namespace

DWORD CallGuarded(TGuardedProc Proc, void* Arg, TFaultInfo& Fault)
{
    const DWORD code = GuardedCall(Proc, Arg);
    Fault = code != 0 ? LastFault : TFaultInfo{};
    return code;
}

std::string FaultMessage(const TFaultInfo& fault, const std::string& pluginFile)
{
    if (IsLanguageException(fault.Code))
        return Format("External exception %08lX: a C++ exception left the plug-in '%s'.",
                      static_cast<unsigned long>(fault.Code), BaseName(pluginFile).c_str());
    std::string where = Format("at address %p", fault.Address);
    const std::string module = ModuleNameAt(fault.Address);
    if (!module.empty())
        where += " in module '" + module + "'";
    if (fault.Code == EXCEPTION_ACCESS_VIOLATION) {
        const char* access = fault.Access == 1 ? "Write of" : fault.Access == 8 ? "Execution of" : "Read of";
        return Format("Access violation %s. %s address %p", where.c_str(), access,
                      reinterpret_cast<void*>(fault.Target));
    }
    return FaultName(fault.Code) + " " + where + ".";
}
