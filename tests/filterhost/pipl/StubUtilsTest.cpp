// Callback entries bound to an instance.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "StubUtils.h"

namespace {

// Callback types of this test only, so that their entry tables hold nothing of other tests.
using TSumProc = std::int32_t(__cdecl*)(std::int32_t A, std::int32_t B);
using TNameProc = BOOL(CALLBACK*)(HMODULE, LPCSTR, LPSTR, LONG_PTR);
using TPoolProc = void(__cdecl*)(double);
using TReleasedProc = std::int16_t(__cdecl*)(void*);

// Address() has exactly the callback pointer type, so it can be passed on without a cast.
static_assert(std::is_same_v<decltype(TStub<TSumProc>().Address()), TSumProc>);
// Because TNameProc is ENUMRESNAMEPROCA, Stub.Address() goes straight into EnumResourceNamesA
// below.
static_assert(std::is_same_v<decltype(TStub<TNameProc>().Address()), ENUMRESNAMEPROCA>);
#if defined(__i386__)
// On 32-bit x86 the two conventions are distinct types with distinct entry tables.
static_assert(!std::is_same_v<TNameProc, BOOL(__cdecl*)(HMODULE, LPCSTR, LPSTR, LONG_PTR)>);
#endif

// Base makes each instance's results distinct, and Names collects what the resource enumeration
// hands to AddName.
struct TCounter {
    std::int32_t Base = 0;
    std::vector<std::string> Names;

    // A * 10 + B makes argument order visible: (1, 2) adds 12, while swapped arguments would add
    // 21.
    static std::int32_t Sum(TCounter* Self, std::int32_t A, std::int32_t B) { return Self->Base + A * 10 + B; }
    std::int32_t Difference(std::int32_t A, std::int32_t B) { return Base + A - B; }
    BOOL AddName(HMODULE, LPCSTR, LPSTR Name, LONG_PTR Param)
    {
        // Integer resource ids arrive as pointer values and are written as decimal text; string
        // names are copied as they are.
        Names.push_back(IS_INTRESOURCE(Name) ? std::to_string(reinterpret_cast<std::uintptr_t>(Name)) : Name);
        return Param == 0;  // 0 goes on, anything else stops after the first
    }
};

TEST(StubUtilsTest, EntryReachesItsOwnInstanceWithTheArgumentsInOrder)
{
    TCounter First, Second;
    First.Base = 100;
    Second.Base = 200;
    // A plain function pointer carries no instance, so two stubs over the same target for
    // different objects must have different addresses.
    const TStub<TSumProc> A = MakeStub<TSumProc>(&First, &TCounter::Sum);
    const TStub<TSumProc> B = MakeStub<TSumProc>(&Second, &TCounter::Sum);
    ASSERT_NE(A.Address(), B.Address());
    // 100 + 1 * 10 + 2 = 112 and 200 + 3 * 10 + 4 = 234, so each entry reached its own object.
    EXPECT_EQ(A.Address()(1, 2), 112);
    EXPECT_EQ(B.Address()(3, 4), 234);
}

TEST(StubUtilsTest, MethodsAndCapturelessLambdasAreTargetsToo)
{
    TCounter Counter;
    Counter.Base = 50;
    // The member function is a template argument here: 50 + 7 - 2 = 55.
    const auto Method = MakeStub<TSumProc, &TCounter::Difference>(&Counter);
    EXPECT_EQ(Method.Address()(7, 2), 55);
    // A captureless lambda takes the instance as its first parameter: 50 * 3 = 150.
    const TStub<TSumProc> Lambda(&Counter, [](TCounter* Self, std::int32_t A, std::int32_t) { return Self->Base * A; });
    EXPECT_EQ(Lambda.Address()(3, 0), 150);
}

TEST(StubUtilsTest, WindowsCallbackConventionThroughTheSystem)
{
    TCounter Counter;
    const auto Stub = MakeStub<TNameProc, &TCounter::AddName>(&Counter);
    // An unset variable leaves the path as "\\pipl_multi.8bf", and the assertion below then
    // reports it.
    const std::string File = std::string(std::getenv("ORV_TESTPLUGIN_DIR") ? std::getenv("ORV_TESTPLUGIN_DIR") : "") +
                             "\\pipl_multi.8bf";
    HMODULE Module = LoadLibraryExA(File.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Module, nullptr) << File;
    // lParam 0 makes AddName return TRUE each time, so every PIPL resource name is visited.
    EXPECT_TRUE(EnumResourceNamesA(Module, "PIPL", Stub.Address(), 0));
    EXPECT_EQ(Counter.Names, (std::vector<std::string>{"LONGNAME", "1", "2", "3", "4"}));

    Counter.Names.clear();  // the callback's FALSE stops the enumeration
    EnumResourceNamesA(Module, "PIPL", Stub.Address(), 1);
    EXPECT_EQ(Counter.Names.size(), 1u);
    FreeLibrary(Module);
}

TEST(StubUtilsTest, OwnershipMovesAndReleaseEmpties)
{
    TCounter Counter;
    Counter.Base = 1;
    // Counts are taken relative to Before, so entries of this callback type held elsewhere do not
    // affect the checks.
    const std::size_t Before = TStub<TSumProc>::EntriesInUse();
    TStub<TSumProc> A = MakeStub<TSumProc>(&Counter, &TCounter::Sum);
    const TSumProc Address = A.Address();
    // The move hands the entry over: A becomes empty and null, and the number of entries in use
    // stays Before + 1.
    TStub<TSumProc> B = std::move(A);
    EXPECT_FALSE(A);
    EXPECT_EQ(A.Address(), nullptr);
    EXPECT_EQ(B.Address(), Address);
    // 1 + 0 * 10 + 0 = 1, so the moved stub still reaches Counter.
    EXPECT_EQ(B.Address()(0, 0), 1);
    EXPECT_EQ(TStub<TSumProc>::EntriesInUse(), Before + 1);
    // Release frees the entry at once and returns the count to Before.
    B.Release();
    EXPECT_EQ(B.Address(), nullptr);
    EXPECT_EQ(TStub<TSumProc>::EntriesInUse(), Before);
    {
        TStub<TSumProc> Scoped = MakeStub<TSumProc>(&Counter, &TCounter::Sum);
        EXPECT_NE(Scoped.Address(), Address);  // a freed entry is reused as late as possible
        EXPECT_EQ(TStub<TSumProc>::EntriesInUse(), Before + 1);
    }
    // The destructor frees the entry just as Release does.
    EXPECT_EQ(TStub<TSumProc>::EntriesInUse(), Before);
}

TEST(StubUtilsTest, RunningOutOfEntriesRaisesAndRebindsNothing)
{
    // Fills every entry of the TPoolProc table, a type no other test uses.
    std::vector<TCounter> Counters(StubSlotCount);
    std::vector<TStub<TPoolProc>> Stubs;
    for (std::size_t I = 0; I < StubSlotCount; ++I)
        Stubs.push_back(
            MakeStub<TPoolProc>(&Counters[I], [](TCounter* Self, double X) { Self->Base = std::int32_t(X); }));
    std::set<TPoolProc> Distinct;
    for (const auto& S : Stubs)
        Distinct.insert(S.Address());
    EXPECT_EQ(Distinct.size(), StubSlotCount);

    TCounter Extra;
    // One entry past capacity throws. The loops below check that no existing entry was rebound,
    // each counter getting I + 1.
    EXPECT_THROW((void)MakeStub<TPoolProc>(&Extra, [](TCounter*, double) {}), EStubError);
    for (std::size_t I = 0; I < StubSlotCount; ++I)
        Stubs[I].Address()(double(I + 1));
    for (std::size_t I = 0; I < StubSlotCount; ++I)
        EXPECT_EQ(Counters[I].Base, std::int32_t(I + 1));

    Stubs.pop_back();  // one free again
    // pop_back destroys the last stub and frees its entry. The temporary stub made here is freed
    // again at the end of the statement.
    EXPECT_NO_THROW((void)MakeStub<TPoolProc>(&Extra, [](TCounter*, double) {}));
}

TEST(StubUtilsDeathTest, CallingAReleasedEntryStopsTheProcess)
{
    // The threadsafe style runs the death check in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TCounter Counter;
    TStub<TReleasedProc> Stub(&Counter, [](TCounter*, void*) -> std::int16_t { return 0; });
    // The address is copied before Release, since Address() is null afterwards.
    const TReleasedProc Address = Stub.Address();
    Stub.Release();
    EXPECT_DEATH(Address(nullptr), "released callback entry");
}

}  // namespace
