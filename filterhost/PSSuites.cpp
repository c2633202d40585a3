/*
 * Buffer and handle procedures hand the plug-in Windows global-memory handles, which it locks to
 * reach the bytes, and display pixels copies a clipped area of its pixel map into a bitmap and
 * draws it on the given device context. None of these procedures lets an exception escape: each
 * error is stored in a thread-local slot through KeepSuiteError. The host clears the slot before
 * an entry call and takes it afterwards. Plug-in result codes become either an abort or a message
 * loaded from the string table.
 */
#include "PSSuites.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "PSFilterHost.h"

using psapi::Boolean;
using psapi::BufferID;
using psapi::Handle;
using psapi::OSErr;
using psapi::PSPixelMap;
using psapi::Ptr;
using psapi::VRect;
using psapi::memFullErr;
using psapi::nilHandleErr;
using psapi::noErr;
using psapi::paramErr;
using psapi::userCanceledErr;

namespace {

// Machines with more physical memory than the limit report the fixed figure. The limit is
// deliberately 214,783,647 (a digit short of the 32-bit maximum), not 2,147,483,647.
constexpr uint64_t BufferSpaceLimit = 214783647u;
constexpr int32_t BufferSpaceAboveLimit = 200000000;

// Errors met in suite procedures and the display-pixels callback, which are bound to no host: kept
// for the entry call in progress on this thread and raised once the plug-in has returned.
thread_local std::exception_ptr PendingSuiteError;

// Only the first error of an entry call is kept; later ones are dropped, so the one reported is
// the one that set off the rest.
void KeepSuiteError(std::exception_ptr error) noexcept
{
    if (!PendingSuiteError)
        PendingSuiteError = std::move(error);
}

HGLOBAL AsGlobal(void* h)
{
    return static_cast<HGLOBAL>(h);
}

}  // namespace

void ClearSuiteError() noexcept
{
    PendingSuiteError = nullptr;
}

std::exception_ptr TakeSuiteError() noexcept
{
    // Taking the error also clears the slot, so it is raised only once.
    return std::exchange(PendingSuiteError, nullptr);
}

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
    {-19, IDS_PSERR_READ},
    {-20, IDS_PSERR_WRITE},
    {-23, IDS_PSERR_OPEN},
    {-34, IDS_PSERR_DISKFULL},
    {-36, IDS_PSERR_IO},
    {-39, IDS_PSERR_EOF},
    {-43, IDS_PSERR_FILENOTFOUND},
    {-45, IDS_PSERR_FILELOCKED},
    {-46, IDS_PSERR_VOLLOCKED},
    {-50, IDS_PSERR_PARAM},
    {-108, IDS_PSERR_MEMFULL},
    {-109, IDS_PSERR_NILHANDLE},
    {-111, IDS_PSERR_FREEBLOCK},
    {-30100, IDS_PSERR_BADPARAMETERS},
    {-30101, IDS_PSERR_BADMODE},
    {-30900, IDS_PSERR_HOSTINSUFFICIENT},
    {-30901, IDS_PSERR_PROPERTYUNDEFINED},
};

std::string LoadResString(UINT id)
{
    char text[512];
    // LoadStringA returns the number of characters copied, without the terminator, and 0 when the
    // id is missing; text longer than the buffer is cut short.
    const int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string PluginErrorMessage(int16_t Result)
{
    // A code that is not in the table keeps the generic unknown-error text.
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
    // A positive code, like the cancel code, ends the run quietly with EAbort rather than with a
    // message.
    if (Result > 0 || Result == userCanceledErr)
        throw EAbort();
    throw EPhotoshopError(PluginErrorMessage(Result));
}

// ======================================================================================
// Buffer and handle suites
// ======================================================================================
void FreePluginBlock(void* h) noexcept
{
    if (h && GlobalFlags(AsGlobal(h)) != GMEM_INVALID_HANDLE)
        GlobalFree(AsGlobal(h));
}

// Returns a handle, not an address; the plug-in has to lock it to reach the memory, and the
// Boolean passed to LockHandleProc is ignored.
OSErr PI_CALL AllocateBufferProc(int32_t Size, BufferID* BufferIDOut)
{
    // A zero size returns nilHandleErr and leaves BufferIDOut untouched.
    if (Size == 0)
        return nilHandleErr;
    // A negative size is kept as a range error for the host, and the plug-in also gets memFullErr
    // with a null id.
    if (Size < 0) {
        KeepSuiteError(std::make_exception_ptr(ERangeError()));
        if (BufferIDOut)
            *BufferIDOut = nullptr;
        return memFullErr;
    }
    if (!BufferIDOut)
        return paramErr;
    // GHND makes the block movable and filled with zeros.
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
    // The result always fits an int32_t: at most the limit itself, otherwise the fixed figure. For
    // example, 8 GiB reports 200,000,000, and 100,000,000 bytes reports 100,000,000.
    return TotalPhysical > BufferSpaceLimit ? BufferSpaceAboveLimit : static_cast<int32_t>(TotalPhysical);
}

int32_t PI_CALL BufferSpaceProc()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // If the memory status cannot be read, the plug-in is told that no buffer space is available.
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
    // The block is first unlocked down to a lock count of zero, so locks the plug-in left behind
    // do not stay on it when it is freed.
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
    // Sizes above the int32_t maximum cannot be returned, so they are kept as a range error and 0
    // is returned.
    if (size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max())) {
        KeepSuiteError(std::make_exception_ptr(ERangeError()));
        return 0;
    }
    return static_cast<int32_t>(size);
}

// Nothing can be given back on request, so the call does nothing.
void PI_CALL RecoverSpaceProc(int32_t) {}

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
        // Example: bounds (0,0)-(100,100) and a source rectangle with top -10, left 5, bottom 50,
        // right 200 clip to top 0, left 5, bottom 50, right 100, which is a 95 by 50 area.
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
        // The size is checked before the bitmap is made; the thrown error is caught below and
        // kept, not passed to the plug-in.
        if (width > 32767 || height > 32767)
            throw ERangeError();
        TBitmap32 temp{int(width), int(height)};
        // The offsets are relative to the map's own top-left corner and use 64-bit arithmetic, so
        // large strides do not overflow int32_t.
        const uint8_t* start = static_cast<const uint8_t*>(Source->baseAddr) +
                               (int64_t(top) - b.top) * Source->rowBytes + (int64_t(left) - b.left) * Source->colBytes;
        const intptr_t pb = Source->planeBytes;
        for (int y = 0; y < temp.Height(); ++y) {
            const uint8_t* p = start + int64_t(y) * Source->rowBytes;
            TColor32* line = temp.ScanLine(y);
            for (int x = 0; x < temp.Width(); ++x, p += Source->colBytes) {
                // Planes lie planeBytes apart: RGB takes planes 0, 1 and 2 of each pixel, while
                // grey repeats the single plane in all three channels.
                line[x] = onePlane ? Color32(p[0], p[0], p[0]) : Color32(p[0], p[pb], p[2 * pb]);
            }
        }
        // The clipped-off margin moves the destination too. In the example above the area is drawn
        // at DstRow + 10, so every row stays where the full rectangle would have put it.
        temp.DrawTo(static_cast<HDC>(PlatformContext), DstCol + (left - SrcRect->left), DstRow + (top - SrcRect->top));
    } catch (...) {
        KeepSuiteError(std::current_exception());
    }
    // The result is always noErr; any error reaches the host only through the kept slot.
    return noErr;
}
