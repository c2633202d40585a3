// The folder tally and the preferred folder.

#include <gtest/gtest.h>

#include "DirectoryBox.h"
#include "PSPlugDir.h"

namespace {

// Builds a searcher-style entry with a chosen plug-in count for the preference tests.
PSPlugDir entry(const char* name, double version, const char* folder, int plugins) {
    // A host entry as a searcher leaves it; the count is set by copying from a
    // stand-in whose getter gives it.
    struct Counted : PSPlugDir {
        int plugins = 0;
        int getPluginCount() const override { return plugins; }
    } e;
    e.setName(name);
    e.setVersion(version);
    e.setDirectory(folder);
    e.plugins = plugins;
    // The cast picks PSPlugDir's copy constructor, and the return gives back a plain PSPlugDir, so
    // the Counted override does not travel with the result.
    return PSPlugDir(static_cast<const PSPlugDir&>(e));
}

TEST(DirectoryBox, EmptyBoxHasNoBestFolder) {
    DirectoryBox box;
    // With no folder added, the best folder is the empty string rather than a failure.
    EXPECT_EQ(box.getBestDirectory(), "");
}

TEST(DirectoryBox, RepeatedFolderOnlyRaisesItsCount) {
    DirectoryBox box;
    box.addDirectory("C:\\A\\", 7.0, true, 3);
    box.addDirectory("C:\\A\\", 9.0, false, 8);
    box.addDirectory("C:\\B\\", 1.0, false, 1);
    ASSERT_EQ(box.entries().size(), 2u);
    const DirectoryCount& a = box.entries()[0];
    EXPECT_EQ(a.getCount(), 2u);
    // The first mention's values stay.
    EXPECT_EQ(a.getVersion(), 7.0);
    EXPECT_TRUE(a.getIsPhotoshop());
    EXPECT_EQ(a.getPluginCount(), 3);
    EXPECT_EQ(box.getBestDirectory(), "C:\\A\\");
}

// Folders are compared exactly: case and a closing backslash make another folder.
TEST(DirectoryBox, FoldersDifferingInCaseOrBackslashAreDifferent) {
    DirectoryBox box;
    // Four adds give three entries. Only the exact repeat of "C:\Plugins" merges, so that entry's
    // count of 2 makes it the best.
    for (const char* f : {"C:\\Plugins", "c:\\plugins", "C:\\Plugins\\", "C:\\Plugins"})
        box.addDirectory(f, 1, false, 0);
    ASSERT_EQ(box.entries().size(), 3u);
    EXPECT_EQ(box.entries()[0].getCount(), 2u);
    EXPECT_EQ(box.getBestDirectory(), "C:\\Plugins");
}

TEST(DirectoryBox, AmongEqualCountsTheFolderAddedLastWins) {
    DirectoryBox box;
    // Each folder ends with a count of 2; the tie goes to "second", the one added later.
    for (const char* f : {"first", "second", "first", "second"}) box.addDirectory(f, 1, false, 0);
    EXPECT_EQ(box.getBestDirectory(), "second");
}

TEST(DirectoryCount, VersionKeepsTheLargestAndCopiesCarryEveryValue) {
    DirectoryCount c;
    EXPECT_EQ(c.getCount(), 0u);
    // Later versions replace the stored one only when larger: -5 leaves -3, and 4.5 then replaces
    // it.
    c.setVersion(-3.0);  // the first version is stored whatever it is
    EXPECT_EQ(c.getVersion(), -3.0);
    c.setVersion(-5.0);
    EXPECT_EQ(c.getVersion(), -3.0);
    c.setVersion(4.5);
    c.setDirectory("X\\");
    c.incrementCount();
    c.setIsPhotoshop(true);
    // A negative plug-in count is kept as given, and both the copy and the assignment below must
    // carry it.
    c.setPluginCount(-2);
    DirectoryCount copy(c);
    DirectoryCount assigned;
    assigned = c;
    for (const DirectoryCount* d : {&copy, &assigned}) {
        EXPECT_EQ(d->getDirectory(), "X\\");
        EXPECT_EQ(d->getCount(), 1u);
        EXPECT_EQ(d->getVersion(), 4.5);
        EXPECT_TRUE(d->getIsPhotoshop());
        EXPECT_EQ(d->getPluginCount(), -2);
    }
}

TEST(PreferredDirectory, EmptyListGivesEmptyText) { EXPECT_EQ(getPreferredDirectory({}), ""); }

TEST(PreferredDirectory, SingleEntryGivesItsFolder) {
    // A folder without a closing backslash gets one: "C:\PS" comes back as "C:\PS\".
    EXPECT_EQ(getPreferredDirectory({entry("Photoshop", 10, "C:\\PS", 0)}), "C:\\PS\\");
}

TEST(PreferredDirectory, DefaultEntryAloneGivesItsFolderUnchanged) {
    // An entry named "Default" comes back as given, with no backslash added.
    EXPECT_EQ(getPreferredDirectory({PSPlugDir("Default", 0.0f, "D:\\No Backslash")}), "D:\\No Backslash");
}

// Each folder named once: the one with more plug-ins sorts later and wins.
TEST(PreferredDirectory, TieGoesToTheFolderWithMorePlugins) {
    // Both folders are named once, so the 7 plug-ins of the first entry outweigh the higher
    // version, 10, of the second.
    EXPECT_EQ(getPreferredDirectory(
                  {entry("Paint Shop Pro", 9, "C:\\Seven", 7), entry("Photoshop", 10, "C:\\Three", 3)}),
              "C:\\Seven\\");
}

TEST(PreferredDirectory, FolderNamedMostOftenBeatsMorePlugins) {
    // C:\A is named twice, a count of 2, and beats C:\B's single mention despite its 40 plug-ins.
    EXPECT_EQ(getPreferredDirectory({entry("Photoshop", 10, "C:\\A", 5), entry("Photoshop", 11, "C:\\B", 40),
                                     entry("Photoshop Elements", 6, "C:\\A", 5)}),
              "C:\\A\\");
}

TEST(PreferredDirectory, EqualCountsGoToTheHigherVersionThenToPhotoshop) {
    // With counts and plug-ins equal, version 12 beats 8. In the second pair, versions are also
    // equal at 10, and the first entry wins.
    EXPECT_EQ(
        getPreferredDirectory({entry("Photoshop", 12, "C:\\New", 4), entry("Photoshop", 8, "C:\\Old", 4)}),
        "C:\\New\\");
    EXPECT_EQ(getPreferredDirectory(
                  {entry("Photoshop", 10, "C:\\PS", 4), entry("Paint Shop Pro", 10, "C:\\PSP", 4)}),
              "C:\\PS\\");
}

}  // namespace
