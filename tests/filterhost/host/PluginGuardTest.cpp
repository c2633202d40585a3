// The guard around calls into plug-in code, without a plug-in (the host's tests cover the
// floating-point state a run leaves behind).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "PSPluginGuard.h"
#include "sysutils/SysUtils.h"

namespace {

void Returns(void* arg)
{
    *static_cast<int*>(arg) = 7;
}

void WritesLowAddress(void*)
{
    volatile uintptr_t address = 0x10;  // read at run time, so the compiler sees no fixed bad address
    *reinterpret_cast<volatile int*>(address) = 1;
}

void DividesByZero(void* arg)
{
    volatile int seven = 7, zero = 0;  // both read at run time, so a division instruction is made
    *static_cast<int*>(arg) = seven / zero;
}

void RaisesForeignCppException(void*)
{
    RaiseException(0xE06D7363u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void RaisesOurCppException(void*)
{
    RaiseException(0x20474343u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

TEST(PluginGuard, NormalReturnGivesZeroAndNoFault)
{
    int value = 0;
    TFaultInfo fault;
    fault.Code = 1;
    EXPECT_EQ(CallGuarded(&Returns, &value, fault), 0u);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(fault.Code, 0u);
    EXPECT_EQ(fault.Address, nullptr);
}

TEST(PluginGuard, FaultsBecomeCodesAndMessages)
{
    const std::string module = " in module 'filterhost_host_test.exe'";
    const struct {
        const char* Name;
        TGuardedProc Proc;
        DWORD Code;
        std::string Start;  // the message begins with this ...
        std::string End;    // ... and ends with this
    } cases[] = {
        {"write", &WritesLowAddress, EXCEPTION_ACCESS_VIOLATION, "Access violation at address ",
         module + ". Write of address " + Format("%p", reinterpret_cast<void*>(uintptr_t(0x10)))},
        {"divide", &DividesByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, "Division by zero at address ", module + "."},
        {"foreign C++", &RaisesForeignCppException, 0xE06D7363u,
         "External exception E06D7363: a C++ exception left the plug-in 'filter.8bf'.", ""},
        {"our C++", &RaisesOurCppException, 0x20474343u,
         "External exception 20474343: a C++ exception left the plug-in 'filter.8bf'.", ""},
    };
    for (const auto& c : cases) {
        int value = 0;
        TFaultInfo fault;
        EXPECT_EQ(CallGuarded(c.Proc, &value, fault), c.Code) << c.Name;
        EXPECT_EQ(fault.Code, c.Code) << c.Name;
        const std::string message = FaultMessage(fault, "C:\\Plug-ins\\filter.8bf");
        EXPECT_TRUE(StartsWith(message, c.Start)) << c.Name << ": " << message;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), c.End.size())), c.End) << c.Name;
        // The guard is whole again afterwards.
        EXPECT_EQ(CallGuarded(&Returns, &value, fault), 0u) << c.Name;
        EXPECT_EQ(value, 7) << c.Name;
    }
}

TEST(PluginGuard, AccessViolationRecordsKindAndTarget)
{
    TFaultInfo fault;
    ASSERT_EQ(CallGuarded(&WritesLowAddress, nullptr, fault), DWORD(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(fault.Access, 1u);
    EXPECT_EQ(fault.Target, 0x10u);
    EXPECT_NE(fault.Address, nullptr);
}
