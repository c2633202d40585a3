// The plug-in folder proposal through NSISDetectPhotoshopDirectory: the
// question, the search, the warning when nothing is found and the choice.

#include <gtest/gtest.h>

#include <regex>

#include "Fixtures.h"
#include "NsisHarness.h"
#include "Watchers.h"

namespace nsis {
namespace {

const char* const kQuestionCaption = "Search for plug-in folder?";
const std::string kQuestion =
    "This program is a plug-in.  It requires Adobe Photoshop,\n"
    "Jasc Paint Shop Pro or another compatible graphics\n"
    "program to run.  It needs to be installed in your graphics\n"
    "program's plug-ins directory.\n\n"
    "Would you like the installer to find your plug-ins folder\n"
    "for you?  (You can change it later if you need to.)";

const char* const kWarningCaption = "Do you have a compatible program?";
// The warning up to and after the support address, which is a build setting.
const std::string kWarningHead =
    "Oops!  The installer couldn't find a program that uses\n"
    "Photoshop plugins.  Do you have a graphics program\n"
    "installed on your computer?\n\n"
    "Maybe you do and we just didn't find it.  Or maybe you\n"
    "have a new version we don't know about yet.  Lots of\n"
    "programs are compatible, and most will work, but we\n"
    "recommend using:\n\n"
    "     * Adobe Photoshop\n"
    "     * Adobe Photoshop Elements\n"
    "     * Corel Paint Shop Pro\n"
    "     * Ulead Photoimpact\n"
    "MS Paint definitely will *not* work with this plugin.\n\n"
    "The installer will continue, but we can't guarantee that\n"
    "the plugin will work for you.  Make sure that you install\n"
    "into your graphics program's Plugins folder, or the plugin\n"
    "won't work!  If you have problems, email us at:\n\n";
const std::string kWarningTail = "\n\nand we'll try to help you.  Good luck!";

class Proposal : public InstallerWindowTest {
protected:
    // The watcher is not used here; the call relies on the caller's answerBoxes watcher to answer
    // the question box.
    std::string propose(TBoxWatcher& watcher, const std::string& defaultFolder, const std::string& suffix) {
        (void)watcher;
        // When the default is used, the result is default folder and suffix joined as they are,
        // with no separator added: "D:\Plugins" and "Talvenor" give "D:\PluginsTalvenor".
        return dll.callForText("NSISDetectPhotoshopDirectory", {defaultFolder, suffix}, kStringSize,
                               installer);
    }

    void expectQuestion(const TShownBox& box) const {
        EXPECT_EQ(box.Caption, kQuestionCaption);
        EXPECT_EQ(box.Text(), kQuestion);
        EXPECT_EQ(box.Owner, installer);
    }

    Tarnwick dll;
};

TEST_F(Proposal, NoSkipsTheSearchAndGivesTheDefaultFolderUnchanged) {
    auto watcher = answerBoxes({IDNO});
    WaitDialogLog log;
    // Answering No shows only the question and no wait dialog, and the default and suffix are
    // joined unchanged.
    EXPECT_EQ(propose(watcher, "C:\\Program Files\\Talvenor", "\\Filters"),
              "C:\\Program Files\\Talvenor\\Filters");
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, kQuestionCaption, kQuestion));
    EXPECT_EQ(boxes[0].Owner, installer);
    EXPECT_EQ(log.events().dialogs, 0);
}

TEST_F(Proposal, YesWithoutHostsWarnsAndFallsBackToTheDefaultFolder) {
    auto watcher = answerBoxes({IDYES});
    WaitDialogLog log;
    EXPECT_EQ(propose(watcher, "D:\\Plugins", "Talvenor"), "D:\\PluginsTalvenor");

    // The count is one "Please wait..." text plus one text for each of the eleven searchers.
    EXPECT_EQ(log.events().texts.size(), 12u);  // "Please wait..." and eleven searchers
    const auto boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    expectQuestion(boxes[0]);
    EXPECT_EQ(boxes[1].Caption, kWarningCaption);
    EXPECT_EQ(boxes[1].Owner, installer);
    const std::string& warning = boxes[1].Text();
    // The address is whatever lies between the fixed head and tail. It must be five spaces and
    // then one word holding a single "@", with no spaces or line breaks.
    ASSERT_GT(warning.size(), kWarningHead.size() + kWarningTail.size());
    EXPECT_EQ(warning.substr(0, kWarningHead.size()), kWarningHead);
    EXPECT_EQ(warning.substr(warning.size() - kWarningTail.size()), kWarningTail);
    const std::string address =
        warning.substr(kWarningHead.size(), warning.size() - kWarningHead.size() - kWarningTail.size());
    EXPECT_TRUE(std::regex_match(address, std::regex("     [^ @\n]+@[^ @\n]+"))) << address;
}

TEST_F(Proposal, YesWithHostsProposesTheBestFolderAndLeavesTheHostListAlone) {
    TRegistrySandbox registry;
    TTempFolder few, many;
    few.File("one.8bf");
    many.File("one.8bf");
    many.File("sub\\two.8BF");
    hosts::addPhotoshop(registry, "11.0", few.Path());
    hosts::addPhotoshop(registry, "8.0", many.Path());

    auto watcher = answerBoxes({IDYES});
    EXPECT_EQ(propose(watcher, "D:\\Unused", "Talvenor"), many.Path() + "\\Talvenor");
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, kQuestionCaption, kQuestion));
    EXPECT_EQ(boxes[0].Owner, installer);
    // The proposal searched into a list of its own.
    EXPECT_EQ(dll.callForText("NSISGetDisplayName", {"1"}), "");
}

TEST_F(Proposal, EmptyStackDeclinedPushesEmptyText) {
    auto watcher = answerBoxes({IDNO});
    // Declining on an empty stack joins two empty texts and pushes one empty result.
    EXPECT_EQ(dll.callOnEmptyStack("NSISDetectPhotoshopDirectory"), std::vector<std::string>{""});
}

// No answer is remembered between calls: each call asks its own question and gets its own No.
TEST_F(Proposal, EachCallAsksAgain) {
    auto watcher = answerBoxes({IDNO, IDNO});
    EXPECT_EQ(propose(watcher, "A", "1"), "A1");
    EXPECT_EQ(propose(watcher, "B", "2"), "B2");
    EXPECT_EQ(watcher.Boxes().size(), 2u);
}

}  // namespace
}  // namespace nsis
