/*
 * Runs a plug-in filter over a 32-bit bitmap. LoadPlugin maps the library and finds its entry
 * point. Execute fills FilterRecord with the whole image as one 3-plane, 8-bit RGB tile, and
 * RunSelectors then calls the entry with the parameters, prepare, start, continue and finish
 * selectors in that order. Before each continue, AdvanceState fills the requested input, output
 * and mask areas from SourceBitmap into buffers, and FlushOutput writes the previous output area
 * back to Bitmap. Callbacks reach the host through stubs bound to this object; they keep any
 * exception in PendingError, which CallEntry rethrows once the entry returns.
 */
#include "PSFilterHost.h"

#include "PSPixelPacking.h"
#include "PSPluginGuard.h"
#include "vcl/Forms.h"
#include "win32/WinHandles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

using psapi::Boolean;
using psapi::ColorServicesInfo;
using psapi::Fixed;
using psapi::FilterColor;
using psapi::Handle;
using psapi::OSErr;
using psapi::PluginEntryProc;
using psapi::Str255;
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
using psapi::noErr;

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
    // Every coordinate must fit int16_t; one out of range throws ERangeError instead of being
    // narrowed.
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
    // Touching rectangles count as intersecting and yield an empty-area rect, which callers still
    // test with IsEmptyPSRect; disjoint ones give the all-zero rect.
    if (r.bottom >= r.top && r.right >= r.left) {
        Out = r;
        return true;
    }
    Out = psapi::Rect{};
    return false;
}

bool PSRectInside(const psapi::Rect& A, const psapi::Rect& B)
{
    // Inclusive on all sides, so a rectangle is inside itself.
    return A.top >= B.top && A.bottom <= B.bottom && A.left >= B.left && A.right <= B.right;
}

bool IsEmptyPSRect(const psapi::Rect& R)
{
    // Zero width or height, or a reversed rectangle, counts as empty.
    return R.bottom <= R.top || R.right <= R.left;
}

// ======================================================================================
// Byte buffer
// ======================================================================================
uint8_t* TPSByteBuffer::Resize(size_t size)
{
    // The buffer only grows: a smaller size keeps the allocation and just lowers FSize.
    if (size > FCapacity) {
        // The old block is released before the new one is requested, so two blocks are never held
        // at once; contents do not survive a grow.
        FData.reset();
        FCapacity = 0;
        FSize = 0;
        FData.reset(new (std::nothrow) uint8_t[size]);
        // On failure the buffer is left empty with capacity 0.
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
    // Each stub binds this host to a static target, giving a plain function address that the
    // plug-in can call; SetupFilterRecord puts the addresses into the record.
    AdvanceStateStub = MakeStub<TAdvanceStateCallback>(this, &AdvanceStateTarget);
    ProgressStub = MakeStub<TProgressCallback>(this, &ProgressTarget);
    TestAbortStub = MakeStub<TTestAbortCallback>(this, &TestAbortTarget);
    ColorServicesStub = MakeStub<TColorServicesCallback>(this, &ColorServicesTarget);
    // The suite tables are filled once here; each run's record points at them.
    InitSuites();
}

TPSFilterHost::~TPSFilterHost()
{
    // The kept parameters handle and the plug-in's data cell belong to the host until they are
    // freed here.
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
            const win32::ErrorModeScope quiet(SEM_NOOPENFILEERRORBOX);
            LibraryHandle = LoadLibraryA(Info->FileName.c_str());
        }
        if (previous)
            FreeLibrary(previous);
    }
    // LibraryHandle is set only when Info was non-null, so Info is valid here. A library without
    // the named export stays loaded but leaves EntryProc null and the result false.
    if (LibraryHandle)
        EntryProc = reinterpret_cast<PluginEntryProc>(
            reinterpret_cast<void*>(GetProcAddress(LibraryHandle, Info->EntryPoint.c_str())));
    return EntryProc != nullptr;
}

void TPSFilterHost::UnloadPlugin()
{
    if (LibraryHandle) {
        const TKeepFPU fpu;
        // The floating-point state is restored after the library's clean-up code, as in
        // LoadPlugin.
        FreeLibrary(LibraryHandle);
    }
    LibraryHandle = nullptr;
    EntryProc = nullptr;
}

namespace {
// Gathers the entry's arguments so CallGuarded can run the call through one void* argument.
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
    // The About selector gets AboutRecord; every other selector gets FilterRecord.
    void* block = Selector == filterSelectorAbout ? static_cast<void*>(&AboutRecord)
                                                  : static_cast<void*>(&FilterRecord);
    // With no library or entry point the plug-in is not called and the result stays 0.
    if (!LibraryHandle || !EntryProc)
        return result;
    // Errors left from an earlier call are dropped, so only this call's errors are reported.
    PendingError = nullptr;
    ClearSuiteError();
    TEntryCall call{EntryProc, Selector, block, &PluginData, &result};
    TFaultInfo faultInfo;
    // A nonzero value is a fault caught while the plug-in ran; faultInfo then describes it.
    const DWORD fault = CallGuarded(&InvokeEntry, &call, faultInfo);
    // Both kept errors are taken before any rethrow, so neither carries into the next call.
    std::exception_ptr error = std::exchange(PendingError, nullptr);
    std::exception_ptr suiteError = TakeSuiteError();
    // An error kept during the call comes first: a plug-in that ignores the failure it was told of and
    // writes through the null area or block it got faults because of that error.
    if (error)
        std::rethrow_exception(error);
    if (suiteError)
        std::rethrow_exception(suiteError);
    if (fault != 0)
        throw EPluginFault(FaultMessage(faultInfo, FPluginInfo ? FPluginInfo->FileName : std::string()), fault);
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
    // Buffers share the handle lock and unlock procedures, cast to the buffer signatures.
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
    // FilterColor holds red, green, blue, alpha in that order.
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
    // The record stores sizes as int16_t, so a side above 32,767 is refused before anything
    // changes.
    if (w > 32767 || h > 32767)
        throw ERangeError();
    const auto W = static_cast<int16_t>(w);
    const auto H = static_cast<int16_t>(h);

    // Every field not set below stays zero.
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
    // The host applies the mask itself on write-back only when there is a mask and the plug-in's
    // flat-image-with-selection case does not say it writes outside the selection.
    FilterRecord.autoMask = (Mask && !writesOutside) ? kTrue : kFalse;
    SetFilterColor(FilterRecord.backColor, BackColor);
    SetFilterColor(FilterRecord.foreColor, ForeColor);
    FilterRecord.hostSig = psapi::FourCC("HPZL");
    FilterRecord.hostProc = nullptr;
    FilterRecord.imageMode = plugInModeRGBColor;
    // 72 dpi in 16.16 fixed point: 72 << 16 is 4,718,592.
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
    // Every tile size equals the image size, so the image is offered as a single tile.
    FilterRecord.inTileHeight = H;
    FilterRecord.inTileWidth = W;
    FilterRecord.absTileHeight = H;
    FilterRecord.absTileWidth = W;
    FilterRecord.outTileHeight = H;
    FilterRecord.outTileWidth = W;
    FilterRecord.maskTileHeight = H;
    FilterRecord.maskTileWidth = W;
    // A plug-in's error text goes into the host's ErrorString buffer.
    FilterRecord.errorString = reinterpret_cast<Str255*>(ErrorString);
    FilterRecord.depth = 8;
}

void TPSFilterHost::AbortTest() const
{
    // Turns the Aborted flag, which TestAbortProc's handler may set, into EAbort between selector
    // calls.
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
    // Caches and pending output from a previous run would point into buffers that are about to be
    // reused, so all of them are cleared.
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
    // Any exception that leaves before dismiss, including one thrown from the abort handler, runs
    // KeepStateAfterError on the way out.
    win32::ScopeExit keepState([this]() noexcept { KeepStateAfterError(); });
    try {
        RunSelectors();
    } catch (const EAbort&) {
        // On abort the plug-in still gets its finish call, and Bitmap is then restored from the
        // pre-run copy.
        CheckResult(CallEntry(filterSelectorFinish));
        Bitmap->Assign(*SourceBitmap);
        Bitmap->Changed();
        result = false;
    }
    keepState.dismiss();  // the run ended well
    // Both a completed and an aborted run keep the parameters handle for a later Last Filter run.
    LastParameters = FilterRecord.parameters;
    return result;
}

void TPSFilterHost::KeepStateAfterError() noexcept
{
    // A failed run does not update LastParameters. A handle the plug-in put into the record during the
    // run is the host's all the same, and nothing would free it once the next run clears the record. When
    // it replaced LastParameters, the block replaced was the plug-in's to dispose of: the host keeps it no
    // longer, so it is never freed twice, and a Last Filter run then starts without parameters.
    const Handle left = FilterRecord.parameters;
    // Example: LastParameters is P and the plug-in stored a new handle Q. Q is freed and P is
    // dropped without being freed. If the record still holds P, P is kept.
    if (left != LastParameters) {
        FreePluginBlock(left);
        LastParameters = nullptr;
    }
    FilterRecord.parameters = LastParameters;
    // A run that asked for new parameters started with an empty data cell, so what it holds now is the
    // failed plug-in's: kept, it would be handed to whichever plug-in Last Filter runs next. A failed
    // Last Filter run leaves the cell to the plug-in that filled it, which is the one run again.
    if (!ExecuteLastFilter) {
        FreePluginBlock(reinterpret_cast<void*>(PluginData));
        PluginData = 0;
    }
}

void TPSFilterHost::RunSelectors()
{
    // Last Filter reuses the kept parameters and data cell and skips the parameters selector.
    if (ExecuteLastFilter) {
        FilterRecord.parameters = LastParameters;
    } else {
        // A fresh run drops the old parameters and data cell first, so the plug-in starts with
        // neither.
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
    // The plug-in ends the loop by clearing all three request rectangles in a continue call; each
    // pass first delivers what it asked for.
    while (!IsEmptyPSRect(FilterRecord.inRect) || !IsEmptyPSRect(FilterRecord.outRect) ||
           !IsEmptyPSRect(FilterRecord.maskRect)) {
        AdvanceState();
        CheckResult(CallEntry(filterSelectorContinue));
        AbortTest();
    }
    // The last output area is written back here, since AdvanceState writes an area back only when
    // the next one is requested.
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
    // Rate is 16.16 fixed point; only the integer part is used, and anything below 1 becomes 1:
    // 0x20000 gives 2, while 0 and 0x8000 give 1.
    const int32_t step = rate >> 16;
    return step < 1 ? 1 : step;
}

// Positions a step may sample without leaving an image of Size pixels: a remainder counts as one more.
int32_t SampledExtent(int32_t size, int32_t step)
{
    // Example: 5 pixels at step 2 give 3 positions (0, 2 and 4).
    return (size + step - 1) / step;
}

int32_t CheckedInt32(int64_t value)
{
    // Sizes and offsets computed in 64 bits must fit a non-negative int32_t, or EIntOverflow is
    // thrown.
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

}  // namespace

TRect TPSFilterHost::ImageBounds() const
{
    // Reads never leave either image, should the pre-run copy differ in size from the target.
    return {0, 0, std::min(Bitmap->Width(), SourceBitmap->Width()), std::min(Bitmap->Height(), SourceBitmap->Height())};
}

void TPSFilterHost::FillBuffer(const psapi::Rect& Request, int16_t LoPlane, int16_t HiPlane, int16_t, int16_t,
                               Fixed Rate, const TBitmap32& Source, TPSHeldArea& Held, TPSByteBuffer& Buffer,
                               TPSDelivery& Out)
{
    const int32_t step = StepOf(Rate);
    // An image that grew past 32,767 pixels during the run is a range error, never a narrowed delivery.
    const psapi::Rect image = RectToPSRect(ImageBounds());
    // Request is in sampled coordinates, so it is clipped to the sampled extent; sample row y maps
    // to image row y * step, and the last such row stays inside the image.
    const psapi::Rect bounds = MakePSRect(0, 0, int16_t(SampledExtent(image.right, step)),
                                          int16_t(SampledExtent(image.bottom, step)));
    psapi::Rect r;
    IntersectPSRect(Request, bounds, r);
    // An empty or disjoint request is delivered as the zero rect with no data.
    if (IsEmptyPSRect(r))
        r = psapi::Rect{};
    // A plane range that runs backwards delivers no planes.
    const int32_t planes = std::max<int32_t>(0, int32_t(HiPlane) - int32_t(LoPlane) + 1);

    // A request inside the held rectangle, with the same step and planes and a buffer present,
    // reuses the held buffer with the held row width.
    if (Held.Step == step && Held.LoPlane == LoPlane && Held.HiPlane == HiPlane && PSRectInside(r, Held.Rect) &&
        Buffer.Data()) {
        const int64_t heldWidth = int64_t(Held.Rect.right) - Held.Rect.left;
        // Example: held rect left 0, top 0, right 10, with 3 planes; a request at top 2, left 4
        // gives offset (2*10+4)*3 = 72 and row bytes 30.
        const int64_t offset = ((int64_t(r.top) - Held.Rect.top) * heldWidth + (int64_t(r.left) - Held.Rect.left)) *
                               planes;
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
        // A zero-sized area delivers a null pointer, and the loop below does nothing.
        uint8_t* data = size > 0 ? Buffer.Resize(size_t(size)) : nullptr;
        // Full-resolution red, green and blue goes through the packed row routine; other plane
        // ranges or steps are filled byte by byte.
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
                // Every step-th source pixel is sampled; planes past blue deliver 0.
                const TColor32 px = src[int64_t(i) * step];
                for (int32_t k = 0; k < planes; ++k) {
                    const int shift = PlaneShift(LoPlane + k);
                    *dst++ = shift < 0 ? 0 : uint8_t(px >> shift);
                }
            }
        }
        // Held records the whole filled area, so later requests inside it reuse the buffer.
        Held = {r, step, LoPlane, HiPlane};
        Out.Data = data;
        Out.RowBytes = rowBytes;
        Out.Area = PSRectToRect(r);
    }
    // Planes are interleaved at one byte each, so a pixel's bytes are contiguous.
    Out.ColumnBytes = planes;
    Out.PlaneBytes = 1;
}

void* TPSFilterHost::FillMask(const psapi::Rect& Request, Fixed Rate, int32_t& Width)
{
    const int32_t step = StepOf(Rate);
    const psapi::Rect image = RectToPSRect(ImageBounds());
    // The mask is clipped to both the image and its own size, then to the sampled extent.
    const int32_t maskWidth = std::min<int32_t>(image.right, Mask->Width());
    const int32_t maskHeight = std::min<int32_t>(image.bottom, Mask->Height());
    const psapi::Rect bounds = MakePSRect(0, 0, int16_t(SampledExtent(maskWidth, step)),
                                          int16_t(SampledExtent(maskHeight, step)));
    psapi::Rect r;
    IntersectPSRect(Request, bounds, r);
    if (IsEmptyPSRect(r))
        r = psapi::Rect{};
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    const int32_t size = CheckedInt32(int64_t(width) * height);
    // No mask cache is kept: every request refills MaskBuffer with one byte per sampled pixel.
    MaskBuffer.Empty();
    uint8_t* data = size > 0 ? MaskBuffer.Resize(size_t(size)) : nullptr;
    for (int32_t j = 0; j < height && data; ++j) {
        const uint8_t* src = Mask->ValPtr(0, (r.top + j) * step);
        uint8_t* dst = data + int64_t(j) * width;
        for (int32_t i = 0; i < width; ++i)
            dst[i] = src[int64_t(r.left + i) * step];
    }
    // Width is also the row stride of the mask delivery.
    Width = width;
    return data;
}

void TPSFilterHost::AdvanceState()
{
    // The event runs before any area is filled.
    if (OnAdvanceState)
        OnAdvanceState(this);
    psapi::FilterRecord& rec = FilterRecord;
    if (!IsEmptyPSRect(rec.inRect)) {
        TPSDelivery d;
        // The pointer is cleared before filling, so a throw from FillBuffer leaves the record
        // without a pointer into a buffer being refilled.
        rec.inData = nullptr;
        FillBuffer(rec.inRect, rec.inLoPlane, rec.inHiPlane, rec.inPreDummyPlanes, rec.inPostDummyPlanes, rec.inputRate,
                   *SourceBitmap, InCache, InBuffer, d);
        rec.inData = d.Data;
        rec.inColumnBytes = d.ColumnBytes;
        rec.inRowBytes = d.RowBytes;
        rec.inPlaneBytes = d.PlaneBytes;
    }
    if (!IsEmptyPSRect(rec.outRect)) {
        // The previous output area is written back first; refilling OutBuffer would otherwise
        // overwrite what the plug-in wrote.
        FlushOutput();
        TPSDelivery d;
        rec.outData = nullptr;
        // Output starts as the pre-run pixels, always at full resolution (rate 0 gives step 1).
        FillBuffer(rec.outRect, rec.outLoPlane, rec.outHiPlane, rec.outPreDummyPlanes, rec.outPostDummyPlanes, 0,
                   *SourceBitmap, OutCache, OutBuffer, d);
        rec.outData = d.Data;
        rec.outColumnBytes = d.ColumnBytes;
        rec.outRowBytes = d.RowBytes;
        rec.outPlaneBytes = d.PlaneBytes;
        // Kept so that WriteBack knows where and how this area was delivered.
        PendingOutData = d;
    }
    // A mask is delivered only when the record says one exists and the host has one.
    if (!IsEmptyPSRect(rec.maskRect) && rec.haveMask && Mask) {
        int32_t width = 0;
        rec.maskData = nullptr;
        rec.maskData = FillMask(rec.maskRect, rec.maskRate, width);
        rec.maskRowBytes = width;
    }
}

void TPSFilterHost::FlushOutput()
{
    // Each pending area is written back once: PendingOutData is cleared right after and set again
    // only by a new delivery.
    if (!IsEmptyPSRect(PendingOutRect.Rect) && PendingOutData.Data)
        WriteBack(PendingOutRect);
    PendingOutData = {};
    const psapi::FilterRecord& rec = FilterRecord;
    // The current request becomes pending; a backwards plane range gives a count of zero or less,
    // which writes nothing.
    PendingOutRect.Rect = rec.outRect;
    PendingOutRect.LoPlane = rec.outLoPlane;
    PendingOutRect.PlaneCount = int32_t(rec.outHiPlane) - int32_t(rec.outLoPlane) + 1;
    PendingOutRect.PreDummyPlanes = rec.outPreDummyPlanes;
    PendingOutRect.PostDummyPlanes = rec.outPostDummyPlanes;
}

void TPSFilterHost::WriteBack(const TPSPendingArea& Area)
{
    TRect r;
    // Nothing is written when the area lies outside the image.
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
    // Never more planes than each delivered pixel holds.
    const int32_t planes = std::min(Area.PlaneCount, colBytes);
    // Exactly red, green and blue, interleaved, goes through the packed row routine.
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
                // Only the byte of the plane written is replaced: for green (shift 8) the mask is
                // ~0xFF00, so the other bytes, alpha included, stay.
                if (shift >= 0)
                    dst[i] = (dst[i] & ~(TColor32(0xFF) << shift)) | (TColor32(p[k]) << shift);
            }
        }
    }
    // With autoMask, each written pixel is merged with its pre-run value through CombineReg, using
    // the mask value.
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
    // Repaints only the written area and lets paint messages through, so the output shows during
    // the run.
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
    // The first error wins; later ones are dropped.
    if (!PendingError)
        PendingError = std::move(Error);
}

OSErr TPSFilterHost::AdvanceStateProc()
{
    // Once an error is waiting nothing more is delivered, and the plug-in is told of a failure on
    // every further request.
    if (PendingError)
        return memFullErr;
    // No exception may unwind through the plug-in's code; CallEntry rethrows the kept one after
    // the entry returns.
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
        // A throwing progress handler is kept the same way, and the plug-in sees nothing of it.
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
        // The handler may set Aborted; RunSelectors turns it into EAbort once the current selector
        // returns.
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
    // The spaces are set to RGB and the reserved pointers cleared whether or not a handler ran or
    // threw.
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
    // The stubs call these static targets; each one forwards to the member on Self.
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
