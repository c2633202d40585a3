// The Photoshop and Photoshop Elements searchers.
#include "Searchers.h"
#include "SearchSupport.h"

namespace {

const std::string kPhotoshop = "HKLM\\SOFTWARE\\Adobe\\Photoshop";
const std::string kElementsMachine = "HKLM\\SOFTWARE\\Adobe\\Photoshop Elements";
// The per-user root holds PlugInDirectory values that, per the tests below, count only in multiple
// mode.
const std::string kElementsUser = "HKCU\\Software\\Adobe\\Photoshop Elements";

class PhotoshopTest : public SearchTest {
protected:
    // The "PluginPath" value of a version key and the default value of its
    // "PluginPath" sub-key.
    void setValue(const std::string& root, const std::string& version, const std::string& folder,
                  const char* name = "PluginPath") {
        // name defaults to PluginPath; the per-user tests pass PlugInDirectory instead.
        reg.SetText(root + "\\" + version, name, folder);
    }
    void setSubKey(const std::string& root, const std::string& version, const std::string& folder,
                   REGSAM view = 0) {
        // view 0 writes to this process's own registry view; KEY_WOW64_64KEY or KEY_WOW64_32KEY
        // pick one explicitly.
        reg.SetText(root + "\\" + version + "\\PluginPath", "", folder, view);
    }
};

TEST_F(PhotoshopTest, WithoutTheProductKeyNothingIsFound) {
    // Whether the flags are on or off, an absent product key gives an empty list.
    EXPECT_TRUE(GetPhotoshopDirectories(false, false).empty());
    EXPECT_TRUE(GetPhotoshopDirectories(true, true).empty());
    EXPECT_TRUE(GetPhotoshopElementsDirectories(false).empty());
}

TEST_F(PhotoshopTest, MultipleModeListsEveryPlaceInReverseLookupOrder) {
    const TTempFolder tree;
    tree.File("sub8\\a.8bf");
    tree.File("sub8\\b.8bf");
    tree.File("val7\\c.8bf");
    setValue(kPhotoshop, "7.0", tree / "val7");
    setSubKey(kPhotoshop, "7.0", tree / "sub7");
    setValue(kPhotoshop, "8.0", tree / "val8");
    setSubKey(kPhotoshop, "8.0", tree / "sub8");
    // Per version the value is looked up before the sub-key, and each find goes in front: 7.0
    // gives val7, then sub7 ahead of it, and 8.0 puts val8 and then sub8 ahead of both. The counts
    // are the .8bf files in each folder.
    EXPECT_EQ(viewOf(GetPhotoshopDirectories(false, false)),
              (std::vector<EntryView>{{"Photoshop", 8.0, tree / "sub8\\", 2},
                                      {"Photoshop", 8.0, tree / "val8\\", 0},
                                      {"Photoshop", 7.0, tree / "sub7\\", 0},
                                      {"Photoshop", 7.0, tree / "val7\\", 1}}));
    // Single mode keeps only the sub-key folders, in the same reversed order.
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(true, false)),
              (std::vector<std::string>{tree / "sub8\\", tree / "sub7\\"}));
}

TEST_F(PhotoshopTest, ValueOnlyCountsInMultipleModeSubKeyInBoth) {
    setValue(kPhotoshop, "9.0", "C:\\ValueOnly");
    setSubKey(kPhotoshop, "10.0", "C:\\SubKeyOnly");
    // "10.0" is enumerated before "9.0"; each find goes in front.
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(false, false)),
              (std::vector<std::string>{"C:\\ValueOnly\\", "C:\\SubKeyOnly\\"}));
    // In single mode the version holding only a value gives nothing at all.
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(true, false)),
              (std::vector<std::string>{"C:\\SubKeyOnly\\"}));
}

TEST_F(PhotoshopTest, SameFolderInTwoPlacesGivesTwoEntries) {
    setValue(kPhotoshop, "8.0", "C:\\Same");
    setSubKey(kPhotoshop, "8.0", "C:\\Same");
    // Duplicates are not removed.
    EXPECT_EQ(GetPhotoshopDirectories(false, false).size(), 2u);
}

// The 64-bit view holds only versions from 11.0 on; without the flag every
// version sub-key is looked at. The same versions are written to the 64-bit
// view and to this process's own (the same view in a 64-bit process).
TEST_F(PhotoshopTest, SixtyFourBitViewSkipsVersionsBelowEleven) {
    // Some of the names are not plain numbers, to show how each one is turned into a version.
    for (REGSAM view : {REGSAM{KEY_WOW64_64KEY}, REGSAM{0}})
        for (const char* version : {"9.0", "10.0", "10.99", "11.0", "12.5", "X4", "Beta", "0x20", "Infinity"})
            setSubKey(kPhotoshop, version, std::string("C:\\PS\\") + version, view);
    std::vector<std::pair<std::string, double>> found;
    for (const PSPlugDir& dir : GetPhotoshopDirectories(true, true))
        found.emplace_back(dir.getDirectory(), dir.getVersion());
    // With the flag only 11.0 and 12.5 remain; X4 is left out here even though it reads as 14.0
    // without the flag.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, double>>{{"C:\\PS\\12.5\\", 12.5},
                                                                  {"C:\\PS\\11.0\\", 11.0}}));

    found.clear();
    for (const PSPlugDir& dir : GetPhotoshopDirectories(true, false))
        found.emplace_back(dir.getDirectory(), dir.getVersion());
    // Without the flag every sub-key gives an entry, in reverse enumeration order; X4 reads as
    // 14.0, while Infinity, Beta and 0x20 read as 0.0.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, double>>{{"C:\\PS\\X4\\", 14.0},
                                                                  {"C:\\PS\\Infinity\\", 0.0},
                                                                  {"C:\\PS\\Beta\\", 0.0},
                                                                  {"C:\\PS\\9.0\\", 9.0},
                                                                  {"C:\\PS\\12.5\\", 12.5},
                                                                  {"C:\\PS\\11.0\\", 11.0},
                                                                  {"C:\\PS\\10.99\\", 10.99},
                                                                  {"C:\\PS\\10.0\\", 10.0},
                                                                  {"C:\\PS\\0x20\\", 0.0}}));
}

// With the flag only the 64-bit view is read; without it, this process's own view.
TEST_F(PhotoshopTest, SixtyFourBitFlagReadsOnlyThe64BitView) {
    setSubKey(kPhotoshop, "13.0", "C:\\PS64", KEY_WOW64_64KEY);
    setSubKey(kPhotoshop, "12.0", "C:\\PS32", KEY_WOW64_32KEY);
    // 12.0 exists only in the 32-bit view, so the flag leaves it out.
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(true, true)), std::vector<std::string>{"C:\\PS64\\"});
    const bool is64 = sizeof(void*) == 8;
    // Without the flag the result depends on the build: a 64-bit process sees C:\\PS64 and a
    // 32-bit process sees C:\\PS32.
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(true, false)),
              std::vector<std::string>{is64 ? "C:\\PS64\\" : "C:\\PS32\\"});
}

TEST_F(PhotoshopTest, VersionSubKeyThatDoesNotOpenIsLeftOut) {
    setSubKey(kPhotoshop, "7.0", "C:\\Seven");
    // A version key that cannot be opened is skipped; 7.0 and 9.0 are still found, with the later
    // one in front.
    reg.MakeDanglingLink(kPhotoshop + "\\8.0");
    setSubKey(kPhotoshop, "9.0", "C:\\Nine");
    EXPECT_EQ(foldersOf(GetPhotoshopDirectories(false, false)),
              (std::vector<std::string>{"C:\\Nine\\", "C:\\Seven\\"}));
}

TEST_F(PhotoshopTest, ElementsUserEntriesStandBeforeMachineEntries) {
    setValue(kElementsMachine, "5.0", "C:\\M5Value");
    setSubKey(kElementsMachine, "5.0", "C:\\M5Key");
    setSubKey(kElementsMachine, "6.0", "C:\\M6Key");
    setValue(kElementsUser, "6.0", "C:\\U6", "PlugInDirectory");
    setValue(kElementsUser, "7.0", "C:\\U7", "PlugInDirectory");
    // In the user's key only "PlugInDirectory" counts.
    setSubKey(kElementsUser, "7.0", "C:\\U7Key");
    setValue(kElementsUser, "7.0", "C:\\U7PluginPath");
    // Machine entries come out as for GetPhotoshopDirectories, with the value before the sub-key
    // per version and each find in front; the per-user finds then go ahead of all of them, newest
    // version first.
    const PSPlugDirs multiple = GetPhotoshopElementsDirectories(false);
    EXPECT_EQ(foldersOf(multiple), (std::vector<std::string>{"C:\\U7\\", "C:\\U6\\", "C:\\M6Key\\",
                                                             "C:\\M5Key\\", "C:\\M5Value\\"}));
    for (const PSPlugDir& dir : multiple) {
        EXPECT_EQ(dir.getName(), "Photoshop Elements");
        // No vendor prefix or version name is added for this host name.
        EXPECT_EQ(dir.getDisplayName(), "Photoshop Elements");
    }
    // Single mode keeps only the machine sub-keys; the per-user values and M5Value are left out.
    EXPECT_EQ(foldersOf(GetPhotoshopElementsDirectories(true)),
              (std::vector<std::string>{"C:\\M6Key\\", "C:\\M5Key\\"}));
}

TEST_F(PhotoshopTest, ElementsUserPartRunsWithoutTheMachineKey) {
    setValue(kElementsUser, "3.0", "C:\\U3", "PlugInDirectory");
    const auto found = GetPhotoshopElementsDirectories(false);
    ASSERT_EQ(found.size(), 1u);
    // The version comes from the per-user key name, 3.0.
    EXPECT_EQ(found[0].getVersion(), 3.0);
    // Single mode reads no per-user value, so without the machine key it finds nothing.
    EXPECT_TRUE(GetPhotoshopElementsDirectories(true).empty());
}

// Wherever an allocation fails, one box appears and nothing escapes. A failure
// inside one lookup loses that lookup only; a failure in the searcher's own
// steps ends the walk and keeps the entries found before it (they stand at
// the end of the full result).
TEST_F(PhotoshopTest, FailuresAreContainedAndKeepEarlierEntries) {
    // Long names put the folder strings on the heap, so the sweep can fail while building them.
    setValue(kPhotoshop, "7.0", "C:\\Seven-with-a-long-folder-name");
    setSubKey(kPhotoshop, "8.0", "C:\\Eight-with-a-long-folder-name");
    const std::vector<std::string> full = {"C:\\Eight-with-a-long-folder-name\\",
                                           "C:\\Seven-with-a-long-folder-name\\"};
    bool ownCaptionSeen = false;
    sweepAllocationFailures(
        [] { return GetPhotoshopDirectories(false, false); },
        [&](const PSPlugDirs& found, bool fired, int n) {
            const std::vector<SeenBox> shown = takeBoxes();
            const std::vector<std::string> folders = foldersOf(found);
            if (!fired) {
                // A run with no failure must give the whole list.
                EXPECT_EQ(folders, full);
                return;
            }
            ASSERT_EQ(shown.size(), 1u) << "failure " << n;
            // Any failed run keeps its entries in full-list order, though some may be missing.
            EXPECT_TRUE(isSubsequence(folders, full)) << "failure " << n;
            if (shown[0].caption != "C++ Exception: GetPhotoshopDirectories") return;
            ownCaptionSeen = true;
            // A failure in the searcher's own steps keeps a tail of the full list: failing after
            // 7.0 was read leaves only the Seven folder, the last of the two.
            EXPECT_TRUE(std::equal(folders.begin(), folders.end(), full.end() - folders.size()))
                << "failure " << n;
        });
    // At least one failure point must fall in the searcher's own steps.
    EXPECT_TRUE(ownCaptionSeen);
}

}  // namespace
