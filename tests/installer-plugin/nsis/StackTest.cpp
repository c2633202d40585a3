// The exports as the installer sees them: reading entries by position, the
// pop and push rules of the string stack, and the life of the host list.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "NsisHarness.h"
#include "Watchers.h"

namespace nsis {
namespace {

const char* const kAllExports[] = {
    "NSISDetectPhotoshopDirectory",
    "NSISDetectPreviousInstall",
    "NSISGetDisplayName",
    "NSISGetPluginFolder",
    "NSISPopulateDirectoriesMultiple",
    "NSISPopulateDirectoriesSingle",
    "NSISPopulateDirectoriesSingle64",
};

// Three hosts the single-mode search finds: the list then reads PhotoLine 32,
// Serif PhotoPlus, Photoshop.
class ThreeHosts : public ::testing::Test {
protected:
    void SetUp() override {
        hosts::addPhotoshop(registry, "10.0", photoshop.Path());
        hosts::addSerif(registry, serif.Path());
        hosts::addPhotoLine(registry, photoline.Path());
    }

    void populate() {
        auto watcher = answerBoxes();
        WaitDialogLog log;
        dll.callStack("NSISPopulateDirectoriesSingle", {}, 0);
        EXPECT_TRUE(watcher.Boxes().empty());
    }

    TRegistrySandbox registry;
    TTempFolder photoshop;
    TTempFolder serif;
    TTempFolder photoline;
    Tarnwick dll;
};

TEST(TarnwickExports, AllSevenAreFoundByTheirPlainNames) {
    Tarnwick dll;
    for (const char* name : kAllExports) EXPECT_NE(dll.exportNamed(name), nullptr) << name;
    EXPECT_EQ(dll.exportNamed("DllMain"), nullptr);
}

TEST(TarnwickExports, GetBeforeAnyPopulatePushesEmptyText) {
    Tarnwick dll;
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "");
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"1"}), "");
}

struct PositionCase {
    const char* position;
    int expected;  // 1-based host, or 0 for the empty text
};

class Positions : public ThreeHosts, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(Positions, ResolveLikeAtoiAgainstTheList) {
    populate();
    const char* const names[] = {"PhotoLine 32", "Serif PhotoPlus 6.0", "Adobe Photoshop CS3"};
    const std::string folders[] = {photoline.Path() + "\\", serif.Path() + "\\", photoshop.Path() + "\\"};
    const PositionCase& c = GetParam();
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {c.position}), c.expected ? names[c.expected - 1] : "");
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {c.position}),
              c.expected ? folders[c.expected - 1] : std::string());
}

INSTANTIATE_TEST_SUITE_P(TarnwickExports, Positions,
                         ::testing::Values(PositionCase{"1", 1}, PositionCase{"3", 3}, PositionCase{"4", 0},
                                           PositionCase{"0", 0}, PositionCase{"-1", 0},
                                           PositionCase{"abc", 0}, PositionCase{"", 0},
                                           PositionCase{"2abc", 2}, PositionCase{" 2", 2},
                                           PositionCase{"+3", 3}, PositionCase{"4294967297", 0},
                                           PositionCase{"-4294967295", 0}));

TEST_F(ThreeHosts, EmptyStackReadsAsEmptyPosition) {
    populate();
    EXPECT_EQ(dll.callOnEmptyStack("NSISGetDisplayName"), std::vector<std::string>{""});
}

TEST_F(ThreeHosts, SecondPopulatePutsItsFindingsInFront) {
    populate();
    // A host that appears between the two calls shows only in the second.
    TTempFolder serif2;
    hosts::addSerif(registry, serif2.Path());
    populate();
    const std::vector<std::string> expected = {
        photoline.Path() + "\\", serif2.Path() + "\\", photoshop.Path() + "\\",
        photoline.Path() + "\\", serif.Path() + "\\",  photoshop.Path() + "\\",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {std::to_string(i + 1)}), expected[i]) << i + 1;
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"7"}), "");
}

TEST_F(ThreeHosts, ResultIsCutToStringSizeLessOne) {
    populate();
    const std::string folder = photoshop.Path() + "\\";
    ASSERT_GT(folder.size(), 12u);
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"3"}, 13), folder.substr(0, 12));
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"3"}, static_cast<int>(folder.size()) + 1), folder);
}

TEST_F(ThreeHosts, NullStackTopPushesNothingAndFailsNothing) {
    populate();
    for (const char* name : kAllExports) {
        if (std::string(name).find("Populate") != std::string::npos) continue;
        auto watcher = answerBoxes({IDNO});  // the proposal asks; the answer skips the search
        dll.call(name, nullptr);
    }
    // The list is untouched and still readable afterwards.
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "PhotoLine 32");
}

TEST_F(ThreeHosts, UnloadDropsTheListAndReloadStartsEmpty) {
    populate();
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "PhotoLine 32");
    dll.unload();
    dll.load();
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "");
}

// A string size too small for any text still pushes one (empty) entry and
// writes nothing outside it.
TEST(TarnwickExports, StringSizeBelowOnePushesEmptyEntry) {
    Tarnwick dll;
    for (int size : {0, -5})
        EXPECT_EQ(dll.callOnEmptyStack("NSISGetDisplayName", size), std::vector<std::string>{""}) << size;
}

// Pops take at most 1023 characters; the rest of a longer text is dropped.
// The proposal, declined, hands its default folder back unchanged.
class PopLength : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PopLength, PopKeepsAtMost1023Characters) {
    Tarnwick dll;
    const std::size_t length = GetParam();
    std::string folder(length, 'f');
    for (std::size_t i = 0; i < length; i += 10) folder[i] = static_cast<char>('0' + (i / 10) % 10);
    auto watcher = answerBoxes({IDNO});
    const std::string pushed = dll.callForText("NSISDetectPhotoshopDirectory", {folder, "|sfx"}, 4096);
    EXPECT_EQ(pushed, folder.substr(0, 1023) + "|sfx");
}

INSTANTIATE_TEST_SUITE_P(TarnwickExports, PopLength, ::testing::Values(1022u, 1023u, 1500u));

}  // namespace
}  // namespace nsis
