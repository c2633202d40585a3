// Registry access by registry path, on real keys of the prefix.
#include <algorithm>
#include <cctype>

#include "AllocationFailure.h"
#include "Registry.h"
#include "SearchSupport.h"

namespace {

// Both test keys are among those SearchTest::SetUp requires to be absent, so every value read here
// was written by the test itself.
const std::string kMachineKey = "HKLM\\SOFTWARE\\TarnwickSearchTest";
const std::string kUserKey = "HKCU\\Software\\TarnwickSearchTest";

// --- root prefix -------------------------------------------------------------

struct PathCase {
    const char* label;
    std::string path;
    bool names;  // whether the path names the test key
};

// Gives both test keys a "Folder" value and one "Child" sub-key, so a path that names a key yields
// exactly that value and that one sub-key.
class RootPrefixTest : public SearchTest, public testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        reg.SetText(kMachineKey, "Folder", "C:\\machine");
        reg.MakeKey(kMachineKey + "\\Child");
        reg.SetText(kUserKey, "Folder", "C:\\user");
        reg.MakeKey(kUserKey + "\\Child");
    }
};

// Each accepted path must name the key, the value and the sub-key alike, and each rejected one
// must name none of them.
TEST_P(RootPrefixTest, OnlyTheTwoExactPrefixesNameAKey) {
    const PathCase& c = GetParam();
    EXPECT_EQ(regKeyExists(c.path), c.names);
    EXPECT_EQ(regValueExists(c.path, "Folder"), c.names);
    // The value is chosen by the prefix's letters: "HKLM…" has 'K' at 1 and 'L' at 2 and gets the
    // machine value, while "HKCU…" has 'C' at 2 and gets the user value. When the path names
    // nothing the index test is never reached and the value is empty.
    const std::string expectedValue = !c.names                               ? ""
                                      : c.path[1] == 'K' && c.path[2] == 'L' ? "C:\\machine"
                                                                             : "C:\\user";
    EXPECT_EQ(getRegValue(c.path, "Folder"), expectedValue);
    EXPECT_EQ(getRegSubKeys(c.path),
              c.names ? std::vector<std::string>{"Child"} : std::vector<std::string>{});
}

// Only the upper-case "HKLM\" and "HKCU\" prefixes are accepted. Lower or mixed case, the
// spelled-out root, HKCR, a forward slash or a missing backslash all name no key, although each
// would reach a real key in the registry.
INSTANTIATE_TEST_SUITE_P(
    Paths, RootPrefixTest,
    testing::Values(PathCase{"Machine", kMachineKey, true}, PathCase{"User", kUserKey, true},
                    PathCase{"LowerCasePrefix", "hklm\\SOFTWARE\\TarnwickSearchTest", false},
                    PathCase{"MixedCasePrefix", "HKcu\\Software\\TarnwickSearchTest", false},
                    PathCase{"RootSpelledOut", "HKEY_LOCAL_MACHINE\\SOFTWARE\\TarnwickSearchTest", false},
                    PathCase{"ClassesRoot", "HKCR\\SOFTWARE\\TarnwickSearchTest", false},
                    PathCase{"ForwardSlash", "HKLM/SOFTWARE\\TarnwickSearchTest", false},
                    PathCase{"NoBackslash", "HKLMSOFTWARE\\TarnwickSearchTest", false}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// A path no longer than the bare prefix names no key, lists nothing and reads empty text, without
// a box. The prefix with its backslash opens the root itself.
TEST_F(SearchTest, ShortPathsNameNoKeyButThePrefixAloneNamesTheRoot) {
    for (const char* path : {"", "H", "HKLM", "HKCU"}) {
        EXPECT_FALSE(regKeyExists(path)) << path;
        EXPECT_TRUE(getRegSubKeys(path).empty()) << path;
        EXPECT_EQ(getRegValue(path, ""), "") << path;
    }
    EXPECT_TRUE(regKeyExists("HKLM\\"));
    EXPECT_TRUE(regKeyExists("HKCU\\"));
    std::vector<std::string> roots = getRegSubKeys("HKLM\\");
    // The names are lower-cased first because the registry keeps key names without regard to case,
    // so the spelling of "SOFTWARE" that comes back is not fixed.
    for (std::string& name : roots) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    EXPECT_NE(std::find(roots.begin(), roots.end(), "software"), roots.end());
}

// --- values --------------------------------------------------------------------

struct ValueCase {
    const char* label;
    DWORD type;
    std::string data;  // stored exactly as given
    bool present;
    std::string text;
};

// Appends the terminating zero that text data carries in the registry. For example, "ab" is stored
// as the three bytes 'a', 'b', 0.
std::string withZero(const std::string& text) { return std::string(text.c_str(), text.size() + 1); }

class RegistryValueTest : public SearchTest, public testing::WithParamInterface<ValueCase> {};

// The data is written raw with the given type, so each case fixes exactly how many bytes the
// reader meets and whether a zero ends them.
TEST_P(RegistryValueTest, ReadsUpTo512BytesAsText) {
    const ValueCase& c = GetParam();
    reg.SetRaw(kUserKey, "Value", c.type, c.data);
    EXPECT_EQ(regValueExists(kUserKey, "Value"), c.present);
    EXPECT_EQ(getRegValue(kUserKey, "Value"), c.text);
}

// k511 with its zero fills exactly 512 bytes and is read. k512 with its zero is 513 bytes, one
// more than the reader takes, so that value counts as absent and reads empty.
const std::string k511(511, 'a');
const std::string k512(512, 'b');

// The type never changes how the bytes are read: the value is read as text up to the first zero
// byte or the end of the data. So a DWORD gives "A", binary data stops at its zero, multi-text
// gives its first string and %WINDIR% stays unexpanded.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryValueTest,
    testing::Values(ValueCase{"Text", REG_SZ, withZero("C:\\Plugins"), true, "C:\\Plugins"},
                    ValueCase{"Text511Chars", REG_SZ, withZero(k511), true, k511},
                    ValueCase{"Text512CharsIsAbsent", REG_SZ, withZero(k512), false, ""},
                    ValueCase{"Text513CharsIsAbsent", REG_SZ, withZero(k512 + "c"), false, ""},
                    // 512 bytes without a terminating zero: read whole, and not a byte beyond.
                    ValueCase{"Binary512BytesWithoutZero", REG_BINARY, k512, true, k512},
                    ValueCase{"Binary511BytesWithoutZero", REG_BINARY, k511, true, k511},
                    ValueCase{"EmptyText", REG_SZ, std::string(1, '\0'), true, ""},
                    ValueCase{"EmptyData", REG_BINARY, std::string(), true, ""},
                    ValueCase{"DwordReadsAsText", REG_DWORD, std::string("A\0\0\0", 4), true, "A"},
                    ValueCase{"ExpandableStaysUnexpanded", REG_EXPAND_SZ, withZero("%WINDIR%\\Plugins"), true,
                              "%WINDIR%\\Plugins"},
                    ValueCase{"BinaryStopsAtZero", REG_BINARY, std::string("ab\0cd", 5), true, "ab"},
                    ValueCase{"MultiTextGivesTheFirst", REG_MULTI_SZ, std::string("one\0two\0\0", 9), true,
                              "one"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

// A DWORD of 65 is stored little-endian as 65, 0, 0, 0. Read as text, the first byte is 'A' and
// the zero after it ends the string.
TEST_F(SearchTest, DwordValueOf65ReadsA) {
    reg.SetNumber(kUserKey, "Number", 65);
    EXPECT_TRUE(regValueExists(kUserKey, "Number"));
    EXPECT_EQ(getRegValue(kUserKey, "Number"), "A");
}

// An empty value name means the key's default value. A key that has none reports it absent and
// reads empty.
TEST_F(SearchTest, EmptyValueNameReadsTheDefaultValue) {
    reg.MakeKey(kUserKey + "\\NoDefault");
    EXPECT_FALSE(regValueExists(kUserKey + "\\NoDefault", ""));
    EXPECT_EQ(getRegValue(kUserKey + "\\NoDefault", ""), "");
    reg.SetText(kUserKey + "\\WithDefault", "", "C:\\Default");
    EXPECT_TRUE(regValueExists(kUserKey + "\\WithDefault", ""));
    EXPECT_EQ(getRegValue(kUserKey + "\\WithDefault", ""), "C:\\Default");
}

// "Silently" means no box: TearDown expects none here, so any box shown would fail the test.
TEST_F(SearchTest, MissingKeyOrValueIsAbsentSilently) {
    reg.SetText(kUserKey, "Present", "x");
    EXPECT_FALSE(regValueExists(kUserKey, "Missing"));
    EXPECT_EQ(getRegValue(kUserKey, "Missing"), "");
    EXPECT_FALSE(regKeyExists(kUserKey + "\\Missing"));
    EXPECT_FALSE(regValueExists(kUserKey + "\\Missing", "Present"));
    EXPECT_EQ(getRegValue(kUserKey + "\\Missing", "Present"), "");
}

// --- sub-keys ------------------------------------------------------------------

TEST_F(SearchTest, SubKeysThatDoNotOpenAreLeftOutAndTheWalkGoesOn) {
    // Bravo is a link whose target is missing, so it lists but does not open. The walk skips it
    // and goes on, keeping Alpha and Charlie in order.
    reg.MakeKey(kUserKey + "\\Alpha");
    reg.MakeDanglingLink(kUserKey + "\\Bravo");
    reg.MakeKey(kUserKey + "\\Charlie");
    EXPECT_EQ(getRegSubKeys(kUserKey), (std::vector<std::string>{"Alpha", "Charlie"}));
}

TEST_F(SearchTest, KeyWithoutSubKeysOrMissingKeyListsNothing) {
    reg.MakeKey(kUserKey);
    EXPECT_TRUE(getRegSubKeys(kUserKey).empty());
    EXPECT_TRUE(getRegSubKeys(kUserKey + "\\Missing").empty());
}

// --- registry views ----------------------------------------------------------------
// Fixtures write the view they mean, so these hold in the 32-bit and the 64-bit build alike.

constexpr bool kProcessIs64Bit = sizeof(void*) == 8;

// The fixture writes into the 64-bit view. Passing true makes every reading function look in that
// view, whatever the bitness of this process.
TEST_F(SearchTest, SixtyFourBitFlagSeesThe64BitView) {
    reg.SetText(kMachineKey, "Folder", "C:\\native", KEY_WOW64_64KEY);
    reg.MakeKey(kMachineKey + "\\Sub", KEY_WOW64_64KEY);
    EXPECT_TRUE(regKeyExists(kMachineKey, true));
    EXPECT_TRUE(regValueExists(kMachineKey, "Folder", true));
    EXPECT_EQ(getRegValue(kMachineKey, "Folder", true), "C:\\native");
    EXPECT_EQ(getRegSubKeys(kMachineKey, true), std::vector<std::string>{"Sub"});
    // Without the flag this process reads its own view: the 64-bit one only in a 64-bit process.
    EXPECT_EQ(regKeyExists(kMachineKey, false), kProcessIs64Bit);
    // Without the flag a 32-bit process is redirected to the 32-bit view, where nothing was
    // written.
    EXPECT_EQ(getRegValue(kMachineKey, "Folder", false), kProcessIs64Bit ? "C:\\native" : "");
}

// A key written to the 32-bit view is not at its plain path in the 64-bit view. With the flag it
// is found under WOW6432Node instead.
TEST_F(SearchTest, KeysOfThe32BitViewLiveUnderWow6432Node) {
    reg.SetText(kMachineKey, "Folder", "C:\\wow", KEY_WOW64_32KEY);
    EXPECT_FALSE(regKeyExists(kMachineKey, true));
    // Without the flag a 32-bit process reads the 32-bit view.
    EXPECT_EQ(regKeyExists(kMachineKey, false), !kProcessIs64Bit);
    EXPECT_EQ(getRegValue(kMachineKey, "Folder", false), kProcessIs64Bit ? "" : "C:\\wow");
    const std::string redirected = "HKLM\\SOFTWARE\\WOW6432Node\\TarnwickSearchTest";
    EXPECT_TRUE(regKeyExists(redirected, true));
    EXPECT_EQ(getRegValue(redirected, "Folder", true), "C:\\wow");
}

// --- exception boxes -----------------------------------------------------------

TEST_F(SearchTest, ValueFunctionsReportFailuresUnderOneCaption) {
    reg.SetText(kUserKey, "Folder", "C:\\Plugins");
    const std::string path = kUserKey;  // long enough to allocate when split
    {
        // Making the first allocation fail: each function must return its "absent" answer and show
        // one box instead of letting the failure out.
        alloc_failure::Scope failing(1);
        EXPECT_FALSE(regKeyExists(path));
    }
    {
        alloc_failure::Scope failing(1);
        EXPECT_FALSE(regValueExists(path, "Folder"));
    }
    {
        alloc_failure::Scope failing(1);
        EXPECT_EQ(getRegValue(path, "Folder"), "");
    }
    // All three functions report under the regKeyExists caption, so three identical boxes are
    // expected. TearDown compares them in the order they were shown.
    for (int i = 0; i < 3; ++i) expectBox("regKeyExists", "std::bad_alloc");
}

// Every allocation of the sub-key walk fails in turn: each time one box, and
// the names gathered before the failure come back.
TEST_F(SearchTest, SubKeyWalkReturnsTheNamesGatheredBeforeAFailure) {
    // Each name is longer than twenty characters. The order here is the order getRegSubKeys is
    // expected to give them in.
    const std::vector<std::string> all = {"AlphaAlphaAlphaAlpha", "BravoBravoBravoBravo",
                                          "CharlieCharlieCharlie"};
    for (const std::string& name : all) reg.MakeKey(kUserKey + "\\" + name);
    const std::string path = kUserKey;
    bool sawPartial = false;
    // Allocation n fails on pass n. The first pass on which no failure fires must return all three
    // names, and that ends the loop.
    for (int n = 1;; ++n) {
        std::vector<std::string> names;
        bool fired = false;
        {
            alloc_failure::Scope failing(n);
            names = getRegSubKeys(path);
            fired = alloc_failure::fired();
        }
        if (!fired) {
            EXPECT_EQ(names, all);
            break;
        }
        expectBox("getRegSubKeys", "std::bad_alloc");
        // After a failure the result is a proper prefix of the full list: the names gathered
        // before it, in order.
        ASSERT_LT(names.size(), all.size());
        EXPECT_TRUE(std::equal(names.begin(), names.end(), all.begin())) << "failure " << n;
        sawPartial = sawPartial || !names.empty();
        // Bounds the sweep, so a walk that keeps allocating cannot loop forever.
        ASSERT_LT(n, 100);
    }
    // At least one failure must fall after a name was already gathered. Otherwise partial results
    // were never really tested.
    EXPECT_TRUE(sawPartial);
}

}  // namespace
