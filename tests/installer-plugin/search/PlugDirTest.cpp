// Host entries: version names, display names, folders, copying and ordering.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "PSPlugDir.h"
#include "SearchSupport.h"

namespace {

// Returns a plain entry that holds a name, a version, a folder and a plugin count, although a
// plain entry has no setter for the count.
PSPlugDir entry(const std::string& name, double version, int plugins, const std::string& folder = "C:\\P\\") {
    // Built by a subclass-free route: the Default constructor keeps the folder
    // as given; the count is set by assignment from an entry that carries it.
    struct WithCount : PSPlugDir {
        // The setters run here, so folder A in the ordering cases is stored as A\\.
        WithCount(const std::string& n, double v, const std::string& f, int c) : count(c) {
            setName(n);
            setVersion(v);
            setDirectory(f);
        }
        int getPluginCount() const override { return count; }
        int count;
    };
    // The copy constructor reads the source through its getters (see
    // CopyReadsTheSourceThroughItsGetters), so the returned plain entry keeps the overridden count
    // after the WithCount object is gone.
    return PSPlugDir(WithCount(name, version, folder, plugins));
}

// --- version names ----------------------------------------------------------------

struct VersionCase {
    double version;
    const char* plain;
    const char* photoshop;
    const char* psp;
};

class VersionNameTest : public testing::TestWithParam<VersionCase> {};

// Each table truncates the version to a whole number and covers 1 up to below 20; zero, negatives,
// 20, NaN and infinity give the unrecognized text.
TEST_P(VersionNameTest, TablesCoverOneToBelowTwenty) {
    const PSPlugDir dir;
    EXPECT_EQ(dir.getVersionName(GetParam().version), GetParam().plain);
    EXPECT_EQ(dir.getPhotoshopVersionName(GetParam().version), GetParam().photoshop);
    EXPECT_EQ(dir.getPSPVersionName(GetParam().version), GetParam().psp);
}

constexpr const char* kNone = "Unrecognized version";

INSTANTIATE_TEST_SUITE_P(
    Edges, VersionNameTest,
    testing::Values(VersionCase{0.0, kNone, kNone, kNone}, VersionCase{0.5, kNone, kNone, kNone},
                    VersionCase{0.9999999, kNone, kNone, kNone}, VersionCase{-3.0, kNone, kNone, kNone},
                    VersionCase{1.0, "1", "1", "1"}, VersionCase{7.999, "7", "7", "7"},
                    VersionCase{8.0, "8", "CS", "8"}, VersionCase{9.5, "9", "CS2", "9"},
                    VersionCase{10.0, "10", "CS3", "X"}, VersionCase{11.0, "11", "CS4", "XI"},
                    VersionCase{12.0, "12", "CS5", "X2"}, VersionCase{13.9, "13", "CS6", "X3"},
                    VersionCase{14.0, "14", "CS7", "X4"}, VersionCase{18.5, "18", "CS11", "X8"},
                    VersionCase{19.999, "19", "CS12", "X9"}, VersionCase{20.0, kNone, kNone, kNone},
                    VersionCase{std::nan(""), kNone, kNone, kNone},
                    VersionCase{std::numeric_limits<double>::infinity(), kNone, kNone, kNone}));

// --- display names -------------------------------------------------------------------

struct DisplayCase {
    std::string name;
    double version;
    std::string display;
};

class DisplayNameTest : public testing::TestWithParam<DisplayCase> {};

// Only the two exact host names get a vendor prefix and a version name; a trailing space, another
// case or any other name is returned unchanged, with no version.
TEST_P(DisplayNameTest, PrefixesOnlyTheExactHostNames) {
    PSPlugDir dir;
    dir.setName(GetParam().name);
    dir.setVersion(GetParam().version);
    EXPECT_EQ(dir.getDisplayName(), GetParam().display);
}

// The Paint Shop Pro name switches prefix at version 10: 9.99 truncates to 9 and keeps the older
// prefix, while 10.0 takes the newer one and the X name.
INSTANTIATE_TEST_SUITE_P(
    Hosts, DisplayNameTest,
    testing::Values(DisplayCase{"Photoshop", 10.0, "Adobe Photoshop CS3"},
                    DisplayCase{"Photoshop", 7.999, "Adobe Photoshop 7"},
                    DisplayCase{"Photoshop", 20.0, "Adobe Photoshop Unrecognized version"},
                    DisplayCase{"Paint Shop Pro", 9.99, "JASC Paint Shop Pro 9"},
                    DisplayCase{"Paint Shop Pro", 10.0, "Corel Paint Shop Pro X"},
                    DisplayCase{"Paint Shop Pro", 11.0, "Corel Paint Shop Pro XI"},
                    DisplayCase{"Paint Shop Pro", 12.0, "Corel Paint Shop Pro X2"},
                    DisplayCase{"Paint Shop Pro", 0.0, "JASC Paint Shop Pro Unrecognized version"},
                    DisplayCase{"Photoshop Elements", 6.0, "Photoshop Elements"},
                    DisplayCase{"photoshop", 10.0, "photoshop"},
                    DisplayCase{"Photoshop ", 10.0, "Photoshop "},
                    DisplayCase{"Paint Shop Pro ", 12.0, "Paint Shop Pro "},
                    DisplayCase{"PhotoLine 32", 10.5, "PhotoLine 32"}, DisplayCase{"", 3.0, ""}));

// The version names are reached through the entry's virtual slots.
TEST(PlugDirVirtualTest, DisplayNameUsesTheOverriddenVersionName) {
    // Overriding only the version-name method is enough to change the display name, so
    // getDisplayName reaches it through the virtual call.
    struct Renamed : PSPlugDir {
        std::string getPhotoshopVersionName(double) const override { return "Next"; }
    } dir;
    dir.setName("Photoshop");
    EXPECT_EQ(dir.getDisplayName(), "Adobe Photoshop Next");
}

// --- folders ------------------------------------------------------------------------

TEST(PlugDirFolderTest, SetDirectoryEndsTheFolderWithOneBackslash) {
    // A backslash is added only when the last character is not one already: a forward slash gets
    // one, a doubled backslash is kept as it is, and spaces are not trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Plugins\\", "C:\\Plugins\\"},    {"C:\\", "C:\\"}, {"C:\\Plugins", "C:\\Plugins\\"},
        {"C:/Plugins/", "C:/Plugins/\\"},      {" x ", " x \\"}, {"\\", "\\"},
        {"C:\\Plugins\\\\", "C:\\Plugins\\\\"}};
    for (const auto& [given, stored] : cases) {
        PSPlugDir dir;
        dir.setDirectory(given);
        EXPECT_EQ(dir.getDirectory(), stored) << given;
    }
}

// setDirectory throws std::out_of_range for an empty folder before changing anything, so the
// earlier folder stays.
TEST(PlugDirFolderTest, EmptyFolderIsRefusedAndTheOldOneKept) {
    PSPlugDir dir;
    dir.setDirectory("C:\\Old");
    try {
        dir.setDirectory("");
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
    EXPECT_EQ(dir.getDirectory(), "C:\\Old\\");
}

TEST(PlugDirFolderTest, DefaultEntryKeepsItsFolderAsGiven) {
    // This constructor stores the folder exactly as given, without adding a backslash.
    const PSPlugDir dir("Default", 0.0f, "C:\\Program Files\\Host");
    EXPECT_EQ(dir.getName(), "Default");
    EXPECT_EQ(dir.getVersion(), 0.0);
    EXPECT_EQ(dir.getDirectory(), "C:\\Program Files\\Host");
    EXPECT_EQ(dir.getPluginCount(), 0);
    // 10.5f is exact in a float, so the stored version compares equal to 10.5.
    EXPECT_EQ(PSPlugDir("X", 10.5f, "").getVersion(), 10.5);
}

// --- copying goes through the getters and setters ------------------------------------------

struct Recording : PSPlugDir {
    // Records each setter call in order, then stores the value through the base setter.
    std::vector<std::string> calls;
    void setName(const std::string& n) override {
        calls.push_back("setName");
        PSPlugDir::setName(n);
    }
    void setVersion(double v) override {
        calls.push_back("setVersion");
        PSPlugDir::setVersion(v);
    }
    void setDirectory(const std::string& d) override {
        calls.push_back("setDirectory");
        PSPlugDir::setDirectory(d);
    }
};

// Every getter returns a constant, so any value seen in a copy must have come through a getter.
struct Presenting : PSPlugDir {
    std::string getName() const override { return "Shown"; }
    double getVersion() const override { return 4.5; }
    std::string getDirectory() const override { return "C:\\Shown"; }
    int getPluginCount() const override { return 9; }
};

TEST(PlugDirCopyTest, CopyReadsTheSourceThroughItsGetters) {
    const Presenting source;
    // The copy constructor takes each field, the count included, from the source's getters.
    const PSPlugDir copy(source);
    EXPECT_EQ(copy.getName(), "Shown");
    EXPECT_EQ(copy.getVersion(), 4.5);
    EXPECT_EQ(copy.getDirectory(), "C:\\Shown");  // stored unchanged by the copy constructor
    EXPECT_EQ(copy.getPluginCount(), 9);
}

TEST(PlugDirCopyTest, AssignmentStoresThroughTheTargetsSetters) {
    const Presenting source;
    Recording target;
    // The cast picks PSPlugDir's assignment operator, which stores the name, version and folder
    // through the target's virtual setters in that order; the count arrives without any setter
    // call.
    static_cast<PSPlugDir&>(target) = source;
    EXPECT_EQ(target.calls, (std::vector<std::string>{"setName", "setVersion", "setDirectory"}));
    EXPECT_EQ(target.getDirectory(), "C:\\Shown\\");  // assigned folders get their backslash
    EXPECT_EQ(target.getPluginCount(), 9);
}

TEST(PlugDirCopyTest, AssigningAnEntryWithoutFolderFails) {
    const PSPlugDir empty;
    PSPlugDir target;
    // Assignment goes through setDirectory, so a source with an empty folder throws
    // std::out_of_range.
    EXPECT_THROW(target = empty, std::out_of_range);
    PSPlugDir self;
    self.setDirectory("C:\\Self");
    // Self-assignment leaves the folder as it was, with a single backslash.
    self = self;
    EXPECT_EQ(self.getDirectory(), "C:\\Self\\");
}

// --- ordering -----------------------------------------------------------------------

struct OrderCase {
    const char* label;
    PSPlugDir a;
    PSPlugDir b;
    bool aBeforeB;
};

class OrderingTest : public testing::TestWithParam<OrderCase> {};

// An exact, case-sensitive Default name goes first. Otherwise fewer plugins comes first, then the
// lower version. On a full tie, any name other than Photoshop goes before a Photoshop entry, and
// equal entries are not less than each other.
TEST_P(OrderingTest, DecidesByDefaultThenCountThenVersionThenPhotoshopLast) {
    EXPECT_EQ(GetParam().a < GetParam().b, GetParam().aBeforeB);
}

// In DefaultIsCaseSensitive, the lower-case default is not the special name; counts and versions
// tie at 0, so the rule for other names puts it first.
INSTANTIATE_TEST_SUITE_P(
    Steps, OrderingTest,
    testing::Values(
        OrderCase{"DefaultFirst", PSPlugDir("Default", 0, "D"), entry("Photoshop", 1, 0), true},
        OrderCase{"DefaultNotAfter", entry("Photoshop", 1, 0), PSPlugDir("Default", 0, "D"), false},
        OrderCase{"TwoDefaults", PSPlugDir("Default", 0, "D"), PSPlugDir("Default", 0, "E"), false},
        OrderCase{"DefaultIsCaseSensitive", entry("default", 0, 0), entry("Photoshop", 0, 0), true},
        OrderCase{"FewerPlugins", entry("Photoshop", 19, 3), entry("Paint Shop Pro", 1, 4), true},
        OrderCase{"MorePlugins", entry("Paint Shop Pro", 1, 4), entry("Photoshop", 19, 3), false},
        OrderCase{"NegativeCount", entry("A", 1, -1), entry("B", 1, 0), true},
        OrderCase{"LowerVersion", entry("Photoshop", 9, 5), entry("Paint Shop Pro", 10, 5), true},
        OrderCase{"HigherVersion", entry("Paint Shop Pro", 10, 5), entry("Photoshop", 9, 5), false},
        OrderCase{"OtherBeforePhotoshop", entry("Paint Shop Pro", 10, 5), entry("Photoshop", 10, 5), true},
        OrderCase{"PhotoshopNotBeforeOther", entry("Photoshop", 10, 5), entry("Paint Shop Pro", 10, 5),
                  false},
        OrderCase{"TwoPhotoshops", entry("Photoshop", 10, 5, "A"), entry("Photoshop", 10, 5, "B"), false},
        OrderCase{"TwoOthers", entry("Ulead", 0, 5, "A"), entry("Serif", 0, 5, "B"), false}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.label); });

TEST(OrderingSortTest, SortsTheHostsIntoDefaultThenRisingCount) {
    // Default comes first, then the counts 5, 5 and 20; the two entries with 5 are ordered by
    // version, 9.0 before 10.0.
    PSPlugDirs list = {entry("Photoshop", 10.0, 5), entry("Paint Shop Pro", 9.0, 5),
                       PSPlugDir("Default", 0.0f, "C:\\Default"), entry("Photoshop Elements", 6.0, 20)};
    std::sort(list.begin(), list.end());
    std::vector<std::string> names;
    for (const PSPlugDir& dir : list) names.push_back(dir.getName());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Default", "Paint Shop Pro", "Photoshop", "Photoshop Elements"}));
}

}  // namespace
