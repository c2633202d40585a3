// An allocation that fails while the system's resource enumeration calls into the list. The failure
// must reach the caller of LoadPluginFile (not unwind through the system's frames) and the library
// must be freed all the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "PSPIPL.h"

namespace {

// While armed, the allocation number Skip + 1 of exactly Size bytes fails once.
std::atomic<std::size_t> FailSize{0};
std::atomic<int> FailSkip{0};

class TFailOneAllocation {
public:
    TFailOneAllocation(std::size_t Size, int Skip)
    {
        FailSkip = Skip;
        FailSize = Size;
    }
    TFailOneAllocation(const TFailOneAllocation&) = delete;
    TFailOneAllocation& operator=(const TFailOneAllocation&) = delete;
    ~TFailOneAllocation() { FailSize = 0; }
};

bool ShouldFail(std::size_t Size) noexcept
{
    if (Size == 0 || FailSize.load() != Size)
        return false;
    if (FailSkip.fetch_sub(1) > 0)
        return false;
    FailSize = 0;
    return true;
}

std::string PluginFile(const std::string& Name)
{
    const char* Dir = std::getenv("ORV_TESTPLUGIN_DIR");
    return std::string(Dir ? Dir : "") + "\\" + Name;
}

TEST(PluginListAllocationTest, FailureInsideTheEnumerationReachesTheCallerAndFreesTheLibrary)
{
    TPSPluginList List;
    List.LoadPluginFile(PluginFile("pipl_full.8bf"));
    ASSERT_EQ(List.Count(), 1);

    const std::string File = PluginFile("pipl_multi.8bf");
    {
        const TFailOneAllocation Fail(sizeof(TPSPluginInfo), 2);  // the third record of five
        EXPECT_THROW(List.LoadPluginFile(File), std::bad_alloc);
    }
    EXPECT_EQ(GetModuleHandleA(File.c_str()), nullptr);
    EXPECT_EQ(List.Count(), 3);  // what was read before the failure stays

    List.LoadPluginFile(File);  // the list goes on working
    EXPECT_EQ(List.Count(), 8);
}

}  // namespace

// Every allocation of this test program passes through here; only an armed one fails.
void* operator new(std::size_t Size)
{
    if (ShouldFail(Size))
        throw std::bad_alloc();
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept
{
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept
{
    std::free(P);
}
