// Processor faults inside plug-in code end the run as errors; the program and the host live on.
#include "HostFixture.h"

using namespace psapi;

struct FaultCase {
    const char* Name;
    int16_t Selector;
    TPluginFault Fault;
    const char* Text;  // part of the message
};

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
    ::testing::Values(FaultCase{"WriteNullInParameters", filterSelectorParameters, pfWriteNull,
                                "Access violation"},
                      FaultCase{"DivideInStart", filterSelectorStart, pfDivideByZero, "Division by zero"},
                      FaultCase{"ReadNullAfterCallback", filterSelectorContinue, pfAfterAdvance,
                                "Read of address"},
                      FaultCase{"WriteNullInFinish", filterSelectorFinish, pfWriteNull, "Write of address"},
                      FaultCase{"CppExceptionLeavesEntry", filterSelectorPrepare, pfThrow, "External exception 20474343"}),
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
