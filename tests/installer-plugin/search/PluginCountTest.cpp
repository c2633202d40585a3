// The plug-in file walk over real folder trees.
#include <cstdlib>

#include "AllocationFailure.h"
#include "PSPlugDir.h"
#include "SearchSupport.h"
#include "TextError.h"

namespace {

struct Counted {
    bool opened;
    int count;
};

Counted walk(const std::string& folder, const std::string& extension = ".8bf") {
    const PSPlugDir dir;
    int count = -1;
    const bool opened = dir.countTypeOfFile(folder, extension, count);
    return {opened, count};
}

struct TreeCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    int count;
};

class PluginCountTest : public testing::TestWithParam<TreeCase> {};

TEST_P(PluginCountTest, CountsMatchingFilesAtEveryDepth) {
    const TTempFolder tree;
    for (const std::string& f : GetParam().files) tree.File(f);
    for (const std::string& d : GetParam().folders) tree.Sub(d);
    for (const std::string& folder : {tree.Path(), tree.Path() + "\\"}) {
        const Counted counted = walk(folder);
        EXPECT_TRUE(counted.opened) << folder;
        EXPECT_EQ(counted.count, GetParam().count) << folder;
    }
    PSPlugDir dir;
    dir.countPlugins(tree.Path());
    EXPECT_EQ(dir.getPluginCount(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PluginCountTest,
    testing::Values(
        TreeCase{"Empty", {}, {}, 0},
        TreeCase{"ExtensionInAnyCase", {"a.8bf", "B.8BF", "c.8Bf", "readme.txt"}, {}, 3},
        TreeCase{"ExtensionAloneIsNoPlugin", {".8bf", "x.8bf"}, {}, 1},
        TreeCase{"NameGoingOnAfterTheExtension", {"a.8bfx", "a.8bf.bak", "a8bf", "b.8bf"}, {}, 1},
        TreeCase{"FolderNamedLikeAPlugin", {"real.8bf", "Filters.8bf\\inner.8bf"}, {"Empty.8bf"}, 2},
        TreeCase{"AnyDepth",
                 {"top.8bf", "one\\a.8bf", "one\\two\\b.8bf", "one\\two\\three\\four\\c.8BF", "other\\d.8bf"},
                 {"one\\empty"},
                 5}),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.label); });

TEST(PluginCountWalkTest, MissingFolderDoesNotOpenAndCountsZero) {
    const TTempFolder tree;
    EXPECT_FALSE(walk(tree / "missing").opened);
    EXPECT_EQ(walk(tree / "missing").count, 0);
    PSPlugDir dir;
    dir.countPlugins(tree / "missing");
    EXPECT_EQ(dir.getPluginCount(), 0);
}

TEST(PluginCountWalkTest, OtherExtensionsCanBeCounted) {
    const TTempFolder tree;
    tree.File("a.txt");
    tree.File("b.TXT");
    tree.File("c.8bf");
    EXPECT_EQ(walk(tree.Path(), ".txt").count, 2);
}

TEST(PluginCountWalkTest, EmptyFolderTextIsATextError) {
    const PSPlugDir dir;
    int count = 7;
    try {
        (void)dir.countTypeOfFile("", ".8bf", count);
        FAIL() << "no error";
    } catch (const TextError& e) {
        EXPECT_EQ(e.text(), "invalid string position");
    }
    EXPECT_EQ(count, 7);
}

// Failures deep in the walk collect one prefix per folder level they pass.
// The entry's own slots are overridden to fail at one file only.
struct FailingAt : PSPlugDir {
    enum class How { BadAlloc, Text, Integer };
    explicit FailingAt(How h) : how(h) {}
    void countFile(WIN32_FIND_DATAA entry, std::string directory, std::string extension,
                   std::list<std::string>& pending, int& count) const override {
        if (std::string(entry.cFileName) == "fails-here-with-a-long-name.8bf") {
            switch (how) {
            case How::BadAlloc:
                // The walk's own step meets the failure: its copy of the
                // (long) name is the first allocation.
                alloc_failure::failNth(1);
                break;
            case How::Text:
                throw TextError("broken");
            case How::Integer:
                throw 3;
            }
        }
        PSPlugDir::countFile(entry, std::move(directory), std::move(extension), pending, count);
        alloc_failure::disarm();
    }
    How how;
};

struct FailureCase {
    const char* label;
    FailingAt::How how;
    std::string text;
};

class PluginCountFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(PluginCountFailureTest, FailureTwoFoldersDownCollectsThePrefixes) {
    const TTempFolder tree;
    tree.File("a.8bf");
    tree.File("one\\b.8bf");
    tree.File("one\\two\\fails-here-with-a-long-name.8bf");
    const TTempFolder good;
    for (const char* name : {"x.8bf", "y.8bf", "z.8bf"}) good.File(name);
    FailingAt dir(GetParam().how);
    dir.countPlugins(good.Path());
    ASSERT_EQ(dir.getPluginCount(), 3);
    try {
        dir.countPlugins(tree.Path());
        FAIL() << "no error";
    } catch (const TextError& e) {
        EXPECT_EQ(e.text(), GetParam().text);
    }
    alloc_failure::disarm();
    EXPECT_EQ(dir.getPluginCount(), 3);  // a failed walk leaves the count
}

const std::string kLevel = "PSPlugDir::countTypeOfFile - ";

INSTANTIATE_TEST_SUITE_P(
    Failures, PluginCountFailureTest,
    testing::Values(FailureCase{"StandardInsideTheFileStep", FailingAt::How::BadAlloc,
                                kLevel + kLevel + kLevel + "std::bad_alloc"},
                    FailureCase{"TextError", FailingAt::How::Text, kLevel + kLevel + kLevel + "broken"},
                    FailureCase{"AnythingElse", FailingAt::How::Integer,
                                kLevel + kLevel + "PSPlugDir::countTypeOfFile"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Trees with links made by the build: a link back to a folder on the walk's path, the top included, or
// above it is not entered; linked folders elsewhere are counted, each link on its own.
struct LinkCase {
    const char* label;
    int count;
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }
};

class PluginCountLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(PluginCountLinkTest, LinkLeadingBackIsNotEnteredAgain) {
    const char* trees = std::getenv("ORV_LINK_TREES");
    if (!trees) GTEST_SKIP() << "no folder links could be made for this build";
    std::string top = std::string(trees) + "\\" + GetParam().label;
    if (GetFileAttributesA((top + "\\Plugins").c_str()) != INVALID_FILE_ATTRIBUTES) top += "\\Plugins";
    const Counted counted = walk(top);
    EXPECT_TRUE(counted.opened);
    EXPECT_EQ(counted.count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Links, PluginCountLinkTest,
    testing::Values(LinkCase{"ToItself", 2},      // Sub\Here leads to Sub
                    LinkCase{"ToParent", 2},      // Sub\Up leads to the top
                    LinkCase{"AboveTop", 1},      // Plugins\Out leads to the folder above the top
                    LinkCase{"Elsewhere", 3},     // Plugins\More leads to Shared, whose Back leads to the top
                    LinkCase{"Twice", 3},         // two links to the same folder elsewhere count it twice
                    LinkCase{"TwoPerLevel", 2}),  // three links back, two on one level
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

}  // namespace
