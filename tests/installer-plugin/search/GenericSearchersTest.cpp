// The single-value searchers and the version-text rule.
#include "Searchers.h"
#include "SearchSupport.h"

namespace {

// Registry paths the searchers read. kTestKey holds values the tests write for the generic lookup
// alone.
const std::string kSerifKey = "HKLM\\SOFTWARE\\Serif\\PhotoPlus\\6.0\\Directories";
const std::string kUfxKey = "HKCU\\Software\\Megalux\\UFX\\Preferences";
const std::string kUpKey = "HKCU\\Software\\Megalux\\UP\\Preferences";
const std::string kTestKey = "HKCU\\Software\\TarnwickSearchTest";

// --- GetGenericDirectories ---------------------------------------------------

TEST_F(SearchTest, GenericEntryCountsTheFolderAsReadAndStoresItWithBackslash) {
    const TTempFolder tree;
    tree.File("a.8bf");
    tree.File("sub\\b.8BF");
    reg.SetText(kTestKey, "Folder", tree.Path());
    // The folder is stored without a backslash and returned with one. Count 2 includes sub\b.8BF,
    // so the count descends into sub-folders and matches the extension regardless of case. The
    // last flag does not change this result.
    EXPECT_EQ(viewOf(GetGenericDirectories(kTestKey, "Folder", "Host", 3.5, false)),
              (std::vector<EntryView>{{"Host", 3.5, tree.Path() + "\\", 2}}));
    EXPECT_EQ(viewOf(GetGenericDirectories(kTestKey, "Folder", "Host", 3.5, true)),
              (std::vector<EntryView>{{"Host", 3.5, tree.Path() + "\\", 2}}));
}

TEST_F(SearchTest, GenericEntryForAFolderThatDoesNotExistCountsZero) {
    // A missing folder still yields an entry, with a count of 0. A path that already ends in a
    // backslash gets no second one.
    reg.SetText(kTestKey, "Folder", "C:\\No\\Such\\Folder\\");
    EXPECT_EQ(viewOf(GetGenericDirectories(kTestKey, "Folder", "Host", 1.0, false)),
              (std::vector<EntryView>{{"Host", 1.0, "C:\\No\\Such\\Folder\\", 0}}));
}

struct AbsentCase {
    const char* label;
    bool createKey;
    const char* valueName;
    std::string value;
};

class GenericAbsentTest : public SearchTest, public testing::WithParamInterface<AbsentCase> {};

TEST_P(GenericAbsentTest, GivesNoEntry) {
    if (GetParam().createKey) reg.SetText(kTestKey, GetParam().valueName, GetParam().value);
    // Four cases give no entry: a missing key, a value under another name, an empty value, and a
    // 600-character value, which is more than 512 bytes.
    EXPECT_TRUE(GetGenericDirectories(kTestKey, "Folder", "Host", 1.0, false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericAbsentTest,
    testing::Values(AbsentCase{"NoKey", false, "", ""}, AbsentCase{"NoValue", true, "Other", "C:\\x"},
                    AbsentCase{"EmptyValue", true, "Folder", ""},
                    AbsentCase{"ValueOver512Bytes", true, "Folder", std::string(600, 'x')}),
    [](const testing::TestParamInfo<AbsentCase>& info) { return std::string(info.param.label); });

// --- version-text rule --------------------------------------------------------------

TEST(VersionTextTest, NumberAtTheStartOrTheNamedLaterVersions) {
    // An exact "X" followed by one digit from 4 to 9 maps to 10 plus that digit, so "X5" gives 15.
    // Lowercase, trailing spaces, other digits or extra digits give 0. Any other text yields its
    // leading decimal number after skipping white space: "1.5E1x" gives 15, and "1e" stops before
    // the bare exponent and gives 1. Hexadecimal, infinity, NaN and texts with no number give 0.
    const std::pair<std::string, double> cases[] = {
        {"X4", 14.0},
        {"X5", 15.0},
        {"X6", 16.0},
        {"X7", 17.0},
        {"X8", 18.0},
        {"X9", 19.0},
        {"X", 0.0},
        {"X2", 0.0},
        {"X3", 0.0},
        {"X10", 0.0},
        {"x4", 0.0},
        {"X4 ", 0.0},
        {"9.0", 9.0},
        {"12.0", 12.0},
        {"7", 7.0},
        {" 7.5abc", 7.5},
        {"-2", -2.0},
        {"1e1", 10.0},
        {"Beta", 0.0},
        {"", 0.0},
        {"11.0.1", 11.0},
        {"nan", 0.0},
        {"NaN", 0.0},
        // Decimal notation only: no hexadecimal numbers, no infinities.
        {"0x10", 0.0},
        {"0X1p4", 0.0},
        {"inf", 0.0},
        {"Infinity", 0.0},
        {"-INF", 0.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"2e+", 2.0},
        {"+3", 3.0},
        {"\t 8", 8.0},
        {"1.5E1x", 15.0},
        {"-", 0.0},
        {".", 0.0},
        {"-.25", -0.25}};
    for (const auto& [text, version] : cases) EXPECT_EQ(versionFromText(text), version) << '"' << text << '"';
}

TEST_F(SearchTest, VersionTextBecomesTheEntrysVersion) {
    reg.SetText(kTestKey, "Folder", "C:\\Plugins");
    // "X5" becomes 15.0 through the rule above, while the display name is built from the host name
    // and the version text itself.
    const auto found = GetGenericDirectoriesForVersion(kTestKey, "Folder", "Paint Shop Pro", "X5", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].getVersion(), 15.0);
    EXPECT_EQ(found[0].getDisplayName(), "Corel Paint Shop Pro X5");
}

// --- Serif and Ultimate ------------------------------------------------------------------

TEST_F(SearchTest, SerifFindsPhotoPlus6) {
    // Three steps: no key gives nothing, an empty value gives nothing, and a real folder gives one
    // entry at version 6.0. The count is 0 because the folder does not exist.
    EXPECT_TRUE(GetSerifDirectories().empty());
    reg.SetText(kSerifKey, "PluginRootDir", "");
    EXPECT_TRUE(GetSerifDirectories().empty());
    reg.SetText(kSerifKey, "PluginRootDir", "C:\\Serif\\Plugins");
    EXPECT_EQ(viewOf(GetSerifDirectories()),
              (std::vector<EntryView>{{"Serif PhotoPlus 6.0", 6.0, "C:\\Serif\\Plugins\\", 0}}));
}

struct UltimateCase {
    const char* label;
    bool ufx;
    bool up;
    std::vector<EntryView> found;
};

class UltimateTest : public SearchTest, public testing::WithParamInterface<UltimateCase> {};

TEST_P(UltimateTest, UltimatePaintComesBeforeUltimateFx) {
    if (GetParam().ufx) reg.SetText(kUfxKey, "AdobeLoc", "C:\\UFX");
    // Each program's value name is read only under its own key, so the decoy under kUfxKey must
    // never appear in the result.
    if (GetParam().up) reg.SetText(kUpKey, "AdobeLoc999", "C:\\UP");
    // The value names are the programs' own: a neighbour's name is not read.
    reg.SetText(kUfxKey, "AdobeLoc999", "C:\\Wrong");
    EXPECT_EQ(viewOf(GetUltimateDirectories()), GetParam().found);
}

// The versions are fixed per program: 1.0 for the UFX entry and 2.0 for the UP entry. When both
// are present, UP is listed first.
const EntryView kUfx{"Megalux Ultimate FX", 1.0, "C:\\UFX\\", 0};
const EntryView kUp{"JTL Ultimate Paint", 2.0, "C:\\UP\\", 0};

INSTANTIATE_TEST_SUITE_P(Cases, UltimateTest,
                         testing::Values(UltimateCase{"None", false, false, {}},
                                         UltimateCase{"OnlyUltimateFx", true, false, {kUfx}},
                                         UltimateCase{"OnlyUltimatePaint", false, true, {kUp}},
                                         UltimateCase{"Both", true, true, {kUp, kUfx}}),
                         [](const testing::TestParamInfo<UltimateCase>& info) {
                             return std::string(info.param.label);
                         });

// --- failures -------------------------------------------------------------------------

// Wherever an allocation fails, the generic lookup shows one box and gives no
// entry or its one entry; nothing escapes.
TEST_F(SearchTest, GenericLookupContainsEveryFailure) {
    const TTempFolder tree;
    tree.File("plugin-with-a-long-file-name.8bf");
    tree.File("sub-folder-with-a-long-name\\b.8bf");
    reg.SetText(kTestKey, "Folder", tree.Path());
    const std::string key = kTestKey, value = "Folder", host = "Host";
    int failures = 0;
    bool walkFailureSeen = false;
    // The check gets the lookup's result, whether the injected failure fired, and its index n.
    // When none fired, the full entry and no box are expected.
    sweepAllocationFailures(
        [&] { return GetGenericDirectories(key, value, host, 1.0, false); },
        [&](const PSPlugDirs& found, bool fired, int n) {
            const std::vector<SeenBox> shown = takeBoxes();
            if (!fired) {
                EXPECT_EQ(viewOf(found), (std::vector<EntryView>{{"Host", 1.0, tree.Path() + "\\", 2}}));
                EXPECT_TRUE(shown.empty());
                return;
            }
            ++failures;
            ASSERT_EQ(shown.size(), 1u) << "failure " << n;
            EXPECT_TRUE(shown[0].caption == "C++ Exception: GetGenericDirectories" ||
                        shown[0].caption == "C++ Exception: regKeyExists")
                << shown[0].caption;
            // A box whose text starts with the count-walk prefix means the plug-in count failed,
            // and then the entry must be dropped.
            if (shown[0].text.rfind("PSPlugDir::countTypeOfFile - ", 0) == 0) {
                walkFailureSeen = true;
                EXPECT_TRUE(found.empty()) << "an entry whose count failed is not added";
            }
            EXPECT_LE(found.size(), 1u);
        });
    // At least one failure fired, and at least one of them hit the file count.
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(walkFailureSeen);
}

TEST_F(SearchTest, SerifHasNoHandlerForItsOwnTexts) {
    alloc_failure::Scope failing(1);
    // Unlike the generic lookup, GetSerifDirectories lets std::bad_alloc out to the caller.
    EXPECT_THROW((void)GetSerifDirectories(), std::bad_alloc);
}

}  // namespace
