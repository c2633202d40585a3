// The filter host: loads one Photoshop-compatible filter plug-in, drives it through the filter
// selectors on a 32-bit image, exchanges pixel areas with it and turns its result codes into errors.
//
// Errors raised while plug-in code is on the stack (inside a callback or a suite procedure) are
// never thrown through that code: they are kept and raised once the plug-in's entry point returns.
// A processor fault inside the plug-in (access violation, integer division by zero, ...) likewise
// becomes an EPluginFault that leaves the run like any other error.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "PIAbout.h"
#include "PIFilter.h"
#include "PSPIPL.h"
#include "PSSuites.h"
#include "gr32/GR32.h"
#include "sysutils/SysUtils.h"

// A negative plug-in result code; the message is the fixed text of that code.
class EPhotoshopError : public Exception {
public:
    using Exception::Exception;
};

// A processor fault inside plug-in code.
class EPluginFault : public Exception {
public:
    EPluginFault(std::string message, uint32_t code) : Exception(std::move(message)), FCode(code) {}
    [[nodiscard]] uint32_t Code() const noexcept { return FCode; }

private:
    uint32_t FCode;
};

class TPSFilterHost;

using TProgressEvent = std::function<void(TPSFilterHost* Sender, int32_t Done, int32_t Total)>;
using TTestAbortEvent = std::function<void(TPSFilterHost* Sender, bool& Abort)>;
using TColorServicesEvent = std::function<void(TPSFilterHost* Sender, psapi::ColorServicesInfo& Info)>;
using THostNotifyEvent = std::function<void(TPSFilterHost* Sender)>;

// Output area handed to the plug-in and not yet written back.
struct TPSPendingArea {
    psapi::Rect Rect{};
    int32_t LoPlane = 0;
    int32_t PlaneCount = 0;
    int32_t PreDummyPlanes = 0;
    int32_t PostDummyPlanes = 0;
};

// A byte buffer that keeps its memory when it shrinks or is emptied, so that tiles and runs reuse
// pages that are already mapped. Contents are not initialised.
class TPSByteBuffer {
public:
    // Makes room for Size bytes; raises EOutOfMemory when the memory cannot be had.
    uint8_t* Resize(size_t size);
    void Empty() noexcept { FSize = 0; }
    void Free() noexcept;
    [[nodiscard]] uint8_t* Data() const noexcept { return FSize ? FData.get() : nullptr; }
    [[nodiscard]] size_t Size() const noexcept { return FSize; }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FCapacity = 0;
    size_t FSize = 0;
};

// What a delivery hands the plug-in: the record's data address and layout fields.
struct TPSDelivery {
    void* Data = nullptr;
    int32_t ColumnBytes = 0;
    int32_t RowBytes = 0;
    int32_t PlaneBytes = 0;
    TRect Area{};  // the image area (sampled coordinates) whose first pixel Data points at
};

// Area held in a delivery buffer: its rectangle (in sampled coordinates), step and plane range.
struct TPSHeldArea {
    psapi::Rect Rect{};
    int32_t Step = 0;
    int32_t LoPlane = 0;
    int32_t HiPlane = -1;
};

class TPSFilterHost {
public:
    TPSFilterHost();
    ~TPSFilterHost();
    TPSFilterHost(const TPSFilterHost&) = delete;
    TPSFilterHost& operator=(const TPSFilterHost&) = delete;

    // Parent window of the plug-in's dialogs.
    void SetParentWindow(HWND Handle);
    // Loads the library of Info; true when it loaded and its entry point was found.
    bool LoadPlugin(TPSPluginInfo* Info);
    // Shows the loaded plug-in's About box; its result is ignored.
    void About();
    // Runs the loaded filter on Bitmap: true when completed, false when cancelled.
    bool Execute();
    void UnloadPlugin();

    // ---- published ----
    bool DisplayOutput = false;
    THostNotifyEvent OnAdvanceState;
    TProgressEvent OnProgress;
    TTestAbortEvent OnTestAbort;
    TColorServicesEvent OnColorServices;
    TByteMap* Mask = nullptr;  // not owned
    TColor32 ForeColor = 0;
    TColor32 BackColor = 0;
    bool ExecuteLastFilter = false;
    int16_t FilterCase = 0;  // kept for the form; the record always reports filter case 2

    // ---- set by the caller before a run ----
    TBitmap32* Bitmap = nullptr;                    // target image, not owned
    const std::unique_ptr<TBitmap32> SourceBitmap;  // pre-run copy, owned
    [[nodiscard]] TPSPluginInfo* PluginInfo() const noexcept { return FPluginInfo; }

    // ---- read access for diagnostics ----
    [[nodiscard]] const psapi::FilterRecord& GetFilterRecord() const noexcept { return FilterRecord; }
    [[nodiscard]] const psapi::BufferProcs& GetBufferProcs() const noexcept { return BufferProcs; }
    [[nodiscard]] const psapi::HandleProcs& GetHandleProcs() const noexcept { return HandleProcs; }
    [[nodiscard]] HMODULE GetLibraryHandle() const noexcept { return LibraryHandle; }
    [[nodiscard]] intptr_t GetPluginData() const noexcept { return PluginData; }
    [[nodiscard]] psapi::Handle GetLastParameters() const noexcept { return LastParameters; }

private:
    using TAdvanceStateCallback = psapi::AdvanceStateProc;
    using TProgressCallback = psapi::ProgressProc;
    using TTestAbortCallback = psapi::TestAbortProc;
    using TColorServicesCallback = psapi::ColorServicesProc;

    [[nodiscard]] int16_t CallEntry(int16_t Selector);
    void SetAboutPlatform();
    void InitSuites();
    void SetupFilterRecord();
    void RunSelectors();
    void KeepStateAfterError() noexcept;
    void AbortTest() const;
    void FireProgress(int32_t Done, int32_t Total);

    // Pixel exchange.
    void AdvanceState();
    void FillBuffer(const psapi::Rect& Request, int16_t LoPlane, int16_t HiPlane, int16_t PreDummy, int16_t PostDummy,
                    psapi::Fixed Rate, const TBitmap32& Source, TPSHeldArea& Held, TPSByteBuffer& Buffer,
                    TPSDelivery& Out);
    [[nodiscard]] void* FillMask(const psapi::Rect& Request, psapi::Fixed Rate, int32_t& Width);
    void FlushOutput();
    void WriteBack(const TPSPendingArea& Area);
    [[nodiscard]] TRect ImageBounds() const;

    // Bodies of the callbacks bound to this host (plug-in code is on the stack: nothing may leave).
    [[nodiscard]] psapi::OSErr AdvanceStateProc();
    void ProgressProc(int32_t Done, int32_t Total);
    [[nodiscard]] psapi::Boolean TestAbortProc();
    [[nodiscard]] psapi::OSErr ColorServicesProc(psapi::ColorServicesInfo* Info);
    void KeepPendingError(std::exception_ptr Error) noexcept;

    static psapi::OSErr AdvanceStateTarget(TPSFilterHost* Self);
    static void ProgressTarget(TPSFilterHost* Self, int32_t Done, int32_t Total);
    static psapi::Boolean TestAbortTarget(TPSFilterHost* Self);
    static psapi::OSErr ColorServicesTarget(TPSFilterHost* Self, psapi::ColorServicesInfo* Info);

    TPSHeldArea InCache;   // area, step and plane range that InBuffer holds
    TPSHeldArea OutCache;  // the same for OutBuffer
    TPSByteBuffer InBuffer;
    TPSByteBuffer OutBuffer;
    TPSPendingArea PendingOutRect;
    TPSDelivery PendingOutData;  // where the pending area was delivered
    TPSByteBuffer MaskBuffer;
    TPSPluginInfo* FPluginInfo = nullptr;
    psapi::FilterRecord FilterRecord{};
    psapi::AboutRecord AboutRecord{};
    psapi::BufferProcs BufferProcs{};
    psapi::HandleProcs HandleProcs{};
    psapi::PluginEntryProc EntryProc = nullptr;
    psapi::PlatformData PlatformData{};
    TStub<TAdvanceStateCallback> AdvanceStateStub;
    TStub<TProgressCallback> ProgressStub;
    TStub<TTestAbortCallback> TestAbortStub;
    TStub<TColorServicesCallback> ColorServicesStub;
    intptr_t PluginData = 0;
    HMODULE LibraryHandle = nullptr;
    char ErrorString[256]{};
    psapi::Handle LastParameters = nullptr;
    bool Aborted = false;
    std::exception_ptr PendingError;  // first error met inside a callback of the current entry call
};

// ---- rectangles ----
[[nodiscard]] psapi::Point MakePSPoint(int16_t H, int16_t V);
[[nodiscard]] psapi::Rect MakePSRect(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom);
[[nodiscard]] TRect PSRectToRect(const psapi::Rect& R);
// Raises ERangeError for a coordinate outside -32768..32767.
[[nodiscard]] psapi::Rect RectToPSRect(const TRect& R);
bool IntersectPSRect(const psapi::Rect& A, const psapi::Rect& B, psapi::Rect& Out);
[[nodiscard]] bool PSRectInside(const psapi::Rect& A, const psapi::Rect& B);
[[nodiscard]] bool IsEmptyPSRect(const psapi::Rect& R);
