// The search driver behind the populate exports: which searchers run in which
// mode, what the wait dialog shows meanwhile, and how findings are joined.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "NsisHarness.h"
#include "SearchDriver.h"
#include "Watchers.h"

namespace nsis {
namespace {

const std::vector<std::string> kAllStatusTexts = {
    "Please wait...",
    "Searching for Adobe Photoshop Plug-in Folders...",
    "Searching for Adobe Photoshop Elements Plug-in Folders...",
    "Searching for Corel Paint Shop Pro Plug-in Folders...",
    "Searching for Jasc Paint Shop Pro Plug-in Folders...",
    "Searching for Jasc Paint Shop Pro 8 Plug-in Folders...",
    "Searching for Jasc Paint Shop Pro 9 Plug-in Folders...",
    "Searching for Jasc Paint Shop Pro Studio Plug-in Folders...",
    "Searching for Ultimate FX/Paint Plug-in Folders...",
    "Searching for Serif PhotoPlus 6.0 Plug-in Folders...",
    "Searching for Ulead Photoimpact Plug-in Folders...",
    "Searching for Computerinsel PhotoLine 32 Plug-in Folders...",
};

const std::vector<std::string> k64StatusTexts = {
    "Please wait...",
    "Searching for Computerinsel PhotoLine 32 Plug-in Folders...",
    "Searching for Adobe Photoshop Plug-in Folders...",
};

struct ModeCase {
    const char* exportName;
    const std::vector<std::string>* statusTexts;
};

class PopulateMode : public ::testing::TestWithParam<ModeCase> {};

// A machine with none of the known hosts: every status text of the mode
// passes in order, the dialog closes, and the list stays empty.
TEST_P(PopulateMode, ShowsItsStatusTextsInOrderAndClosesTheDialog) {
    Tarnwick dll;
    auto watcher = answerBoxes();
    WaitDialogLog log;
    dll.callStack(GetParam().exportName, {}, 0);

    const WaitDialogEvents& events = log.events();
    EXPECT_EQ(events.dialogs, 1);
    EXPECT_EQ(events.caption, kWaitCaption);
    EXPECT_EQ(events.initialText, "Please Wait.");
    EXPECT_EQ(events.texts, *GetParam().statusTexts);
    EXPECT_EQ(events.closes, 1);
    EXPECT_TRUE(events.destroyed);
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "");
}

INSTANTIATE_TEST_SUITE_P(SearchDriver, PopulateMode,
                         ::testing::Values(ModeCase{"NSISPopulateDirectoriesSingle", &kAllStatusTexts},
                                           ModeCase{"NSISPopulateDirectoriesMultiple", &kAllStatusTexts},
                                           ModeCase{"NSISPopulateDirectoriesSingle64", &k64StatusTexts}),
                         [](const auto& info) { return std::string(info.param.exportName).substr(23); });

// The installer's window owns the wait dialog.
TEST(SearchDriver, WaitDialogBelongsToTheInstallerWindow) {
    HWND installer = CreateWindowExA(0, "STATIC", "installer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(installer, nullptr);
    Tarnwick dll;
    WaitDialogLog log;
    dll.callStack("NSISPopulateDirectoriesMultiple", {}, 0, kStringSize, installer);
    EXPECT_EQ(log.events().owner, installer);
    DestroyWindow(installer);
}

// Photoshop runs first and PhotoLine 32 last, and each result goes in front.
TEST(SearchDriver, MultipleModeListsLaterSearchersFirst) {
    TRegistrySandbox registry;
    TTempFolder photoshop, photoline;
    photoshop.File("a.8bf");
    hosts::addPhotoshop(registry, "9.0", photoshop.Path());
    hosts::addPhotoLine(registry, photoline.Path());

    Tarnwick dll;
    dll.callStack("NSISPopulateDirectoriesMultiple", {}, 0);
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "PhotoLine 32");
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"2"}), "Adobe Photoshop CS2");
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"2"}), photoshop.Path() + "\\");
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"3"}), "");
}

// The 64-bit mode runs two searchers only: Serif is not looked for, Photoshop
// versions below 11 are skipped, only the 64-bit view's Photoshop counts, and
// Photoshop's findings come first.
TEST(SearchDriver, SixtyFourBitModeRunsPhotoLineThenPhotoshop) {
    TRegistrySandbox registry;
    TTempFolder old, current, wow, photoline, serif;
    hosts::addPhotoshop(registry, "10.0", old.Path(), KEY_WOW64_64KEY);
    hosts::addPhotoshop(registry, "12.0", current.Path(), KEY_WOW64_64KEY);
    hosts::addPhotoshop(registry, "13.0", wow.Path(), KEY_WOW64_32KEY);
    hosts::addPhotoLine(registry, photoline.Path());
    hosts::addSerif(registry, serif.Path());

    Tarnwick dll;
    dll.callStack("NSISPopulateDirectoriesSingle64", {}, 0);
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "Adobe Photoshop CS5");
    EXPECT_EQ(dll.callForText("NSISGetPluginFolder", {"1"}), current.Path() + "\\");
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"2"}), "PhotoLine 32");
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"3"}), "");
}

// A dialog closed by the user mid-run takes no more texts and is not closed
// twice; the search still runs to the end.
TEST(SearchDriver, DialogClosedEarlyLetsTheSearchFinish) {
    TRegistrySandbox registry;
    TTempFolder photoline;
    hosts::addPhotoLine(registry, photoline.Path());

    Tarnwick dll;
    WaitDialogLog log(kAllStatusTexts[3]);
    dll.callStack("NSISPopulateDirectoriesMultiple", {}, 0);
    const WaitDialogEvents& events = log.events();
    EXPECT_EQ(events.texts, std::vector<std::string>(kAllStatusTexts.begin(), kAllStatusTexts.begin() + 4));
    EXPECT_EQ(events.closes, 1);
    EXPECT_TRUE(events.destroyed);
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "PhotoLine 32");
}

// Without template 101 in the given module nothing is searched.
TEST(SearchDriver, ModuleWithoutTemplateSearchesNothing) {
    TRegistrySandbox registry;
    TTempFolder photoline;
    hosts::addPhotoLine(registry, photoline.Path());

    PSPlugDirs list(1);
    list[0].setName("earlier");
    WaitDialogLog log;
    PopulateDirectories(GetModuleHandleA(nullptr), nullptr, list, false, false);
    EXPECT_EQ(log.events().dialogs, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getName(), "earlier");
}

TEST(SearchDriver, PrependKeepsTheOrderOfBothLists) {
    auto named = [](std::initializer_list<const char*> names) {
        PSPlugDirs list;
        for (const char* n : names) {
            list.emplace_back();
            list.back().setName(n);
        }
        return list;
    };
    PSPlugDirs target = named({"c", "d"});
    prependDirectories(target, named({"a", "b"}));
    prependDirectories(target, {});
    std::vector<std::string> names;
    for (const PSPlugDir& e : target) names.push_back(e.getName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace nsis
