// Filter selectors, filter cases and the filter parameter record.
#pragma once

#include "PIGeneral.h"

namespace psapi {

// Selector values a filter's entry point receives; the parameter block of the About selector is
// declared in PIAbout.h.
inline constexpr int16_t filterSelectorAbout = 0;
inline constexpr int16_t filterSelectorParameters = 1;
inline constexpr int16_t filterSelectorPrepare = 2;
inline constexpr int16_t filterSelectorStart = 3;
inline constexpr int16_t filterSelectorContinue = 4;
inline constexpr int16_t filterSelectorFinish = 5;

// Values for filterCase: a flat image without a selection, a flat image with a selection, or a
// floating selection.
inline constexpr int16_t filterCaseFlatImageNoSelection = 1;
inline constexpr int16_t filterCaseFlatImageWithSelection = 2;
inline constexpr int16_t filterCaseFloatingSelection = 3;

// Bit of a filter case's flags1: the filter writes outside the selection.
inline constexpr uint8_t PIFilterWritesOutsideSelection = 0x08;

// The record is packed to 4 bytes on both bitnesses, so pointers on x64 sit on 4-byte boundaries.
#pragma pack(push, 4)
struct FilterRecord {
    // serialNumber fills bytes 0 to 3 on both bitnesses, and pack(4) puts abortProc right after it
    // at 4 even on 64-bit, where an 8-byte pointer would otherwise start at 8.
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point imageSize;
    int16_t planes;
    Rect filterRect;
    // RGBColor is 6 bytes with 2-byte alignment, so on 32-bit background takes bytes 30 to 35 and
    // foreground takes 36 to 41 with no gap.
    RGBColor background;
    RGBColor foreground;
    // Starts at 44, not 42: foreground ends at 42, and the int32 moves up to the next 4-byte
    // boundary.
    int32_t maxSpace;
    int32_t bufferSpace;
    Rect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    // autoMask ends at 95; Rect needs only 2-byte alignment, so maskRect starts at 96 on 32-bit
    // and at 116 on 64-bit.
    Rect maskRect;
    void* maskData;
    int32_t maskRowBytes;
    FilterColor backColor;
    FilterColor foreColor;
    OSType hostSig;
    HostProc hostProc;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point floatCoord;
    Point wholeSize;
    // Embedded by value: its 40 bytes take 148 to 187 on 32-bit, which puts platformData at 188
    // (176 + 40 = 216 on 64-bit).
    PlugInMonitor monitor;
    PlatformData* platformData;
    BufferProcs* bufferProcs;
    ResourceProcs* resourceProcs;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    GetPropertyProc getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    // Two single bytes followed by 2 bytes of padding, so inputRate starts at 248 rather than 246
    // on 32-bit.
    char samplingSupport;
    char reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inInvertedLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;
    int16_t outLayerMasks;
    int16_t outInvertedLayerMasks;
    int16_t outNonLayerPlanes;
    int16_t absLayerPlanes;
    int16_t absTransparencyMask;
    int16_t absLayerMasks;
    int16_t absInvertedLayerMasks;
    int16_t absNonLayerPlanes;
    int16_t inPreDummyPlanes;
    int16_t inPostDummyPlanes;
    int16_t outPreDummyPlanes;
    int16_t outPostDummyPlanes;
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    int16_t inTileHeight;
    int16_t inTileWidth;
    Point inTileOrigin;
    int16_t absTileHeight;
    int16_t absTileWidth;
    Point absTileOrigin;
    int16_t outTileHeight;
    int16_t outTileWidth;
    Point outTileOrigin;
    int16_t maskTileHeight;
    int16_t maskTileWidth;
    Point maskTileOrigin;
    PIDescriptorParameters* descriptorParameters;
    Str255* errorString;
    ChannelPortProcs* channelPortProcs;
    ReadImageDocumentDesc* documentInfo;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    int32_t depth;
    // Fields of later interface versions, all switched off by zero.
#if UINTPTR_MAX == 0xFFFFFFFFu
    char reservedTail[68];
#else
    // 72 bytes on 64-bit rather than 68, giving the record 556 bytes against 452 on 32-bit.
    char reservedTail[72];
#endif
};
#pragma pack(pop)

// Compares one field's offset with its 32-bit or 64-bit figure and uses the field name as the
// message, so a failing build names the field that moved.
#define PI_CHECK_OFFSET(field, off32, off64) \
    static_assert(offsetof(FilterRecord, field) == (UINTPTR_MAX == 0xFFFFFFFFu ? (off32) : (off64)), #field)

PI_CHECK_OFFSET(abortProc, 4, 4);
// 12 on 64-bit: serialNumber's 4 bytes plus the 8-byte abortProc, with no padding between them
// under pack(4).
PI_CHECK_OFFSET(progressProc, 8, 12);
PI_CHECK_OFFSET(parameters, 12, 20);
PI_CHECK_OFFSET(imageSize, 16, 28);
PI_CHECK_OFFSET(planes, 20, 32);
PI_CHECK_OFFSET(filterRect, 22, 34);
PI_CHECK_OFFSET(background, 30, 42);
PI_CHECK_OFFSET(foreground, 36, 48);
PI_CHECK_OFFSET(maxSpace, 44, 56);
PI_CHECK_OFFSET(bufferSpace, 48, 60);
PI_CHECK_OFFSET(inRect, 52, 64);
PI_CHECK_OFFSET(inLoPlane, 60, 72);
PI_CHECK_OFFSET(inHiPlane, 62, 74);
PI_CHECK_OFFSET(outRect, 64, 76);
PI_CHECK_OFFSET(outLoPlane, 72, 84);
PI_CHECK_OFFSET(outHiPlane, 74, 86);
PI_CHECK_OFFSET(inData, 76, 88);
PI_CHECK_OFFSET(inRowBytes, 80, 96);
PI_CHECK_OFFSET(outData, 84, 100);
PI_CHECK_OFFSET(outRowBytes, 88, 108);
PI_CHECK_OFFSET(isFloating, 92, 112);
PI_CHECK_OFFSET(haveMask, 93, 113);
PI_CHECK_OFFSET(autoMask, 94, 114);
PI_CHECK_OFFSET(maskRect, 96, 116);
PI_CHECK_OFFSET(maskData, 104, 124);
PI_CHECK_OFFSET(maskRowBytes, 108, 132);
PI_CHECK_OFFSET(backColor, 112, 136);
PI_CHECK_OFFSET(foreColor, 116, 140);
PI_CHECK_OFFSET(hostSig, 120, 144);
PI_CHECK_OFFSET(hostProc, 124, 148);
// hostProc is 4 or 8 bytes wide, so imageMode sits at 124 + 4 = 128 or at 148 + 8 = 156.
PI_CHECK_OFFSET(imageMode, 128, 156);
PI_CHECK_OFFSET(imageHRes, 132, 160);
PI_CHECK_OFFSET(imageVRes, 136, 164);
PI_CHECK_OFFSET(floatCoord, 140, 168);
PI_CHECK_OFFSET(wholeSize, 144, 172);
PI_CHECK_OFFSET(monitor, 148, 176);
PI_CHECK_OFFSET(platformData, 188, 216);
PI_CHECK_OFFSET(bufferProcs, 192, 224);
PI_CHECK_OFFSET(resourceProcs, 196, 232);
PI_CHECK_OFFSET(processEvent, 200, 240);
PI_CHECK_OFFSET(displayPixels, 204, 248);
PI_CHECK_OFFSET(handleProcs, 208, 256);
PI_CHECK_OFFSET(supportsDummyChannels, 212, 264);
PI_CHECK_OFFSET(supportsAlternateLayouts, 213, 265);
PI_CHECK_OFFSET(wantLayout, 214, 266);
PI_CHECK_OFFSET(filterCase, 216, 268);
PI_CHECK_OFFSET(dummyPlaneValue, 218, 270);
PI_CHECK_OFFSET(premiereHook, 220, 272);
PI_CHECK_OFFSET(advanceState, 224, 280);
PI_CHECK_OFFSET(supportsAbsolute, 228, 288);
PI_CHECK_OFFSET(wantsAbsolute, 229, 289);
PI_CHECK_OFFSET(getPropertyObsolete, 232, 292);
// getPropertyObsolete is a pointer, so cannotUndo follows it at 232 + 4 = 236 or at 292 + 8 = 300.
PI_CHECK_OFFSET(cannotUndo, 236, 300);
PI_CHECK_OFFSET(supportsPadding, 237, 301);
PI_CHECK_OFFSET(inputPadding, 238, 302);
PI_CHECK_OFFSET(outputPadding, 240, 304);
PI_CHECK_OFFSET(maskPadding, 242, 306);
PI_CHECK_OFFSET(samplingSupport, 244, 308);
PI_CHECK_OFFSET(reservedByte, 245, 309);
PI_CHECK_OFFSET(inputRate, 248, 312);
PI_CHECK_OFFSET(maskRate, 252, 316);
PI_CHECK_OFFSET(colorServices, 256, 320);
PI_CHECK_OFFSET(inLayerPlanes, 260, 328);
// The fifth int16 from inLayerPlanes: 260 + 4 × 2 = 268 on 32-bit, and 328 + 8 = 336 on 64-bit.
PI_CHECK_OFFSET(inNonLayerPlanes, 268, 336);
PI_CHECK_OFFSET(outNonLayerPlanes, 278, 346);
PI_CHECK_OFFSET(absNonLayerPlanes, 288, 356);
PI_CHECK_OFFSET(inPreDummyPlanes, 290, 358);
PI_CHECK_OFFSET(outPostDummyPlanes, 296, 364);
// The nineteen int16 fields from inLayerPlanes end at 260 + 38 = 298, so inColumnBytes is padded
// up to 300 (366 up to 368 on 64-bit).
PI_CHECK_OFFSET(inColumnBytes, 300, 368);
PI_CHECK_OFFSET(inPlaneBytes, 304, 372);
PI_CHECK_OFFSET(outColumnBytes, 308, 376);
PI_CHECK_OFFSET(outPlaneBytes, 312, 380);
PI_CHECK_OFFSET(imageServicesProcs, 316, 384);
PI_CHECK_OFFSET(propertyProcs, 320, 392);
PI_CHECK_OFFSET(inTileHeight, 324, 400);
PI_CHECK_OFFSET(inTileWidth, 326, 402);
PI_CHECK_OFFSET(inTileOrigin, 328, 404);
PI_CHECK_OFFSET(absTileHeight, 332, 408);
PI_CHECK_OFFSET(outTileHeight, 340, 416);
PI_CHECK_OFFSET(maskTileHeight, 348, 424);
PI_CHECK_OFFSET(maskTileOrigin, 352, 428);
// maskTileOrigin is a 4-byte Point at 352, so the pointers that follow start at 356 and step by 4
// on 32-bit; on 64-bit they start at 432 and step by 8.
PI_CHECK_OFFSET(descriptorParameters, 356, 432);
PI_CHECK_OFFSET(errorString, 360, 440);
PI_CHECK_OFFSET(channelPortProcs, 364, 448);
PI_CHECK_OFFSET(documentInfo, 368, 456);
PI_CHECK_OFFSET(sSPBasic, 372, 464);
PI_CHECK_OFFSET(plugInRef, 376, 472);
// depth follows the last pointer: 376 + 4 = 380 or 472 + 8 = 480.
PI_CHECK_OFFSET(depth, 380, 480);
PI_CHECK_OFFSET(reservedTail, 384, 484);
// reservedTail's start plus its length: 384 + 68 = 452 and 484 + 72 = 556, both multiples of 4, so
// pack(4) adds no padding at the end.
static_assert(sizeof(FilterRecord) == (UINTPTR_MAX == 0xFFFFFFFFu ? 452 : 556), "FilterRecord size");

#undef PI_CHECK_OFFSET

}  // namespace psapi
