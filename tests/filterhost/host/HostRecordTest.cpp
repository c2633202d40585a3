// The filter record as the plug-in sees it, the buffer and handle suites, result-code checks.
#include "HostFixture.h"

using namespace psapi;

namespace {
// Short names for the two selectors these tests inspect, so the handler lambdas stay compact.
constexpr int16_t P = filterSelectorParameters, S = filterSelectorStart;

// Copy of the record at the parameters selector.
FilterRecord Snapshot(HostTest&, const FilterRecord& rec)
{
    // Copies the record byte for byte, so later writes by the host or the handler cannot change
    // what the test inspects after the run.
    FilterRecord copy;
    std::memcpy(&copy, &rec, sizeof copy);
    return copy;
}
}  // namespace

// Builds a 100 by 50 image with known colours, captures the record at the parameters selector,
// then checks it field by field.
TEST_F(HostTest, RecordDescribesImageHostAndServices)
{
    MakeImage(100, 50);
    Host->ForeColor = Color32(255, 0, 0, 255);
    Host->BackColor = Color32(1, 2, 3, 4);
    LoadScripted();
    FilterRecord seen{};
    const FilterRecord* address = nullptr;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == P) {
            seen = Snapshot(*this, rec);
            // Keeping the address shows that the plug-in is handed the host's own record, not a
            // copy of it.
            address = &rec;
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(address, &Host->GetFilterRecord());
    EXPECT_EQ(seen.imageSize.v, 50);
    EXPECT_EQ(seen.imageSize.h, 100);
    EXPECT_EQ(seen.wholeSize.v, 50);
    EXPECT_EQ(seen.wholeSize.h, 100);
    EXPECT_EQ(seen.filterRect.top, 0);
    EXPECT_EQ(seen.filterRect.left, 0);
    EXPECT_EQ(seen.filterRect.bottom, 50);
    EXPECT_EQ(seen.filterRect.right, 100);
    // All four tile sizes equal the whole 100 by 50 image, so one tile covers it.
    for (auto [h, w] : {std::pair{seen.inTileHeight, seen.inTileWidth},
                        {seen.outTileHeight, seen.outTileWidth},
                        {seen.absTileHeight, seen.absTileWidth},
                        {seen.maskTileHeight, seen.maskTileWidth}}) {
        EXPECT_EQ(h, 50);
        EXPECT_EQ(w, 100);
    }
    EXPECT_EQ(seen.planes, 3);
    EXPECT_EQ(seen.imageMode, plugInModeRGBColor);
    EXPECT_EQ(seen.hostSig, 0x48505A4Cu);  // "HPZL"
    EXPECT_EQ(seen.imageHRes, 72 << 16);
    EXPECT_EQ(seen.imageVRes, 72 << 16);
    EXPECT_EQ(seen.monitor.gamma, 0x1CCCC);
    EXPECT_EQ(seen.monitor.ambient, 0x8000);
    EXPECT_EQ(seen.maxSpace, 200000000);
    EXPECT_EQ(seen.filterCase, filterCaseFlatImageWithSelection);
    EXPECT_EQ(seen.dummyPlaneValue, -1);
    EXPECT_EQ(seen.cannotUndo, 1);
    EXPECT_EQ(seen.haveMask, 0);
    EXPECT_EQ(seen.autoMask, 0);
    EXPECT_EQ(seen.depth, 8);
    EXPECT_EQ(seen.inNonLayerPlanes, 3);
    EXPECT_EQ(seen.outNonLayerPlanes, 3);
    EXPECT_EQ(seen.absNonLayerPlanes, 3);
    // The colour bytes come out in the same order as the Color32 arguments were given.
    const uint8_t red[4] = {255, 0, 0, 255}, back[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(seen.foreColor, red, 4), 0);
    EXPECT_EQ(std::memcmp(seen.backColor, back, 4), 0);
    // Offered services and the ones left null.
    EXPECT_NE(seen.abortProc, nullptr);
    EXPECT_NE(seen.progressProc, nullptr);
    EXPECT_NE(seen.advanceState, nullptr);
    EXPECT_NE(seen.colorServices, nullptr);
    EXPECT_NE(seen.displayPixels, nullptr);
    EXPECT_NE(seen.platformData, nullptr);
    EXPECT_NE(seen.errorString, nullptr);
    // ASSERT rather than EXPECT, because the next lines dereference these suite pointers.
    ASSERT_NE(seen.bufferProcs, nullptr);
    ASSERT_NE(seen.handleProcs, nullptr);
    EXPECT_EQ(seen.bufferProcs->bufferProcsVersion, 2);
    EXPECT_EQ(seen.bufferProcs->numBufferProcs, 5);
    EXPECT_EQ(seen.handleProcs->handleProcsVersion, 2);
    EXPECT_EQ(seen.handleProcs->numHandleProcs, 7);
    // The handle suite reports seven procs but leaves setSizeProc null, so a plug-in has to check
    // that entry before calling it.
    EXPECT_EQ(seen.handleProcs->setSizeProc, nullptr);
    EXPECT_EQ(seen.resourceProcs, nullptr);
    EXPECT_EQ(seen.processEvent, nullptr);
    EXPECT_EQ(seen.hostProc, nullptr);
    EXPECT_EQ(seen.sSPBasic, nullptr);
    EXPECT_EQ(seen.imageServicesProcs, nullptr);
    EXPECT_EQ(seen.propertyProcs, nullptr);
    EXPECT_EQ(seen.descriptorParameters, nullptr);
    EXPECT_EQ(seen.channelPortProcs, nullptr);
    EXPECT_EQ(seen.documentInfo, nullptr);
    EXPECT_EQ(seen.parameters, nullptr);
    // Every byte after the last field is zero.
    const auto* tail = reinterpret_cast<const uint8_t*>(&seen) + offsetof(FilterRecord, reservedTail);
    EXPECT_TRUE(std::all_of(tail, tail + sizeof seen.reservedTail, [](uint8_t b) { return b == 0; }));
}

// The first run's parameters call writes request fields, and the second run's snapshot must show
// them reset to zero.
TEST_F(HostTest, NextRunStartsFromZeroedRequestFields)
{
    LoadScripted();
    std::vector<FilterRecord> seen;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == P) {
            seen.push_back(Snapshot(*this, rec));
            rec.inputRate = 0x20000;
            rec.bufferSpace = 1234;
            rec.inRect = {1, 1, 2, 2};  // left set: no continue happens before the next run
        }
        if (sel == S)
            rec.inRect = {};
        return 0;
    };
    ASSERT_TRUE(Run());
    ASSERT_TRUE(Run());
    // Two snapshots, one from each run's parameters selector.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].inputRate, 0);
    EXPECT_EQ(seen[1].bufferSpace, 0);
    EXPECT_EQ(seen[1].inRect.bottom, 0);
}

TEST_F(HostTest, SuitesHandOutGlobalMemory)
{
    LoadScripted();
    const BufferProcs& b = Host->GetBufferProcs();
    const HandleProcs& h = Host->GetHandleProcs();

    // A sentinel value shows that a refused allocation leaves the caller's id untouched.
    BufferID id = reinterpret_cast<BufferID>(0x77);
    // A zero size is refused with nilHandleErr.
    EXPECT_EQ(b.allocateProc(0, &id), nilHandleErr);
    EXPECT_EQ(id, reinterpret_cast<BufferID>(0x77));

    ASSERT_EQ(b.allocateProc(16, &id), noErr);
    const char* p = b.lockProc(id, 1);
    ASSERT_NE(p, nullptr);
    // New buffers come back zero-filled.
    EXPECT_TRUE(std::all_of(p, p + 16, [](char c) { return c == 0; }));
    // The id is a Win32 global handle whose block is exactly the 16 bytes requested.
    EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(static_cast<void*>(id))), 16u);
    b.unlockProc(id);
    b.freeProc(id);
    // A null id is tolerated: free does nothing and lock returns null.
    b.freeProc(nullptr);
    EXPECT_EQ(b.lockProc(nullptr, 0), nullptr);

    Handle handle = h.newProc(100);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(h.getSizeProc(handle), 100);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(h.lockProc(handle, 0), nullptr);
    // Each lockProc call raises the global block's lock count, so three locks read as 3.
    EXPECT_EQ(GlobalFlags(static_cast<HGLOBAL>(static_cast<void*>(handle))) & GMEM_LOCKCOUNT, 3u);
    h.disposeProc(handle);  // unlocks three times, then frees
    h.disposeProc(nullptr);
    // A null handle reports size 0.
    EXPECT_EQ(h.getSizeProc(nullptr), 0);
}

// Sizes up to 214783647 pass through, and anything larger is capped at 200000000; for example,
// 214783648 gives 200000000. The last check expects the test machine to be above that threshold.
TEST(BufferSpace, CapsLargeMachines)
{
    EXPECT_EQ(BufferSpaceFor(210000000u), 210000000);
    EXPECT_EQ(BufferSpaceFor(214783647u), 214783647);
    EXPECT_EQ(BufferSpaceFor(214783648u), 200000000);
    EXPECT_EQ(BufferSpaceFor(3000000000u), 200000000);
    EXPECT_EQ(BufferSpaceFor(5000000000u), 200000000);
    EXPECT_EQ(::BufferSpaceProc(), 200000000);
}

TEST_F(HostTest, NegativeSizesEndRunAsRangeError)
{
    LoadScripted();
    // Iteration 0 asks the buffer suite for -5 bytes, and iteration 1 asks the handle suite for
    // -1; both requests must be refused.
    for (int which = 0; which < 2; ++which) {
        // Cleared so that Selectors.back() reflects only this iteration's run.
        Selectors.clear();
        bool refused = false;
        Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
            if (sel == S) {
                if (which == 0) {
                    BufferID id = nullptr;
                    // Refusal means a nonzero result with id left null.
                    refused = rec.bufferProcs->allocateProc(-5, &id) != noErr && id == nullptr;
                } else {
                    refused = rec.handleProcs->newProc(-1) == nullptr;
                }
            }
            return 0;
        };
        // The refused negative size surfaces as ERangeError once the plug-in returns from start.
        EXPECT_THROW(Run(), ERangeError);
        EXPECT_TRUE(refused);
        EXPECT_EQ(Selectors.back(), S);  // the run ended right after the plug-in returned
    }
}

// 0 passes; any positive code and -128 count as a cancel and raise EAbort; other negative codes
// such as -127 raise EPhotoshopError.
TEST(CheckResult, MapsCodes)
{
    EXPECT_NO_THROW(CheckResult(0));
    EXPECT_THROW(CheckResult(1), EAbort);
    EXPECT_THROW(CheckResult(32767), EAbort);
    EXPECT_THROW(CheckResult(-128), EAbort);
    EXPECT_THROW(CheckResult(-127), EPhotoshopError);
}

TEST(PSRects, Routines)
{
    const psapi::Rect a = MakePSRect(1, 2, 10, 20);  // left, top, right, bottom
    EXPECT_EQ(a.top, 2);
    EXPECT_EQ(a.left, 1);
    EXPECT_EQ(PSRectToRect(a), ::Rect(1, 2, 10, 20));
    EXPECT_EQ(PSRectToRect(MakePSRect(-5, -6, 0, 0)), ::Rect(-5, -6, 0, 0));
    // Coordinates outside the 16-bit range, such as 32768 or -32769, cannot be stored in a
    // psapi::Rect and throw ERangeError.
    EXPECT_THROW((void)RectToPSRect(::Rect(0, 0, 32768, 1)), ERangeError);
    EXPECT_THROW((void)RectToPSRect(::Rect(-32769, 0, 1, 1)), ERangeError);
    psapi::Rect out;
    EXPECT_TRUE(IntersectPSRect(a, MakePSRect(5, 5, 30, 30), out));
    EXPECT_EQ(PSRectToRect(out), ::Rect(5, 5, 10, 20));
    // The rectangles do not touch: a ends at right 10, and the other starts at left 11.
    EXPECT_FALSE(IntersectPSRect(a, MakePSRect(11, 0, 12, 5), out));
    // With no overlap, out is reset to all zeros.
    EXPECT_EQ(PSRectToRect(out), ::Rect(0, 0, 0, 0));
    EXPECT_TRUE(PSRectInside(MakePSRect(2, 3, 4, 5), a));
    EXPECT_FALSE(PSRectInside(a, MakePSRect(2, 3, 4, 5)));
    // Zero width (left 0, right 0) and inverted width (left 5, right 1) both count as empty.
    EXPECT_TRUE(IsEmptyPSRect(MakePSRect(0, 0, 0, 5)));
    EXPECT_TRUE(IsEmptyPSRect(MakePSRect(5, 0, 1, 5)));
    EXPECT_FALSE(IsEmptyPSRect(a));
    // MakePSPoint(3, 4) stores 3 in h and 4 in v, as the raw word check below shows.
    const psapi::Point pt = MakePSPoint(3, 4);
    uint32_t raw;
    std::memcpy(&raw, &pt, 4);
    EXPECT_EQ(raw, 0x00030004u);  // v in the low half, h in the high half
}
