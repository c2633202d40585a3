// Processor faults inside plug-in code end the run as errors; the program and the host live on.
#include "AllocationFailure.h"
#include "HostFixture.h"

using namespace psapi;

struct FaultCase {
    const char* Name;
    int16_t Selector;
    TPluginFault Fault;
    const char* Text;  // part of the message
};

// What a C++ exception leaving the plug-in arrives as: on 32-bit Windows the exception of the usual
// Windows compiler's run-time (the test plug-in raises it), on 64-bit our own run-time's.
#if defined(__i386__)
constexpr const char* CppExceptionText = "External exception E06D7363";
#else
constexpr const char* CppExceptionText = "External exception 20474343";
#endif

class HostFaultTest : public HostTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostFaultTest, FaultBecomesErrorNamingIt)
{
    const FaultCase& c = GetParam();
    LoadScripted();
    Handler = BandInverter(2);
    SetFault(c.Selector, c.Fault);
    try {
        Run();
        FAIL() << "no error";
    } catch (const EPluginFault& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.Text), std::string::npos) << message;
        EXPECT_NE(message.find("scripted.8bf"), std::string::npos) << message;
    }
    // The host is still usable: unload, load again and run cleanly.
    SetFault(-1, pfNone);
    Host->UnloadPlugin();
    LoadScripted();
    MakeImage(4, 4);
    Handler = BandInverter(2);
    EXPECT_TRUE(Run());
    EXPECT_EQ(Image.Pixel(1, 1) & 0xFFFFFFu, ~PatternPixel(1, 1) & 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostFaultTest,
    ::testing::Values(FaultCase{"WriteNullInParameters", filterSelectorParameters, pfWriteNull, "Access violation"},
                      FaultCase{"DivideInStart", filterSelectorStart, pfDivideByZero, "Division by zero"},
                      FaultCase{"ReadNullAfterCallback", filterSelectorContinue, pfAfterAdvance, "Read of address"},
                      FaultCase{"WriteNullInFinish", filterSelectorFinish, pfWriteNull, "Write of address"},
                      FaultCase{"CppExceptionLeavesEntry", filterSelectorPrepare, pfThrow, CppExceptionText}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostTest, FaultInsideHostEventDuringCallbackIsCaughtToo)
{
    LoadScripted();
    Host->OnProgress = [](TPSFilterHost*, int32_t done, int32_t) {
        if (done == 5)
            *static_cast<volatile int*>(nullptr) = 1;
    };
    Handler = [](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == filterSelectorStart)
            rec.progressProc(5, 10);
        return 0;
    };
    EXPECT_THROW(Run(), EPluginFault);
}

TEST_F(HostTest, AboutFaultIsReportedAsError)
{
    LoadScripted();
    SetFault(filterSelectorAbout, pfWriteNull);
    EXPECT_THROW(Host->About(), EPluginFault);
}

// A delivery or a memory request that fails is answered with an error code and a null area or block.
// A plug-in that takes no notice and writes through it faults; the error the host is holding is the
// cause, and it is the one the run ends with.
struct HeldErrorCase {
    const char* Name;
    const char* Message;
    // Makes the failing request from the start selector; inData then holds what the plug-in writes through.
    std::function<void(TPSFilterHost& host, TBitmap32& image, FilterRecord& rec)> Request;
    friend void PrintTo(const HeldErrorCase& c, std::ostream* os) { *os << c.Name; }
};

class HostHeldErrorTest : public HostTest, public ::testing::WithParamInterface<HeldErrorCase> {};

TEST_P(HostHeldErrorTest, HeldErrorWinsOverTheFaultItCauses)
{
    const HeldErrorCase& c = GetParam();
    MakeImage(300, 300);
    LoadScripted();
    SetFault(filterSelectorStart, pfWriteInData);
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == filterSelectorStart)
            c.Request(*Host, Image, rec);
        return 0;
    };
    try {
        Run();
        FAIL() << "no error";
    } catch (const EPluginFault& e) {
        FAIL() << e.what();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(Selectors.back(), filterSelectorStart);
    // The plug-in is let go of as after any fault, and the host runs the next filter normally.
    SetFault(-1, pfNone);
    Host->OnAdvanceState = nullptr;
    Host->UnloadPlugin();
    EXPECT_EQ(GetModuleHandleA("scripted.8bf"), nullptr);
    LoadScripted();
    MakeImage(4, 4);
    Handler = BandInverter(2);
    EXPECT_TRUE(Run());
}

namespace {
void RequestInput(FilterRecord& rec, int16_t hiPlane)
{
    rec.inRect = {0, 0, 300, 300};
    rec.inLoPlane = 0;
    rec.inHiPlane = hiPlane;
    EXPECT_EQ(rec.advanceState(), memFullErr);
    EXPECT_EQ(rec.inData, nullptr);
    rec.inRect = {};
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    HeldErrors, HostHeldErrorTest,
    ::testing::Values(HeldErrorCase{"SizeOverflow", "Integer overflow",
                                    [](TPSFilterHost&, TBitmap32&, FilterRecord& rec) {
                                        RequestInput(rec, 30000);  // 300 x 300 x 30001 bytes
                                    }},
                      HeldErrorCase{"OutOfMemory", "Out of memory",
                                    [](TPSFilterHost&, TBitmap32&, FilterRecord& rec) {
                                        const alloc_failure::Scope failing(1);  // the delivery buffer
                                        RequestInput(rec, 2);
                                        EXPECT_TRUE(alloc_failure::fired());
                                    }},
                      HeldErrorCase{"NegativeBufferSize", "Range check error",
                                    [](TPSFilterHost&, TBitmap32&, FilterRecord& rec) {
                                        BufferID id = nullptr;
                                        EXPECT_NE(rec.bufferProcs->allocateProc(-5, &id), noErr);
                                        rec.inData = rec.bufferProcs->lockProc(id, kFalse);
                                    }},
                      HeldErrorCase{"NegativeHandleSize", "Range check error",
                                    [](TPSFilterHost&, TBitmap32&, FilterRecord& rec) {
                                        rec.inData = rec.handleProcs->lockProc(rec.handleProcs->newProc(-1), kFalse);
                                    }},
                      HeldErrorCase{"ImageGrownPast32767", "Range check error",
                                    [](TPSFilterHost& host, TBitmap32& image, FilterRecord& rec) {
                                        host.OnAdvanceState = [target = &image](TPSFilterHost* sender) {
                                            target->SetSize(32768, 2);
                                            sender->SourceBitmap->SetSize(32768, 2);
                                        };
                                        RequestInput(rec, 2);
                                    }}),
    [](const auto& info) { return std::string(info.param.Name); });
