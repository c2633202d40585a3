#include "PSFilterHost.h"

#include "vcl/Forms.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <tmmintrin.h>

using psapi::Boolean;
using psapi::BufferID;
using psapi::ColorServicesInfo;
using psapi::Fixed;
using psapi::FilterColor;
using psapi::Handle;
using psapi::OSErr;
using psapi::PluginEntryProc;
using psapi::PSPixelMap;
using psapi::Ptr;
using psapi::Str255;
using psapi::VRect;
using psapi::plugIncolorServicesRGBSpace;
using psapi::PIFilterWritesOutsideSelection;
using psapi::filterCaseFlatImageWithSelection;
using psapi::plugInModeRGBColor;
using psapi::kCurrentHandleProcsCount;
using psapi::kCurrentHandleProcsVersion;
using psapi::kCurrentBufferProcsCount;
using psapi::kCurrentBufferProcsVersion;
using psapi::filterSelectorFinish;
using psapi::filterSelectorContinue;
using psapi::filterSelectorStart;
using psapi::filterSelectorPrepare;
using psapi::filterSelectorParameters;
using psapi::filterSelectorAbout;
using psapi::kFalse;
using psapi::kTrue;
using psapi::memFullErr;
using psapi::nilHandleErr;
using psapi::noErr;
using psapi::paramErr;
using psapi::userCanceledErr;

// ======================================================================================
// Floating-point state
// ======================================================================================
namespace {

// All six x87 exceptions masked, 64-bit precision, rounding to nearest.
constexpr uint16_t RunX87ControlWord = 0x133F;
// SSE: all exceptions masked, rounding to nearest, no flush-to-zero or denormals-are-zero.
constexpr uint32_t RunMxcsr = 0x1F80;
constexpr uint32_t MxcsrFlags = 0x003F;

struct TFPUState {
    uint16_t X87 = 0;
    uint32_t Mxcsr = 0;
};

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

// The run's state from construction to destruction; the state before is set again however the run ends.
class TRunFPU {
public:
    TRunFPU() : FSaved(SaveFPU())
    {
        TFPUState run = FSaved;
        run.X87 = RunX87ControlWord;
#ifdef _WIN64
        run.Mxcsr = RunMxcsr;
#else
        run.Mxcsr &= ~MxcsrFlags;
#endif
        LoadFPU(run);
    }
    ~TRunFPU()
    {
        TFPUState before = FSaved;
        before.Mxcsr &= ~MxcsrFlags;
        LoadFPU(before);
    }
    TRunFPU(const TRunFPU&) = delete;
    TRunFPU& operator=(const TRunFPU&) = delete;

private:
    TFPUState FSaved;
};

// Plug-in code outside a run (an About box, a library's clean-up) may change the floating-point state;
// the state before is set again however that code ends, with no flag pending.
class TKeepFPU {
public:
    TKeepFPU() : FSaved(SaveFPU()) {}
    ~TKeepFPU()
    {
        TFPUState before = FSaved;
        before.Mxcsr &= ~MxcsrFlags;
        LoadFPU(before);
    }
    TKeepFPU(const TKeepFPU&) = delete;
    TKeepFPU& operator=(const TKeepFPU&) = delete;

private:
    TFPUState FSaved;
};

}  // namespace

// ======================================================================================
// Processor faults inside plug-in code
// ======================================================================================
namespace {

struct TFaultInfo {
    DWORD Code = 0;
    void* Address = nullptr;
    ULONG_PTR Access = 0;   // access violations: 0 read, 1 write, 8 execute
    ULONG_PTR Target = 0;   // access violations: the address accessed
};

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
    case EXCEPTION_FLT_STACK_CHECK:
        return true;
    case 0xE06D7363u:  // a C++ exception of another compiler's run-time, leaving the plug-in
    case 0x20474343u:  // a C++ exception of our compiler's run-time, leaving the plug-in
        return true;
    default:
        return false;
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

using TGuardedProc = void (*)(void* arg);

}  // namespace

#if defined(__x86_64__)
// PsCallGuarded(proc, arg) calls proc(arg) inside a frame with an exception handler of its own. On a
// processor fault the handler unwinds the plug-in's frames to this frame and resumes at
// PsGuardLanding with the exception code in eax; a normal return gives 0. All non-volatile
// registers are saved here, so whatever the plug-in left in them, the caller gets its own back.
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
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $200, %rsp
    .seh_stackalloc 200
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    .seh_handler PsGuardHandler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    .globl PsGuardLanding
PsGuardLanding:
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $200, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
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
DWORD CallGuarded(TGuardedProc proc, void* arg)
{
    return PsCallGuarded(proc, arg);
}
}  // namespace

#elif defined(__i386__)
// 32-bit: an exception registration on the thread's handler chain. On a processor fault the handler
// unwinds the frames registered after it and jumps back into CallGuarded.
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

__attribute__((noinline)) DWORD CallGuarded(TGuardedProc proc, void* arg)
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
DWORD CallGuarded(TGuardedProc proc, void* arg)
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
    return code == 0xE06D7363u || code == 0x20474343u;
}

// "Access violation at address ... in module 'x.8bf'. Write of address ..." and the like. A C++
// exception is raised inside the run-time library, so the plug-in is named instead of that module.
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

// Errors met in suite procedures and the display-pixels callback, which are bound to no host: kept
// for the entry call in progress on this thread and raised once the plug-in has returned.
thread_local std::exception_ptr PendingSuiteError;

void KeepSuiteError(std::exception_ptr error) noexcept
{
    if (!PendingSuiteError)
        PendingSuiteError = std::move(error);
}

}  // namespace

// ======================================================================================
// Result codes
// ======================================================================================
namespace {

// String-table identifiers of PSFilterHost.rc.
enum : UINT {
    IDS_PSERR_UNKNOWN = 41000,
    IDS_PSERR_READ,
    IDS_PSERR_WRITE,
    IDS_PSERR_OPEN,
    IDS_PSERR_DISKFULL,
    IDS_PSERR_IO,
    IDS_PSERR_EOF,
    IDS_PSERR_FILENOTFOUND,
    IDS_PSERR_FILELOCKED,
    IDS_PSERR_VOLLOCKED,
    IDS_PSERR_PARAM,
    IDS_PSERR_MEMFULL,
    IDS_PSERR_NILHANDLE,
    IDS_PSERR_FREEBLOCK,
    IDS_PSERR_BADPARAMETERS,
    IDS_PSERR_BADMODE,
    IDS_PSERR_HOSTINSUFFICIENT,
    IDS_PSERR_PROPERTYUNDEFINED,
};

struct TResultText {
    int16_t Code;
    UINT StringId;
};

constexpr TResultText ResultTexts[] = {
    {-19, IDS_PSERR_READ},        {-20, IDS_PSERR_WRITE},       {-23, IDS_PSERR_OPEN},
    {-34, IDS_PSERR_DISKFULL},    {-36, IDS_PSERR_IO},          {-39, IDS_PSERR_EOF},
    {-43, IDS_PSERR_FILENOTFOUND}, {-45, IDS_PSERR_FILELOCKED}, {-46, IDS_PSERR_VOLLOCKED},
    {-50, IDS_PSERR_PARAM},       {-108, IDS_PSERR_MEMFULL},    {-109, IDS_PSERR_NILHANDLE},
    {-111, IDS_PSERR_FREEBLOCK},  {-30100, IDS_PSERR_BADPARAMETERS}, {-30101, IDS_PSERR_BADMODE},
    {-30900, IDS_PSERR_HOSTINSUFFICIENT}, {-30901, IDS_PSERR_PROPERTYUNDEFINED},
};

std::string LoadResString(UINT id)
{
    char text[512];
    const int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string PluginErrorMessage(int16_t Result)
{
    UINT id = IDS_PSERR_UNKNOWN;
    for (const auto& entry : ResultTexts)
        if (entry.Code == Result)
            id = entry.StringId;
    std::string text = LoadResString(id);
    // Without the string table linked in, still say which code it was.
    return text.empty() ? Format("Plug-in error %d.", Result) : text;
}

void CheckResult(int16_t Result)
{
    if (Result == noErr)
        return;
    if (Result > 0 || Result == userCanceledErr)
        throw EAbort();
    throw EPhotoshopError(PluginErrorMessage(Result));
}

// ======================================================================================
// Rectangles
// ======================================================================================
psapi::Point MakePSPoint(int16_t H, int16_t V)
{
    psapi::Point p;
    p.v = V;
    p.h = H;
    return p;
}

psapi::Rect MakePSRect(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom)
{
    psapi::Rect r;
    r.top = Top;
    r.left = Left;
    r.bottom = Bottom;
    r.right = Right;
    return r;
}

TRect PSRectToRect(const psapi::Rect& R)
{
    return {R.left, R.top, R.right, R.bottom};
}

psapi::Rect RectToPSRect(const TRect& R)
{
    const auto fits = [](int v) { return v >= -32768 && v <= 32767; };
    if (!fits(R.Left) || !fits(R.Top) || !fits(R.Right) || !fits(R.Bottom))
        throw ERangeError();
    return MakePSRect(int16_t(R.Left), int16_t(R.Top), int16_t(R.Right), int16_t(R.Bottom));
}

bool IntersectPSRect(const psapi::Rect& A, const psapi::Rect& B, psapi::Rect& Out)
{
    psapi::Rect r;
    r.top = std::max(A.top, B.top);
    r.left = std::max(A.left, B.left);
    r.bottom = std::min(A.bottom, B.bottom);
    r.right = std::min(A.right, B.right);
    if (r.bottom >= r.top && r.right >= r.left) {
        Out = r;
        return true;
    }
    Out = psapi::Rect{};
    return false;
}

bool PSRectInside(const psapi::Rect& A, const psapi::Rect& B)
{
    return A.top >= B.top && A.bottom <= B.bottom && A.left >= B.left && A.right <= B.right;
}

bool IsEmptyPSRect(const psapi::Rect& R)
{
    return R.bottom <= R.top || R.right <= R.left;
}

// ======================================================================================
// Buffer and handle suites
// ======================================================================================
namespace {
HGLOBAL AsGlobal(void* h)
{
    return static_cast<HGLOBAL>(h);
}

// Frees a block the plug-in left to the host (its parameters or its data cell). The data cell may hold
// anything a plug-in chose to keep there; a value the system does not know as a block is left alone.
void FreePluginBlock(void* h) noexcept
{
    if (h && GlobalFlags(AsGlobal(h)) != GMEM_INVALID_HANDLE)
        GlobalFree(AsGlobal(h));
}
}  // namespace

OSErr PI_CALL AllocateBufferProc(int32_t Size, BufferID* BufferIDOut)
{
    if (Size == 0)
        return nilHandleErr;
    if (Size < 0) {
        KeepSuiteError(std::make_exception_ptr(ERangeError()));
        if (BufferIDOut)
            *BufferIDOut = nullptr;
        return memFullErr;
    }
    if (!BufferIDOut)
        return paramErr;
    HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(Size));
    *BufferIDOut = reinterpret_cast<BufferID>(block);
    return block ? noErr : memFullErr;
}

Ptr PI_CALL LockHandleProc(Handle H, Boolean)
{
    if (!H)
        return nullptr;
    return static_cast<Ptr>(GlobalLock(AsGlobal(H)));
}

void PI_CALL UnlockHandleProc(Handle H)
{
    GlobalUnlock(AsGlobal(H));
}

void PI_CALL FreeBufferProc(BufferID ID)
{
    if (ID)
        GlobalFree(AsGlobal(ID));
}

int32_t BufferSpaceFor(uint64_t TotalPhysical) noexcept
{
    return TotalPhysical > 214783647u ? 200000000 : static_cast<int32_t>(TotalPhysical);
}

int32_t PI_CALL BufferSpaceProc()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return BufferSpaceFor(status.ullTotalPhys);
}

Handle PI_CALL NewHandleProc(int32_t Size)
{
    if (Size < 0) {
        KeepSuiteError(std::make_exception_ptr(ERangeError()));
        return nullptr;
    }
    return reinterpret_cast<Handle>(GlobalAlloc(GHND, static_cast<SIZE_T>(Size)));
}

void PI_CALL DisposeHandleProc(Handle H)
{
    if (!H)
        return;
    HGLOBAL block = AsGlobal(H);
    if ((GlobalFlags(block) & GMEM_LOCKCOUNT) != 0) {
        // The lock count is a byte; the bound only guards against a system that never says unlocked.
        for (int i = 0; i < 1024 && GlobalUnlock(block); ++i) {
        }
    }
    GlobalFree(block);
}

int32_t PI_CALL GetHandleSizeProc(Handle H)
{
    const SIZE_T size = GlobalSize(AsGlobal(H));
    if (size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max())) {
        KeepSuiteError(std::make_exception_ptr(ERangeError()));
        return 0;
    }
    return static_cast<int32_t>(size);
}

void PI_CALL RecoverSpaceProc(int32_t)
{
}

// ======================================================================================
// Display pixels
// ======================================================================================
OSErr PI_CALL DisplayPixelsProc(const PSPixelMap* Source, const VRect* SrcRect, int32_t DstRow, int32_t DstCol,
                                void* PlatformContext)
{
    try {
        if (!Source || !SrcRect || !Source->baseAddr || !PlatformContext)
            return noErr;
        // Only the map's own area is read: the source rectangle is clipped to its bounds.
        const VRect& b = Source->bounds;
        const int32_t top = std::max(SrcRect->top, b.top);
        const int32_t left = std::max(SrcRect->left, b.left);
        const int32_t bottom = std::min(SrcRect->bottom, b.bottom);
        const int32_t right = std::min(SrcRect->right, b.right);
        if (bottom <= top || right <= left)
            return noErr;
        // Modes with a single plane (bitmap, grey, indexed, duotone) are shown as grey; others as RGB.
        const int32_t mode = Source->imageMode;
        const bool onePlane = mode == 0 || mode == 1 || mode == 2 || mode == 8;
        const int64_t width = int64_t(right) - left;
        const int64_t height = int64_t(bottom) - top;
        if (width > 32767 || height > 32767)
            throw ERangeError();
        TBitmap32 temp{int(width), int(height)};
        const uint8_t* start = static_cast<const uint8_t*>(Source->baseAddr) +
                               (int64_t(top) - b.top) * Source->rowBytes + (int64_t(left) - b.left) * Source->colBytes;
        const intptr_t pb = Source->planeBytes;
        for (int y = 0; y < temp.Height(); ++y) {
            const uint8_t* p = start + int64_t(y) * Source->rowBytes;
            TColor32* line = temp.ScanLine(y);
            for (int x = 0; x < temp.Width(); ++x, p += Source->colBytes) {
                line[x] = onePlane ? Color32(p[0], p[0], p[0]) : Color32(p[0], p[pb], p[2 * pb]);
            }
        }
        temp.DrawTo(static_cast<HDC>(PlatformContext), DstCol + (left - SrcRect->left), DstRow + (top - SrcRect->top));
    } catch (...) {
        KeepSuiteError(std::current_exception());
    }
    return noErr;
}

// ======================================================================================
// Byte buffer
// ======================================================================================
uint8_t* TPSByteBuffer::Resize(size_t size)
{
    if (size > FCapacity) {
        FData.reset();
        FCapacity = 0;
        FSize = 0;
        FData.reset(new (std::nothrow) uint8_t[size]);
        if (!FData)
            throw EOutOfMemory();
        FCapacity = size;
    }
    FSize = size;
    return Data();
}

void TPSByteBuffer::Free() noexcept
{
    FData.reset();
    FCapacity = 0;
    FSize = 0;
}

// ======================================================================================
// The host
// ======================================================================================
TPSFilterHost::TPSFilterHost() : SourceBitmap(std::make_unique<TBitmap32>())
{
    AdvanceStateStub = MakeStub<TAdvanceStateCallback>(this, &AdvanceStateTarget);
    ProgressStub = MakeStub<TProgressCallback>(this, &ProgressTarget);
    TestAbortStub = MakeStub<TTestAbortCallback>(this, &TestAbortTarget);
    ColorServicesStub = MakeStub<TColorServicesCallback>(this, &ColorServicesTarget);
    InitSuites();
}

TPSFilterHost::~TPSFilterHost()
{
    FreePluginBlock(FilterRecord.parameters);
    FreePluginBlock(reinterpret_cast<void*>(PluginData));
    InBuffer.Free();
    OutBuffer.Free();
    MaskBuffer.Free();
    // The stubs release their entries as members.
}

void TPSFilterHost::SetParentWindow(HWND Handle)
{
    PlatformData.hwnd = Handle;
}

bool TPSFilterHost::LoadPlugin(TPSPluginInfo* Info)
{
    FPluginInfo = Info;
    EntryProc = nullptr;
    // A library still loaded from before is let go once the new one is in (the same file then stays mapped).
    const HMODULE previous = std::exchange(LibraryHandle, nullptr);
    {
        // A library's start-up and clean-up code may change the floating-point state; ours is set again.
        const TKeepFPU fpu;
        if (Info) {
            const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
            LibraryHandle = LoadLibraryA(Info->FileName.c_str());
            SetErrorMode(oldMode);
        }
        if (previous)
            FreeLibrary(previous);
    }
    if (LibraryHandle)
        EntryProc = reinterpret_cast<PluginEntryProc>(
            reinterpret_cast<void*>(GetProcAddress(LibraryHandle, Info->EntryPoint.c_str())));
    return EntryProc != nullptr;
}

void TPSFilterHost::UnloadPlugin()
{
    if (LibraryHandle) {
        const TKeepFPU fpu;
        FreeLibrary(LibraryHandle);
    }
    LibraryHandle = nullptr;
    EntryProc = nullptr;
}

namespace {
struct TEntryCall {
    PluginEntryProc Proc;
    int16_t Selector;
    void* Block;
    intptr_t* Data;
    int16_t* Result;
};

void InvokeEntry(void* arg)
{
    auto* call = static_cast<TEntryCall*>(arg);
    call->Proc(call->Selector, call->Block, call->Data, call->Result);
}
}  // namespace

int16_t TPSFilterHost::CallEntry(int16_t Selector)
{
    int16_t result = 0;
    void* block = Selector == filterSelectorAbout ? static_cast<void*>(&AboutRecord) : static_cast<void*>(&FilterRecord);
    if (!LibraryHandle || !EntryProc)
        return result;
    PendingError = nullptr;
    PendingSuiteError = nullptr;
    TEntryCall call{EntryProc, Selector, block, &PluginData, &result};
    const DWORD fault = CallGuarded(&InvokeEntry, &call);
    std::exception_ptr error = std::exchange(PendingError, nullptr);
    std::exception_ptr suiteError = std::exchange(PendingSuiteError, nullptr);
    // An error kept during the call comes first: a plug-in that ignores the failure it was told of and
    // writes through the null area or block it got faults because of that error.
    if (error)
        std::rethrow_exception(error);
    if (suiteError)
        std::rethrow_exception(suiteError);
    if (fault != 0)
        throw EPluginFault(FaultMessage(LastFault, FPluginInfo ? FPluginInfo->FileName : std::string()), fault);
    return result;
}

void TPSFilterHost::SetAboutPlatform()
{
    AboutRecord.platformData = &PlatformData;
}

void TPSFilterHost::About()
{
    SetAboutPlatform();
    const TKeepFPU fpu;
    (void)CallEntry(filterSelectorAbout);
}

void TPSFilterHost::InitSuites()
{
    BufferProcs.bufferProcsVersion = kCurrentBufferProcsVersion;
    BufferProcs.numBufferProcs = kCurrentBufferProcsCount;
    BufferProcs.allocateProc = &::AllocateBufferProc;
    BufferProcs.lockProc = reinterpret_cast<psapi::LockBufferProc>(&LockHandleProc);
    BufferProcs.unlockProc = reinterpret_cast<psapi::UnlockBufferProc>(&UnlockHandleProc);
    BufferProcs.freeProc = &::FreeBufferProc;
    BufferProcs.spaceProc = &::BufferSpaceProc;

    HandleProcs.handleProcsVersion = kCurrentHandleProcsVersion;
    HandleProcs.numHandleProcs = kCurrentHandleProcsCount;
    HandleProcs.newProc = &NewHandleProc;
    HandleProcs.disposeProc = &DisposeHandleProc;
    HandleProcs.getSizeProc = &GetHandleSizeProc;
    HandleProcs.setSizeProc = nullptr;  // no set-size procedure is offered
    HandleProcs.lockProc = &LockHandleProc;
    HandleProcs.unlockProc = &UnlockHandleProc;
    HandleProcs.recoverSpaceProc = &::RecoverSpaceProc;
}

namespace {
void SetFilterColor(FilterColor& out, TColor32 c)
{
    out[0] = RedComponent(c);
    out[1] = GreenComponent(c);
    out[2] = BlueComponent(c);
    out[3] = AlphaComponent(c);
}
}  // namespace

void TPSFilterHost::SetupFilterRecord()
{
    const int w = Bitmap->Width();
    const int h = Bitmap->Height();
    if (w > 32767 || h > 32767)
        throw ERangeError();
    const auto W = static_cast<int16_t>(w);
    const auto H = static_cast<int16_t>(h);

    std::memset(&FilterRecord, 0, sizeof FilterRecord);
    FilterRecord.abortProc = TestAbortStub.Address();
    FilterRecord.progressProc = ProgressStub.Address();
    FilterRecord.parameters = nullptr;
    FilterRecord.imageSize = MakePSPoint(W, H);
    FilterRecord.planes = 3;
    FilterRecord.filterRect = MakePSRect(0, 0, W, H);
    FilterRecord.maxSpace = ::BufferSpaceProc();
    FilterRecord.isFloating = kFalse;
    FilterRecord.haveMask = Mask ? kTrue : kFalse;
    bool writesOutside = false;
    if (FPluginInfo)
        writesOutside = (FPluginInfo->FilterCaseInfo[filterCaseFlatImageWithSelection - 1].flags1 &
                         PIFilterWritesOutsideSelection) != 0;
    FilterRecord.autoMask = (Mask && !writesOutside) ? kTrue : kFalse;
    SetFilterColor(FilterRecord.backColor, BackColor);
    SetFilterColor(FilterRecord.foreColor, ForeColor);
    FilterRecord.hostSig = psapi::FourCC("HPZL");
    FilterRecord.hostProc = nullptr;
    FilterRecord.imageMode = plugInModeRGBColor;
    FilterRecord.imageHRes = 72 << 16;
    FilterRecord.imageVRes = 72 << 16;
    FilterRecord.wholeSize = MakePSPoint(W, H);
    FilterRecord.monitor = {0x1CCCC, 0xA000, 0x5709, 0x47AE, 0x9851, 0x27AE, 0x11EB, 0x500D, 0x5439, 0x8000};
    FilterRecord.platformData = &PlatformData;
    FilterRecord.bufferProcs = &BufferProcs;
    FilterRecord.resourceProcs = nullptr;
    FilterRecord.processEvent = nullptr;
    FilterRecord.displayPixels = &::DisplayPixelsProc;
    FilterRecord.handleProcs = &HandleProcs;
    FilterRecord.supportsDummyChannels = kFalse;
    FilterRecord.supportsAlternateLayouts = kFalse;
    FilterRecord.filterCase = filterCaseFlatImageWithSelection;
    FilterRecord.dummyPlaneValue = -1;
    FilterRecord.advanceState = AdvanceStateStub.Address();
    FilterRecord.supportsAbsolute = kFalse;
    FilterRecord.wantsAbsolute = kFalse;
    FilterRecord.cannotUndo = kTrue;
    FilterRecord.supportsPadding = kFalse;
    FilterRecord.colorServices = ColorServicesStub.Address();
    FilterRecord.inNonLayerPlanes = 3;
    FilterRecord.outNonLayerPlanes = 3;
    FilterRecord.absNonLayerPlanes = 3;
    FilterRecord.inTileHeight = H;
    FilterRecord.inTileWidth = W;
    FilterRecord.absTileHeight = H;
    FilterRecord.absTileWidth = W;
    FilterRecord.outTileHeight = H;
    FilterRecord.outTileWidth = W;
    FilterRecord.maskTileHeight = H;
    FilterRecord.maskTileWidth = W;
    FilterRecord.errorString = reinterpret_cast<Str255*>(ErrorString);
    FilterRecord.depth = 8;
}

void TPSFilterHost::AbortTest() const
{
    if (Aborted)
        throw EAbort();
}

void TPSFilterHost::FireProgress(int32_t Done, int32_t Total)
{
    if (OnProgress)
        OnProgress(this, Done, Total);
}

bool TPSFilterHost::Execute()
{
    if (!Bitmap)
        throw Exception("The filter host has no target bitmap.");
    TRunFPU fpu;
    InCache = {};
    OutCache = {};
    PendingOutRect = {};
    PendingOutData = {};
    InBuffer.Empty();
    OutBuffer.Empty();
    MaskBuffer.Empty();
    Aborted = false;
    SetupFilterRecord();

    bool result = true;
    try {
        try {
            RunSelectors();
        } catch (const EAbort&) {
            CheckResult(CallEntry(filterSelectorFinish));
            Bitmap->Assign(*SourceBitmap);
            Bitmap->Changed();
            result = false;
        }
    } catch (...) {
        KeepParametersAfterError();
        throw;
    }
    LastParameters = FilterRecord.parameters;
    return result;
}

void TPSFilterHost::KeepParametersAfterError() noexcept
{
    // A failed run does not update LastParameters. A handle the plug-in put into the record during the
    // run is the host's all the same, and nothing would free it once the next run clears the record. When
    // it replaced LastParameters, the block replaced was the plug-in's to dispose of: the host keeps it no
    // longer, so it is never freed twice, and a Last Filter run then starts without parameters.
    const Handle left = FilterRecord.parameters;
    if (left != LastParameters) {
        FreePluginBlock(left);
        LastParameters = nullptr;
    }
    FilterRecord.parameters = LastParameters;
}

void TPSFilterHost::RunSelectors()
{
    if (ExecuteLastFilter) {
        FilterRecord.parameters = LastParameters;
    } else {
        FreePluginBlock(LastParameters);
        LastParameters = nullptr;
        FreePluginBlock(reinterpret_cast<void*>(PluginData));
        PluginData = 0;
        CheckResult(CallEntry(filterSelectorParameters));
        AbortTest();
    }
    CheckResult(CallEntry(filterSelectorPrepare));
    AbortTest();
    CheckResult(CallEntry(filterSelectorStart));
    AbortTest();
    FireProgress(0, 1);
    while (!IsEmptyPSRect(FilterRecord.inRect) || !IsEmptyPSRect(FilterRecord.outRect) ||
           !IsEmptyPSRect(FilterRecord.maskRect)) {
        AdvanceState();
        CheckResult(CallEntry(filterSelectorContinue));
        AbortTest();
    }
    FlushOutput();
    FireProgress(1, 1);
    CheckResult(CallEntry(filterSelectorFinish));
}

// ---------------------------------------------------------------------------------------
// Pixel exchange
// ---------------------------------------------------------------------------------------
namespace {

int32_t StepOf(Fixed rate)
{
    const int32_t step = rate >> 16;
    return step < 1 ? 1 : step;
}

// Positions a step may sample without leaving an image of Size pixels: a remainder counts as one more.
int32_t SampledExtent(int32_t size, int32_t step)
{
    return (size + step - 1) / step;
}

int32_t CheckedInt32(int64_t value)
{
    if (value < 0 || value > std::numeric_limits<int32_t>::max())
        throw EIntOverflow();
    return static_cast<int32_t>(value);
}

// The byte of a 32-bit pixel that holds plane p (0 red, 1 green, 2 blue); -1 for a plane the image lacks.
int PlaneShift(int32_t plane)
{
    switch (plane) {
    case 0: return 16;
    case 1: return 8;
    case 2: return 0;
    default: return -1;
    }
}

// Red, green and blue of 4 pixels into 12 bytes.
inline void PackRGB4(const TColor32* src, uint8_t* dst)
{
    // bswap turns 0xAARRGGBB into bytes AA RR GG BB; shifting out the alpha leaves R G B in memory order.
    const uint32_t a = __builtin_bswap32(src[0]) >> 8;
    const uint32_t b = __builtin_bswap32(src[1]) >> 8;
    const uint32_t c = __builtin_bswap32(src[2]) >> 8;
    const uint32_t d = __builtin_bswap32(src[3]) >> 8;
    const uint32_t w[3] = {a | (b << 24), (b >> 8) | (c << 16), (c >> 16) | (d << 8)};
    std::memcpy(dst, w, 12);
}

inline void PackRGB1(TColor32 p, uint8_t* dst)
{
    dst[0] = uint8_t(p >> 16);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p);
}

// 12 bytes of red, green and blue into 4 pixels, each keeping its alpha byte.
inline void UnpackRGB4(const uint8_t* src, TColor32* dst)
{
    uint32_t w[3];
    std::memcpy(w, src, 12);
    const uint32_t rgb[4] = {w[0] & 0xFFFFFFu, (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8),
                             (w[1] >> 16) | ((w[2] & 0xFFu) << 16), w[2] >> 8};
    for (int k = 0; k < 4; ++k)
        dst[k] = (dst[k] & 0xFF000000u) | __builtin_bswap32(rgb[k] << 8);
}

inline void UnpackRGB1(const uint8_t* src, TColor32& dst)
{
    dst = (dst & 0xFF000000u) | (TColor32(src[0]) << 16) | (TColor32(src[1]) << 8) | TColor32(src[2]);
}

void PackRGBRowPlain(const TColor32* src, uint8_t* dst, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        PackRGB4(src + i, dst + i * 3);
    for (; i < n; ++i)
        PackRGB1(src[i], dst + i * 3);
}

void UnpackRGBRowPlain(const uint8_t* src, TColor32* dst, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        UnpackRGB4(src + i * 3, dst + i);
    for (; i < n; ++i)
        UnpackRGB1(src + i * 3, dst[i]);
}

// The same with byte shuffles, 16 pixels (48 bytes) per step.
__attribute__((target("ssse3"))) void PackRGBRowSsse3(const TColor32* src, uint8_t* dst, int n)
{
    // Pixel bytes B G R A -> R G B, four pixels into the low 12 bytes.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), order);
        auto* out = reinterpret_cast<__m128i*>(dst + i * 3);
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PackRGBRowPlain(src + i, dst + i * 3, n - i);
}

__attribute__((target("ssse3"))) void UnpackRGBRowSsse3(const uint8_t* src, TColor32* dst, int n)
{
    // R G B of four pixels -> B G R and a zero alpha byte.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(src + i * 3);
        const __m128i x = _mm_loadu_si128(in);
        const __m128i y = _mm_loadu_si128(in + 1);
        const __m128i z = _mm_loadu_si128(in + 2);
        const __m128i parts[4] = {x, _mm_alignr_epi8(y, x, 12), _mm_alignr_epi8(z, y, 8), _mm_srli_si128(z, 4)};
        for (int k = 0; k < 4; ++k) {
            auto* out = reinterpret_cast<__m128i*>(dst + i + 4 * k);
            const __m128i kept = _mm_and_si128(_mm_loadu_si128(out), alpha);
            _mm_storeu_si128(out, _mm_or_si128(kept, _mm_shuffle_epi8(parts[k], order)));
        }
    }
    UnpackRGBRowPlain(src + i * 3, dst + i, n - i);
}

using TPackRow = void (*)(const TColor32*, uint8_t*, int);
using TUnpackRow = void (*)(const uint8_t*, TColor32*, int);

// Chosen once for the processor at hand.
TPackRow PackRGBRow()
{
    static const TPackRow row = __builtin_cpu_supports("ssse3") ? &PackRGBRowSsse3 : &PackRGBRowPlain;
    return row;
}

TUnpackRow UnpackRGBRow()
{
    static const TUnpackRow row = __builtin_cpu_supports("ssse3") ? &UnpackRGBRowSsse3 : &UnpackRGBRowPlain;
    return row;
}

}  // namespace

TRect TPSFilterHost::ImageBounds() const
{
    // Reads never leave either image, should the pre-run copy differ in size from the target.
    return {0, 0, std::min(Bitmap->Width(), SourceBitmap->Width()), std::min(Bitmap->Height(), SourceBitmap->Height())};
}

void TPSFilterHost::FillBuffer(const psapi::Rect& Request, int16_t LoPlane, int16_t HiPlane, int16_t, int16_t, Fixed Rate,
                               const TBitmap32& Source, TPSHeldArea& Held, TPSByteBuffer& Buffer, TPSDelivery& Out)
{
    const int32_t step = StepOf(Rate);
    // An image that grew past 32,767 pixels during the run is a range error, never a narrowed delivery.
    const psapi::Rect image = RectToPSRect(ImageBounds());
    const psapi::Rect bounds = MakePSRect(0, 0, int16_t(SampledExtent(image.right, step)),
                                          int16_t(SampledExtent(image.bottom, step)));
    psapi::Rect r;
    IntersectPSRect(Request, bounds, r);
    if (IsEmptyPSRect(r))
        r = psapi::Rect{};
    // A plane range that runs backwards delivers no planes.
    const int32_t planes = std::max<int32_t>(0, int32_t(HiPlane) - int32_t(LoPlane) + 1);

    if (Held.Step == step && Held.LoPlane == LoPlane && Held.HiPlane == HiPlane && PSRectInside(r, Held.Rect) &&
        Buffer.Data()) {
        const int64_t heldWidth = int64_t(Held.Rect.right) - Held.Rect.left;
        const int64_t offset =
            ((int64_t(r.top) - Held.Rect.top) * heldWidth + (int64_t(r.left) - Held.Rect.left)) * planes;
        Out.Data = Buffer.Data() + CheckedInt32(offset);
        Out.RowBytes = CheckedInt32(planes * heldWidth);
        Out.Area = PSRectToRect(r);
    } else {
        const int32_t width = r.right - r.left;
        const int32_t height = r.bottom - r.top;
        const int32_t rowBytes = CheckedInt32(int64_t(planes) * width);
        const int32_t size = CheckedInt32(int64_t(rowBytes) * height);
        Held = {};  // until the fill succeeds, nothing valid is held
        Buffer.Empty();
        uint8_t* data = size > 0 ? Buffer.Resize(size_t(size)) : nullptr;
        const bool rgb = step == 1 && LoPlane == 0 && HiPlane == 2;
        const TPackRow packRow = PackRGBRow();
        for (int32_t j = 0; j < height && data; ++j) {
            const TColor32* src = Source.ScanLine((r.top + j) * step) + int64_t(r.left) * step;
            uint8_t* dst = data + int64_t(j) * rowBytes;
            if (rgb) {
                packRow(src, dst, width);
                continue;
            }
            for (int32_t i = 0; i < width; ++i) {
                const TColor32 px = src[int64_t(i) * step];
                for (int32_t k = 0; k < planes; ++k) {
                    const int shift = PlaneShift(LoPlane + k);
                    *dst++ = shift < 0 ? 0 : uint8_t(px >> shift);
                }
            }
        }
        Held = {r, step, LoPlane, HiPlane};
        Out.Data = data;
        Out.RowBytes = rowBytes;
        Out.Area = PSRectToRect(r);
    }
    Out.ColumnBytes = planes;
    Out.PlaneBytes = 1;
}

void* TPSFilterHost::FillMask(const psapi::Rect& Request, Fixed Rate, int32_t& Width)
{
    const int32_t step = StepOf(Rate);
    const psapi::Rect image = RectToPSRect(ImageBounds());
    const int32_t maskWidth = std::min<int32_t>(image.right, Mask->Width());
    const int32_t maskHeight = std::min<int32_t>(image.bottom, Mask->Height());
    const psapi::Rect bounds =
        MakePSRect(0, 0, int16_t(SampledExtent(maskWidth, step)), int16_t(SampledExtent(maskHeight, step)));
    psapi::Rect r;
    IntersectPSRect(Request, bounds, r);
    if (IsEmptyPSRect(r))
        r = psapi::Rect{};
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    const int32_t size = CheckedInt32(int64_t(width) * height);
    MaskBuffer.Empty();
    uint8_t* data = size > 0 ? MaskBuffer.Resize(size_t(size)) : nullptr;
    for (int32_t j = 0; j < height && data; ++j) {
        const uint8_t* src = Mask->ValPtr(0, (r.top + j) * step);
        uint8_t* dst = data + int64_t(j) * width;
        for (int32_t i = 0; i < width; ++i)
            dst[i] = src[int64_t(r.left + i) * step];
    }
    Width = width;
    return data;
}

void TPSFilterHost::AdvanceState()
{
    if (OnAdvanceState)
        OnAdvanceState(this);
    psapi::FilterRecord& rec = FilterRecord;
    if (!IsEmptyPSRect(rec.inRect)) {
        TPSDelivery d;
        rec.inData = nullptr;
        FillBuffer(rec.inRect, rec.inLoPlane, rec.inHiPlane, rec.inPreDummyPlanes, rec.inPostDummyPlanes,
                   rec.inputRate, *SourceBitmap, InCache, InBuffer, d);
        rec.inData = d.Data;
        rec.inColumnBytes = d.ColumnBytes;
        rec.inRowBytes = d.RowBytes;
        rec.inPlaneBytes = d.PlaneBytes;
    }
    if (!IsEmptyPSRect(rec.outRect)) {
        FlushOutput();
        TPSDelivery d;
        rec.outData = nullptr;
        FillBuffer(rec.outRect, rec.outLoPlane, rec.outHiPlane, rec.outPreDummyPlanes, rec.outPostDummyPlanes, 0,
                   *SourceBitmap, OutCache, OutBuffer, d);
        rec.outData = d.Data;
        rec.outColumnBytes = d.ColumnBytes;
        rec.outRowBytes = d.RowBytes;
        rec.outPlaneBytes = d.PlaneBytes;
        PendingOutData = d;
    }
    if (!IsEmptyPSRect(rec.maskRect) && rec.haveMask && Mask) {
        int32_t width = 0;
        rec.maskData = nullptr;
        rec.maskData = FillMask(rec.maskRect, rec.maskRate, width);
        rec.maskRowBytes = width;
    }
}

void TPSFilterHost::FlushOutput()
{
    if (!IsEmptyPSRect(PendingOutRect.Rect) && PendingOutData.Data)
        WriteBack(PendingOutRect);
    PendingOutData = {};
    const psapi::FilterRecord& rec = FilterRecord;
    PendingOutRect.Rect = rec.outRect;
    PendingOutRect.LoPlane = rec.outLoPlane;
    PendingOutRect.PlaneCount = int32_t(rec.outHiPlane) - int32_t(rec.outLoPlane) + 1;
    PendingOutRect.PreDummyPlanes = rec.outPreDummyPlanes;
    PendingOutRect.PostDummyPlanes = rec.outPostDummyPlanes;
}

void TPSFilterHost::WriteBack(const TPSPendingArea& Area)
{
    TRect r;
    if (!IntersectRect(r, PSRectToRect(Area.Rect), ImageBounds()))
        return;
    // Only what was delivered is read back, should the images have grown since the delivery.
    const TRect delivered = PendingOutData.Area;
    if (!IntersectRect(r, r, delivered))
        return;
    // The area was delivered at PendingOutData, laid out as the delivery said (the plane count of the
    // delivery is the column bytes, so a backwards plane range writes nothing).
    const auto* base = static_cast<const uint8_t*>(PendingOutData.Data) +
                       (int64_t(r.Top) - delivered.Top) * PendingOutData.RowBytes +
                       (int64_t(r.Left) - delivered.Left) * PendingOutData.ColumnBytes;
    const int32_t rowBytes = PendingOutData.RowBytes;
    const int32_t colBytes = PendingOutData.ColumnBytes;
    const int32_t planes = std::min(Area.PlaneCount, colBytes);
    const bool rgb = Area.LoPlane == 0 && planes == 3 && colBytes == 3;
    const int width = r.Width();
    const TUnpackRow unpackRow = UnpackRGBRow();
    for (int y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* src = base + int64_t(y - r.Top) * rowBytes;
        TColor32* dst = Bitmap->ScanLine(y) + r.Left;
        if (rgb) {
            unpackRow(src, dst, width);
            continue;
        }
        for (int i = 0; i < width; ++i) {
            const uint8_t* p = src + int64_t(i) * colBytes;
            for (int32_t k = 0; k < planes; ++k) {
                const int shift = PlaneShift(Area.LoPlane + k);
                if (shift >= 0)
                    dst[i] = (dst[i] & ~(TColor32(0xFF) << shift)) | (TColor32(p[k]) << shift);
            }
        }
    }
    if (FilterRecord.autoMask && Mask) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            TColor32* dst = Bitmap->ScanLine(y);
            const TColor32* before = SourceBitmap->ScanLine(y);
            for (int x = r.Left; x < r.Right; ++x) {
                // Outside the mask counts as not selected.
                const uint8_t m = (x < Mask->Width() && y < Mask->Height()) ? Mask->Value(x, y) : 0;
                dst[x] = CombineReg(dst[x], before[x], m);
            }
        }
    }
    if (DisplayOutput) {
        Bitmap->Changed(r);
        ProcessPaintMessages();
    }
}

// ---------------------------------------------------------------------------------------
// Callbacks bound to the host
// ---------------------------------------------------------------------------------------
void TPSFilterHost::KeepPendingError(std::exception_ptr Error) noexcept
{
    if (!PendingError)
        PendingError = std::move(Error);
}

OSErr TPSFilterHost::AdvanceStateProc()
{
    if (PendingError)
        return memFullErr;
    try {
        AdvanceState();
        return noErr;
    } catch (...) {
        // The areas could not be delivered: tell the plug-in, and end the run once it returns.
        KeepPendingError(std::current_exception());
        return memFullErr;
    }
}

void TPSFilterHost::ProgressProc(int32_t Done, int32_t Total)
{
    if (PendingError)
        return;
    try {
        FireProgress(Done, Total);
    } catch (...) {
        KeepPendingError(std::current_exception());
    }
}

Boolean TPSFilterHost::TestAbortProc()
{
    if (PendingError)
        return kTrue;  // an error is waiting: ask the plug-in to stop
    if (!OnTestAbort)
        return kFalse;
    try {
        OnTestAbort(this, Aborted);
    } catch (...) {
        KeepPendingError(std::current_exception());
        return kTrue;
    }
    return Aborted ? kTrue : kFalse;
}

OSErr TPSFilterHost::ColorServicesProc(ColorServicesInfo* Info)
{
    if (!Info)
        return noErr;
    if (OnColorServices && !PendingError) {
        try {
            OnColorServices(this, *Info);
        } catch (...) {
            KeepPendingError(std::current_exception());
        }
    }
    Info->infoSize = sizeof(ColorServicesInfo);
    Info->sourceSpace = plugIncolorServicesRGBSpace;
    Info->resultSpace = plugIncolorServicesRGBSpace;
    Info->reservedSourceSpaceInfo = nullptr;
    Info->reservedResultSpaceInfo = nullptr;
    Info->reserved = nullptr;
    return noErr;
}

OSErr TPSFilterHost::AdvanceStateTarget(TPSFilterHost* Self)
{
    return Self->AdvanceStateProc();
}

void TPSFilterHost::ProgressTarget(TPSFilterHost* Self, int32_t Done, int32_t Total)
{
    Self->ProgressProc(Done, Total);
}

Boolean TPSFilterHost::TestAbortTarget(TPSFilterHost* Self)
{
    return Self->TestAbortProc();
}

OSErr TPSFilterHost::ColorServicesTarget(TPSFilterHost* Self, ColorServicesInfo* Info)
{
    return Self->ColorServicesProc(Info);
}
