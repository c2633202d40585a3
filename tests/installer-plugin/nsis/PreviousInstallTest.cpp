// The previous-installation check through NSISDetectPreviousInstall.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "NsisHarness.h"
#include "Watchers.h"

namespace nsis {
namespace {

const char* const kProductKey = "HKCU\\Software\\TarnwickTest\\Product";

// The product name appears twice, so an empty name gives a text that starts with " Setup".
std::string expectedMessage(const std::string& product) {
    return product + " Setup has detected a previous installation\nof " + product +
           ".  Setup will now enter UPDATE mode,\nand will skip any unnecessary installation steps.";
}

class PreviousInstall : public InstallerWindowTest {
protected:
    void SetUp() override {
        InstallerWindowTest::SetUp();
        // Without the owner window there is nothing to test, so no registry values are written.
        if (HasFatalFailure()) return;
        // One value holds a folder and one is empty; the found and empty-value tests read them
        // under the same key.
        registry.SetText(kProductKey, "InstallDir", "C:\\Program Files\\Talvenor\\Frost");
        registry.SetText(kProductKey, "Blank", "");
    }

    std::string detect(const std::string& key, const std::string& value, const std::string& product) {
        // The export pops key, value and product in that order, and its boxes are owned by the
        // fixture's window.
        return dll.callForText("NSISDetectPreviousInstall", {key, value, product}, kStringSize, installer);
    }

    // Members are destroyed in reverse order, so the library is unloaded before the registry
    // sandbox goes away.
    TRegistrySandbox registry;
    Tarnwick dll;
};

TEST_F(PreviousInstall, FoundValueIsAnnouncedOnceAndPushed) {
    auto watcher = answerBoxes();
    EXPECT_EQ(detect(kProductKey, "InstallDir", "Frost"), "C:\\Program Files\\Talvenor\\Frost");
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, "Updating Frost", expectedMessage("Frost")));
    EXPECT_EQ(boxes[0].Owner, installer);
}

struct NotFoundCase {
    const char* key;
    const char* value;
};

class PreviousInstallNotFound : public PreviousInstall, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(PreviousInstallNotFound, ShowsNothingAndPushesEmptyText) {
    auto watcher = answerBoxes();
    EXPECT_EQ(detect(GetParam().key, GetParam().value, "Frost"), "");
    EXPECT_TRUE(watcher.Boxes().empty());
}

// Only the "Missing" value and the HKLM case lack an entry. The long and lower-case root spellings
// name the written key yet are still expected to find nothing, and an empty key and value find
// nothing as well.
INSTANTIATE_TEST_SUITE_P(
    PreviousInstall, PreviousInstallNotFound,
    ::testing::Values(NotFoundCase{"HKCU\\Software\\TarnwickTest\\Product", "Missing"},
                      NotFoundCase{"HKEY_CURRENT_USER\\Software\\TarnwickTest\\Product", "InstallDir"},
                      NotFoundCase{"hkcu\\Software\\TarnwickTest\\Product", "InstallDir"},
                      NotFoundCase{"HKLM\\Software\\TarnwickTest\\Product", "InstallDir"},
                      NotFoundCase{"", ""}));

// An empty value still counts as found: the box appears, yet the pushed text is as empty as when
// nothing is found.
TEST_F(PreviousInstall, EmptyValueIsAnnouncedAndGivesEmptyText) {
    auto watcher = answerBoxes();
    EXPECT_EQ(detect(kProductKey, "Blank", "Frost"), "");
    EXPECT_TRUE(OneBox(watcher.Boxes(), "Updating Frost", expectedMessage("Frost")));
}

TEST_F(PreviousInstall, EmptyProductName) {
    auto watcher = answerBoxes();
    detect(kProductKey, "InstallDir", "");
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, "Updating ", expectedMessage("")));
    // With no product name the message begins with the space that follows it.
    EXPECT_EQ(boxes[0].Text().substr(0, 1), " ");
}

TEST_F(PreviousInstall, EmptyStackPushesEmptyText) {
    auto watcher = answerBoxes();
    // Even with no arguments to pop, the export pushes exactly one empty text and shows no box.
    EXPECT_EQ(dll.callOnEmptyStack("NSISDetectPreviousInstall"), std::vector<std::string>{""});
    EXPECT_TRUE(watcher.Boxes().empty());
}

}  // namespace
}  // namespace nsis
