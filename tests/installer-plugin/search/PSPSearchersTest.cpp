// The Paint Shop Pro searchers.
#include <functional>

#include "Searchers.h"
#include "SearchSupport.h"

namespace {

// Root keys the searchers read; each test writes the folder values it needs below them through
// reg.SetText and reg.MakeKey.
const std::string kJasc = "HKCU\\Software\\JASC";
// kCorelOld and kCorelNew differ only by the space inside the product name;
// FirstCorelKeyThatExistsDecides pins down which one GetCorelPSPDirectories uses when both exist.
const std::string kCorelOld = "HKCU\\Software\\Corel\\Paint Shop Pro";
const std::string kCorelNew = "HKCU\\Software\\Corel\\PaintShop Pro";

// Writes one folder in either of the two layouts the searchers read: a caller-named value under
// <version>\\ImageProcessingFilter below kJasc, or the Dir value of
// <version>\\FileLocations\\PlugIns\\0 below a given root.
class PSPTest : public SearchTest {
protected:
    void setJasc(const std::string& version, const std::string& valueName, const std::string& folder) {
        reg.SetText(kJasc + "\\" + version + "\\ImageProcessingFilter", valueName, folder);
    }
    void setCorel(const std::string& key, const std::string& version, const std::string& folder) {
        reg.SetText(key + "\\" + version + "\\FileLocations\\PlugIns\\0", "Dir", folder);
    }
};

// --- the Jasc generations ------------------------------------------------------

TEST_F(PSPTest, WithoutTheJascKeyNothingIsFound) { EXPECT_TRUE(GetPSPDirectories(false).empty()); }

TEST_F(PSPTest, JascSubKeysAreTakenByTheirFirstFourteenCharacters) {
    setJasc("Paint Shop Pro", "Directory1", "C:\\Fourteen");
    setJasc("Paint Shop Pro ", "Directory1", "C:\\Fifteen");
    setJasc("Paint Shop Pro 7", "Directory1", "C:\\Seven");
    setJasc("paint shop pro 8", "Directory1", "C:\\LowerCase");
    setJasc("Paint Shop Pro Studio 1", "Directory1", "C:\\Studio");
    setJasc("Paint Shop Pro_9.5", "Directory1", "C:\\Underscore");
    setJasc("Other Program 12345", "Directory1", "C:\\Other");
    std::vector<EntryView> expected = {{"Paint Shop Pro", 7.0, "C:\\Seven\\", 0},
                                       {"Paint Shop Pro", 0.0, "C:\\Studio\\", 0},
                                       {"Paint Shop Pro", 9.5, "C:\\Underscore\\", 0}};
    EXPECT_EQ(viewOf(GetPSPDirectories(true)), expected);
    // Versions below 10 get the older vendor prefix before the name and version, matching the
    // display-name cases in PlugDirTest.cpp.
    EXPECT_EQ(GetPSPDirectories(true)[0].getDisplayName(), "JASC Paint Shop Pro 7");
}

// Neither a version key without ImageProcessingFilter nor one that cannot be opened stops the
// enumeration; the later version 7 is still found.
TEST_F(PSPTest, SubKeyWithoutFilterKeyYieldsNothingAndTheWalkGoesOn) {
    reg.MakeKey(kJasc + "\\Paint Shop Pro 5");
    reg.MakeDanglingLink(kJasc + "\\Paint Shop Pro 6");
    setJasc("Paint Shop Pro 7", "Directory1", "C:\\Seven");
    EXPECT_EQ(foldersOf(GetPSPDirectories(false)), (std::vector<std::string>{"C:\\Seven\\"}));
}

TEST_F(PSPTest, SingleModeReadsOnlyTheFirstDirectory) {
    const TTempFolder tree;
    tree.File("one\\a.8bf");
    // The folder holds one .8bf file, which is why both entries below carry a plugin count of 1.
    setJasc("Paint Shop Pro 7", "Directory1", tree / "one");
    // A longer second value is offered the whole buffer too.
    setJasc("Paint Shop Pro 7", "Directory2",
            "C:\\A\\much\\longer\\second\\plug-in\\folder\\than\\the\\first");
    // In multiple mode the values are read as Directory1, Directory2 and so on; the first empty
    // one ends that version, so Directory4 is never read.
    setJasc("Paint Shop Pro 7", "Directory3", "");
    setJasc("Paint Shop Pro 7", "Directory4", "C:\\NotRead");
    // The same folder under a second version gives a second entry; nothing is merged.
    setJasc("Paint Shop Pro 8", "Directory1", tree / "one");
    EXPECT_EQ(viewOf(GetPSPDirectories(true)),
              (std::vector<EntryView>{{"Paint Shop Pro", 7.0, tree / "one\\", 1},
                                      {"Paint Shop Pro", 8.0, tree / "one\\", 1}}));
    EXPECT_EQ(foldersOf(GetPSPDirectories(false)),
              (std::vector<std::string>{tree / "one\\",
                                        "C:\\A\\much\\longer\\second\\plug-in\\folder\\than\\the\\first\\",
                                        tree / "one\\"}));
}

// One buffer serves every read: a shorter value stored without a terminating
// zero must not pick up the tail of the longer one read before it.
TEST_F(PSPTest, ValuesWithoutTerminatorEndWhereTheirDataEnd) {
    setJasc("Paint Shop Pro 7", "Directory1", "C:\\A\\long\\first\\folder");
    reg.SetRaw(kJasc + "\\Paint Shop Pro 7\\ImageProcessingFilter", "Directory2", REG_BINARY, "C:\\B");
    reg.SetRaw(kJasc + "\\Paint Shop Pro 7\\ImageProcessingFilter", "Directory3", REG_BINARY,
               "C:\\" + std::string(509, 'c'));
    EXPECT_EQ(foldersOf(GetPSPDirectories(false)),
              (std::vector<std::string>{"C:\\A\\long\\first\\folder\\", "C:\\B\\",
                                        "C:\\" + std::string(509, 'c') + "\\"}));
}

TEST_F(PSPTest, ValuesOver512BytesArePassedOver) {
    // A 512-character text value is skipped, but the walk goes on to Directory2, whose 511
    // characters are read.
    setJasc("Paint Shop Pro 7", "Directory1", std::string(512, 'x'));
    setJasc("Paint Shop Pro 7", "Directory2", std::string(511, 'y'));
    EXPECT_EQ(foldersOf(GetPSPDirectories(false)), (std::vector<std::string>{std::string(511, 'y') + "\\"}));
}

// A failure inside one version's work is reported as "Jasc Section"; the
// entries made so far stay and the walk goes on with the next version. Only
// the walk's own set-up can fail outside a version, before anything is found.
TEST_F(PSPTest, JascSectionFailureKeepsEntriesAndGoesOn) {
    // Names this long do not fit in std::string's short-string storage, so building the folder
    // strings allocates and gives the sweep more points to fail at.
    setJasc("Paint Shop Pro 7", "Directory1", "C:\\Seven-with-a-long-folder-name");
    setJasc("Paint Shop Pro 8", "Directory1", "C:\\Eight-with-a-long-folder-name");
    bool sectionGoesOn = false;
    // The first lambda is the search run under each failure point; the second checks that run's
    // result, with n numbering the point and fired telling whether a failure was hit.
    sweepAllocationFailures(
        [] { return GetPSPDirectories(false); },
        [&](const PSPlugDirs& found, bool fired, int n) {
            // Boxes are taken on every run, including runs where nothing fired, so a box never
            // carries over into the next run's count.
            const std::vector<SeenBox> shown = takeBoxes();
            if (!fired) return;
            ASSERT_EQ(shown.size(), 1u) << "failure " << n;
            if (shown[0].caption == "C++ Exception: GetPSPDirectories") {
                // A failure reported under the searcher's own caption comes before any version was
                // read, so nothing has been found.
                EXPECT_TRUE(found.empty()) << "failure " << n;
            }
            // This caption with only version 8 left means version 7 failed and the walk still
            // reached version 8.
            if (shown[0].caption == "C++ Exception: Jasc Section" &&
                foldersOf(found) == std::vector<std::string>{"C:\\Eight-with-a-long-folder-name\\"})
                sectionGoesOn = true;
        });
    EXPECT_TRUE(sectionGoesOn);
}

// --- fixed keys ------------------------------------------------------------------

struct FixedCase {
    const char* label;
    std::function<PSPlugDirs()> search;
    std::string key;
    double version;
};

class FixedKeyTest : public PSPTest, public testing::WithParamInterface<FixedCase> {};

// No key, then the key with no sub-key, then a first sub-key without Dir all give nothing; only
// the first sub-key's Dir is ever read.
TEST_P(FixedKeyTest, ReadsTheFirstSubKeysDirOnly) {
    EXPECT_TRUE(GetParam().search().empty());
    reg.MakeKey(GetParam().key);
    EXPECT_TRUE(GetParam().search().empty());
    reg.SetText(GetParam().key + "\\B", "Dir", "C:\\Second");
    // A is written after B but is enumerated before it, so A is the first sub-key and B's Dir
    // stays unread.
    reg.MakeKey(GetParam().key + "\\A");
    EXPECT_TRUE(GetParam().search().empty()) << "the first sub-key has no Dir";
    reg.SetText(GetParam().key + "\\A", "Dir", "C:\\First");
    EXPECT_EQ(viewOf(GetParam().search()),
              (std::vector<EntryView>{{"Paint Shop Pro", GetParam().version, "C:\\First\\", 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Searchers, FixedKeyTest,
    testing::Values(FixedCase{"PSP8", GetPSP8Directories,
                              "HKCU\\Software\\JASC\\Paint Shop Pro 8\\FileLocations\\PlugIns", 8.0},
                    FixedCase{"PSP9", GetPSP9Directories,
                              "HKCU\\Software\\JASC\\Paint Shop Pro 9\\FileLocations\\PlugIns", 9.0},
                    FixedCase{"Studio", GetPSPStudioDirectories,
                              "HKCU\\Software\\Jasc\\Paint Shop Pro Studio 1\\FileLocations\\PlugIns", 1.0},
                    FixedCase{"Modern",
                              [] {
                                  return GetModernPSPDirectories("HKCU\\Software\\TarnwickModern",
                                                                 "Paint Shop Pro", 3.25);
                              },
                              "HKCU\\Software\\TarnwickModern", 3.25}),
    [](const testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.label); });

// --- the Corel generations ------------------------------------------------------------

TEST_F(PSPTest, CorelVersionsComeInListOrderWithTheirVersionText) {
    // Versions come from the key text: 12 reads as 12.0 and X5 as 15.0.
    setCorel(kCorelOld, "12", "C:\\Twelve");
    setCorel(kCorelOld, "X5", "C:\\X5");
    // X6 has the PlugIns\\0 key but no Dir value and X7 has an empty Dir; neither gives an entry.
    reg.MakeKey(kCorelOld + "\\X6\\FileLocations\\PlugIns\\0");
    setCorel(kCorelOld, "X7", "");
    EXPECT_EQ(viewOf(GetCorelPSPDirectories()),
              (std::vector<EntryView>{{"Paint Shop Pro", 12.0, "C:\\Twelve\\", 0},
                                      {"Paint Shop Pro", 15.0, "C:\\X5\\", 0}}));
    // Version 15.0 is at least 10, so it takes the newer vendor prefix and the X5 name from the
    // version table.
    EXPECT_EQ(GetCorelPSPDirectories()[1].getDisplayName(), "Corel Paint Shop Pro X5");
}

TEST_F(PSPTest, FirstCorelKeyThatExistsDecides) {
    setCorel(kCorelNew, "X9", "C:\\New");
    EXPECT_EQ(foldersOf(GetCorelPSPDirectories()), (std::vector<std::string>{"C:\\New\\"}));
    // Once kCorelOld exists it wins over kCorelNew, whose folder is no longer reported.
    setCorel(kCorelOld, "X4", "C:\\Old");
    EXPECT_EQ(foldersOf(GetCorelPSPDirectories()), (std::vector<std::string>{"C:\\Old\\"}));
    // The older key decides even when it yields nothing.
    reg.MakeKey(kCorelOld + "\\X3");
    // kCorelOld now has X3 with no FileLocations and X4 with an empty Dir, so nothing is found and
    // kCorelNew is still not read.
    setCorel(kCorelOld, "X4", "");
    EXPECT_TRUE(GetCorelPSPDirectories().empty());
}

TEST_F(PSPTest, CorelWithNoKeyInEitherViewFindsNothing) {
    reg.MakeKey("HKCU\\Software\\Corel\\Other");
    EXPECT_TRUE(GetCorelPSPDirectories().empty());
}

}  // namespace
