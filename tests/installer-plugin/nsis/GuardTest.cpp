// Failures inside the exports never reach the installer: the exports unit is
// linked into this test with an operator new that fails on request, and each
// export must show the failure, take all its arguments and push its result.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "SearchDriver.h"
#include "Tarnwick.h"
#include "Watchers.h"

namespace {

// An installer stack of ::stack_t entries for in-process calls.
class LocalStack {
public:
    ~LocalStack() {
        while (top_ != nullptr) pop();
    }
    void push(const std::string& text) {
        auto* e = static_cast<stack_t*>(GlobalAlloc(GPTR, sizeof(stack_t) + 1024));
        lstrcpynA(e->text, text.c_str(), 1024);
        e->next = top_;
        top_ = e;
    }
    std::string pop() {
        stack_t* e = top_;
        std::string text = e->text;
        top_ = e->next;
        GlobalFree(e);
        return text;
    }
    std::vector<std::string> drain() {
        std::vector<std::string> all;
        while (top_ != nullptr) all.push_back(pop());
        return all;
    }
    stack_t** head() { return &top_; }

private:
    stack_t* top_ = nullptr;
};

using Export = void(__cdecl*)(HWND, int, char*, stack_t**, void*);

// Calls `fn` with `args` (popped in the given order) over a sentinel, the
// n-th allocation of the call failing; gives what lies on the stack afterwards.
std::vector<std::string> callFailing(Export fn, const std::vector<std::string>& args, int failAt,
                                     bool& fired) {
    LocalStack stack;
    stack.push("<bottom>");
    for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push(*it);
    char variables[1024 * 25] = {};
    {
        alloc_failure::Scope armed(failAt);
        fn(nullptr, 1024, variables, stack.head(), nullptr);
        fired = alloc_failure::fired();
    }
    return stack.drain();
}

const std::string kLong(40, 'x');  // longer than any in-place string

struct GuardCase {
    const char* name;
    Export fn;
    std::vector<std::string> args;
    const char* caption;
};

class ExportGuard : public ::testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override {
        PSPlugDir entry;
        entry.setName("A host with a name too long to be kept in place");
        entry.setDirectory("C:\\" + kLong);
        g_plugDirs.assign(1, entry);
    }
    void TearDown() override { g_plugDirs.clear(); }
};

TEST_P(ExportGuard, FirstAllocationFailingShowsTheBoxAndKeepsTheStackBalanced) {
    const GuardCase& c = GetParam();
    auto watcher = nsis::answerBoxes();
    bool fired = false;
    const std::vector<std::string> left = callFailing(c.fn, c.args, 1, fired);
    ASSERT_TRUE(fired);
    // Every argument was taken and one result pushed on the untouched sentinel.
    EXPECT_EQ(left, (std::vector<std::string>{"", "<bottom>"}));
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, c.caption, "std::bad_alloc"));
}

INSTANTIATE_TEST_SUITE_P(
    Tarnwick, ExportGuard,
    ::testing::Values(
        // The position text is turned into a string outside GetDisplayName's own handler.
        GuardCase{"GetDisplayNamePosition",
                  NSISGetDisplayName,
                  {"1" + std::string(30, ' ')},
                  "C++ Exception: NSISGetDisplayName"},
        GuardCase{"GetPluginFolderPosition",
                  NSISGetPluginFolder,
                  {"1" + std::string(30, ' ')},
                  "C++ Exception: NSISGetPluginFolder"},
        // Reading the entry fails inside GetDisplayName, which reports under its own name.
        GuardCase{"GetDisplayNameEntry", NSISGetDisplayName, {"1"}, "C++ Exception: GetDisplayName"},
        GuardCase{"GetPluginFolderEntry", NSISGetPluginFolder, {"1"}, "C++ Exception: GetDisplayName"},
        GuardCase{"DetectPreviousInstall",
                  NSISDetectPreviousInstall,
                  {"HKCU\\" + kLong, kLong, kLong},
                  "C++ Exception: NSISDetectPreviousInstall"},
        GuardCase{"DetectPhotoshopDirectory",
                  NSISDetectPhotoshopDirectory,
                  {kLong, kLong},
                  "C++ Exception: NSISDetectPhotoshopDirectory"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> foldersOf(const PSPlugDirs& list) {
    std::vector<std::string> folders;
    for (const PSPlugDir& e : list) folders.push_back(e.getDirectory());
    return folders;
}

// The library's list survives a failure while a search's findings are put in
// front of it: either all are in front, or the list is as it was, never with
// its entries half shifted.
TEST(PrependDirectories, FailureLeavesTheTargetAsItWas) {
    auto listOf = [](std::initializer_list<const char*> names) {
        PSPlugDirs list;
        for (const char* n : names) {
            list.emplace_back();
            list.back().setName(n);
            std::string folder = "C:\\";
            folder += n;
            folder += kLong;
            list.back().setDirectory(folder);
        }
        return list;
    };
    const PSPlugDirs before = listOf({"c", "d", "e"});
    const PSPlugDirs found = listOf({"a", "b"});
    std::vector<std::string> joined = foldersOf(found);
    for (const std::string& f : foldersOf(before)) joined.push_back(f);
    for (int n = 1; n < 1000; ++n) {
        PSPlugDirs target = before;
        target.reserve(before.size() + found.size());  // room to shift the entries in place
        bool fired = false;
        try {
            alloc_failure::Scope armed(n);
            prependDirectories(target, found);
            fired = alloc_failure::fired();
        } catch (const std::bad_alloc&) {
            fired = true;
        }
        if (!fired) {
            EXPECT_EQ(foldersOf(target), joined);
            return;
        }
        EXPECT_EQ(foldersOf(target), foldersOf(before)) << "failure " << n;
    }
    ADD_FAILURE() << "every allocation failed";
}

TEST(PopString, TakesTheTopEntryAndGivesEmptyTextWithoutOne) {
    LocalStack stack;
    stack.push("below");
    stack.push("top");
    g_stacktop = stack.head();
    EXPECT_EQ(popString(), "top");
    EXPECT_EQ(popString(), "below");
    EXPECT_EQ(popString(), "");
    g_stacktop = nullptr;
    EXPECT_EQ(popString(), "");
}

}  // namespace
