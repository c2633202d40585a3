// Basic types, records and suites of the Photoshop-compatible plug-in interface, as this host
// declares them. Layouts follow the published 32-bit and 64-bit Windows forms; every record
// is checked by offset below so that a layout slip fails the build.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows every callback and entry point uses __cdecl, where the caller removes the
// arguments from the stack; on other builds the macro is empty, and 64-bit Windows has a single
// calling convention.
#define PI_CALL __cdecl
#else
#define PI_CALL
#endif

namespace psapi {

using Boolean = uint8_t;
using OSErr = int16_t;
using OSType = uint32_t;
using ResType = uint32_t;
using Fixed = int32_t;
using Ptr = char*;
using Handle = char**;
using BufferID = struct BufferOpaque*;
using Str255 = unsigned char[256];

// Boolean is a byte rather than bool, so the flag fields keep a size of 1 in every record,
// whatever the compiler's bool is.
inline constexpr Boolean kFalse = 0;
inline constexpr Boolean kTrue = 1;

// Result codes.
inline constexpr OSErr noErr = 0;
// Failure codes are negative, and noErr, 0, means success, both for callback returns and in the
// entry point's result cell.
inline constexpr OSErr readErr = -19;
inline constexpr OSErr writErr = -20;
inline constexpr OSErr openErr = -23;
inline constexpr OSErr dskFulErr = -34;
inline constexpr OSErr ioErr = -36;
inline constexpr OSErr eofErr = -39;
inline constexpr OSErr fnfErr = -43;
inline constexpr OSErr fLckdErr = -45;
inline constexpr OSErr vLckdErr = -46;
inline constexpr OSErr paramErr = -50;
inline constexpr OSErr memFullErr = -108;
inline constexpr OSErr nilHandleErr = -109;
inline constexpr OSErr memWZErr = -111;
inline constexpr OSErr userCanceledErr = -128;
inline constexpr OSErr filterBadParameters = -30100;
inline constexpr OSErr filterBadMode = -30101;
inline constexpr OSErr errPlugInHostInsufficient = -30900;
inline constexpr OSErr errPlugInPropertyUndefined = -30901;
inline constexpr OSErr errReportString = -30904;

// Image modes and colour spaces.
inline constexpr int16_t plugInModeGrayScale = 1;
inline constexpr int16_t plugInModeRGBColor = 3;
inline constexpr int16_t plugInModeCMYKColor = 4;
inline constexpr int16_t plugInModeLabColor = 9;

// Values for ColorServicesInfo::selector; plugIncolorServicesRGBSpace shares the value 0 but
// belongs to sourceSpace and resultSpace.
inline constexpr int16_t plugIncolorServicesChooseColor = 0;
inline constexpr int16_t plugIncolorServicesConvertColor = 1;
inline constexpr int16_t plugIncolorServicesSamplePoint = 2;
inline constexpr int16_t plugIncolorServicesGetSpecialColor = 3;
inline constexpr int16_t plugIncolorServicesRGBSpace = 0;

// Four-character code with the first character in the most significant byte.
[[nodiscard]] constexpr OSType FourCC(const char (&code)[5])
{
    // Each byte is cast to uint8_t first, so that a char above 127 is not sign-extended over the
    // higher bytes; for example FourCC("abcd") gives 0x61626364.
    return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) | (OSType(uint8_t(code[2])) << 8) |
           OSType(uint8_t(code[3]));
}

struct Point {
    // Two 16-bit fields with v first, 4 bytes in all; FilterRecord holds several Points by value,
    // so this order and size are part of its layout.
    int16_t v;
    int16_t h;
};

struct Rect {
    // Edges are stored top, left, bottom, right in 16 bits, which limits coordinates to 32767;
    // VRect carries the same four edges in 32 bits.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct VPoint {
    int32_t v;
    int32_t h;
};

struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

struct RGBColor {
    // Three 16-bit channels, 6 bytes with 2-byte alignment, as asserted below, so that the two
    // colours of FilterRecord sit back to back.
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

using FilterColor = unsigned char[4];

struct PlugInMonitor {
    Fixed gamma;
    Fixed redX;
    Fixed redY;
    Fixed greenX;
    Fixed greenY;
    Fixed blueX;
    Fixed blueY;
    Fixed whiteX;
    Fixed whiteY;
    Fixed ambient;
};

// Parent window of the plug-in's dialogs (an HWND).
struct PlatformData {
    void* hwnd;
};

// Opaque suites this host does not offer; only pointers to them appear in the records.
struct ResourceProcs;
struct ImageServicesProcs;
struct PropertyProcs;
struct ChannelPortProcs;
struct ReadImageDocumentDesc;
struct SPBasicSuite;
struct PIDescriptorParameters;

// Buffer suite.
using AllocateBufferProc = OSErr(PI_CALL*)(int32_t size, BufferID* bufferID);
using LockBufferProc = Ptr(PI_CALL*)(BufferID bufferID, Boolean moveHigh);
using UnlockBufferProc = void(PI_CALL*)(BufferID bufferID);
using FreeBufferProc = void(PI_CALL*)(BufferID bufferID);
using BufferSpaceProc = int32_t(PI_CALL*)();

struct BufferProcs {
    // The two int16 fields fill 4 bytes, and on 64-bit 4 padding bytes follow, so allocateProc
    // begins at sizeof(void*) on both bitnesses.
    int16_t bufferProcsVersion;
    int16_t numBufferProcs;
    AllocateBufferProc allocateProc;
    LockBufferProc lockProc;
    UnlockBufferProc unlockProc;
    FreeBufferProc freeProc;
    BufferSpaceProc spaceProc;
};

// Values for bufferProcsVersion and numBufferProcs; 5 is the number of procedures after the two
// header fields.
inline constexpr int16_t kCurrentBufferProcsVersion = 2;
inline constexpr int16_t kCurrentBufferProcsCount = 5;

// Handle suite.
using NewPIHandleProc = Handle(PI_CALL*)(int32_t size);
using DisposePIHandleProc = void(PI_CALL*)(Handle h);
using GetPIHandleSizeProc = int32_t(PI_CALL*)(Handle h);
using SetPIHandleSizeProc = OSErr(PI_CALL*)(Handle h, int32_t newSize);
using LockPIHandleProc = Ptr(PI_CALL*)(Handle h, Boolean moveHigh);
using UnlockPIHandleProc = void(PI_CALL*)(Handle h);
using RecoverSpaceProc = void(PI_CALL*)(int32_t size);

struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
};

inline constexpr int16_t kCurrentHandleProcsVersion = 2;
inline constexpr int16_t kCurrentHandleProcsCount = 7;

// Pixel map handed to the display-pixels callback.
struct PSPixelMap {
    // Fields are grouped by version, and each group is appended after the last, so a reader checks
    // version before touching mat or any later field.
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    // At 36 on 32-bit, just after nine int32 values; on 64-bit the pointer is padded from 36 to
    // 40.
    void* baseAddr;
    // version 1 and later
    void* mat;
    void* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
    // version 2 and later
    void* pixelOverlays;
    // At 60 on 32-bit and 80 on 64-bit, so depth falls at 64 or 84, as asserted below.
    uint32_t colorManagementOptions;
    // version 3
    int16_t depth;
};

// Colour-services request.
struct ColorServicesInfo {
    int32_t infoSize;
    int16_t selector;
    int16_t sourceSpace;
    int16_t resultSpace;
    // Two byte flags at 10 and 11 end at 12, where the first pointer starts on 32-bit; on 64-bit
    // it is padded to 16.
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    int16_t colorComponents[4];
    void* reserved;
    // Holds the argument for one selector at a time; it is pointer-sized, which brings the record
    // to 32 + 4 = 36 or 48 + 8 = 56 bytes.
    union {
        Str255* pickerPrompt;
        Point* globalSamplePoint;
        int32_t specialColorID;
    } selectorParameter;
};

// Callbacks of the filter record.
using TestAbortProc = Boolean(PI_CALL*)();
using ProgressProc = void(PI_CALL*)(int32_t done, int32_t total);
using HostProc = void(PI_CALL*)(int16_t selector, intptr_t* data);
using ProcessEventProc = void(PI_CALL*)(void* event);
using DisplayPixelsProc = OSErr(PI_CALL*)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                          int32_t dstCol, void* platformContext);
using AdvanceStateProc = OSErr(PI_CALL*)();
using ColorServicesProc = OSErr(PI_CALL*)(ColorServicesInfo* info);
using GetPropertyProc = OSErr(PI_CALL*)(OSType signature, OSType key, int32_t index, intptr_t* simpleProperty,
                                        Handle* complexProperty);

// Entry point of a plug-in: selector, parameter block, the host's data cell, result cell.
using PluginEntryProc = void(PI_CALL*)(int16_t selector, void* paramBlock, intptr_t* data, int16_t* result);

// ---- layout checks ----
static_assert(sizeof(Point) == 4 && offsetof(Point, h) == 2);
static_assert(sizeof(Rect) == 8 && offsetof(Rect, left) == 2 && offsetof(Rect, bottom) == 4 &&
              offsetof(Rect, right) == 6);
static_assert(sizeof(VRect) == 16);
static_assert(sizeof(RGBColor) == 6 && alignof(RGBColor) == 2);
static_assert(sizeof(PlugInMonitor) == 40);
static_assert(sizeof(PlatformData) == sizeof(void*));
static_assert(offsetof(BufferProcs, allocateProc) == sizeof(void*));
// spaceProc comes after the header slot and four earlier procedures: 5 × 4 = 20 on 32-bit, 5 × 8 =
// 40 on 64-bit.
static_assert(offsetof(BufferProcs, spaceProc) == 5 * sizeof(void*));
static_assert(offsetof(HandleProcs, newProc) == sizeof(void*));
static_assert(offsetof(HandleProcs, setSizeProc) == 4 * sizeof(void*));
// recoverSpaceProc follows the header slot and six procedures: 7 × 4 = 28 or 7 × 8 = 56.
static_assert(offsetof(HandleProcs, recoverSpaceProc) == 7 * sizeof(void*));
static_assert(offsetof(PSPixelMap, imageMode) == 20 && offsetof(PSPixelMap, planeBytes) == 32);
// Layout figures that depend on the pointer size: the 32-bit figure, then the 64-bit one.
constexpr size_t ByPointerSize(size_t on32, size_t on64)
{
    // Evaluated at compile time, so each assertion compares against the figure for the pointer
    // size being built; for example ByPointerSize(36, 40) is 40 on 64-bit.
    return sizeof(void*) == 4 ? on32 : on64;
}
static_assert(offsetof(PSPixelMap, baseAddr) == ByPointerSize(36, 40) &&
              offsetof(PSPixelMap, mat) == ByPointerSize(40, 48));
static_assert(offsetof(PSPixelMap, maskPhaseCol) == ByPointerSize(52, 68) &&
              offsetof(PSPixelMap, pixelOverlays) == ByPointerSize(56, 72));
// depth follows the 4-byte colorManagementOptions: 60 + 4 = 64 or 80 + 4 = 84.
static_assert(offsetof(PSPixelMap, depth) == ByPointerSize(64, 84));
static_assert(sizeof(ColorServicesInfo) == ByPointerSize(36, 56));
static_assert(offsetof(ColorServicesInfo, reservedSourceSpaceInfo) == ByPointerSize(12, 16));
static_assert(offsetof(ColorServicesInfo, reservedResultSpaceInfo) == ByPointerSize(16, 24));
static_assert(offsetof(ColorServicesInfo, colorComponents) == ByPointerSize(20, 32));
static_assert(offsetof(ColorServicesInfo, reserved) == ByPointerSize(28, 40));
static_assert(offsetof(ColorServicesInfo, selectorParameter) == ByPointerSize(32, 48));
// The one-byte flags sit at 10 and 11, just after the three int16 fields that run from offset 4 to
// 9.
static_assert(offsetof(ColorServicesInfo, selector) == 4 && offsetof(ColorServicesInfo, resultSpace) == 8 &&
              offsetof(ColorServicesInfo, resultInGamut) == 11);

}  // namespace psapi
