// Every guarded searcher keeps every failure inside: wherever an allocation
// fails, exactly one box appears, under the searcher's own caption or that of
// an operation it calls, and the searcher still returns.
#include <functional>
#include <memory>
#include <set>

#include "Searchers.h"
#include "SearchSupport.h"

namespace {

struct GuardedCase {
    const char* label;
    // Returns whatever must stay alive while the sweep runs, such as the UleadIni that restores
    // the ini file once it is released.
    std::function<std::shared_ptr<void>(TRegistrySandbox&)> setUp;
    std::function<PSPlugDirs()> search;
    std::string ownName;
    std::set<std::string> calledNames;  // guarded operations it calls
    std::size_t entries;                // found when nothing fails
    bool silentWithoutRoom = false;     // may give up silently when the first buffer cannot be had
};

// Lets gtest print a case by its label instead of dumping the two std::function members.
void PrintTo(const GuardedCase& c, std::ostream* os) { *os << c.label; }

class SearcherFailureTest : public SearchTest, public testing::WithParamInterface<GuardedCase> {};

TEST_P(SearcherFailureTest, EveryFailureGivesOneBoxAndAReturn) {
    const GuardedCase& c = GetParam();
    // Holds the fixture until the test ends. The setup runs outside the sweep, so its own
    // allocations are never made to fail.
    const auto fixture = c.setUp(reg);
    bool ownSeen = false;
    sweepAllocationFailures(c.search, [&](const PSPlugDirs& found, bool fired, int n) {
        // Taking the boxes after every run keeps them from reaching TearDown, which then expects
        // none.
        const std::vector<SeenBox> shown = takeBoxes();
        if (!fired) {
            EXPECT_EQ(found.size(), c.entries);
            EXPECT_TRUE(shown.empty());
            return;
        }
        // Ulead only: when the very first allocation fails it may return nothing and show no box.
        if (shown.empty() && c.silentWithoutRoom && found.empty()) return;
        ASSERT_EQ(shown.size(), 1u) << "failure " << n;
        const std::string prefix = "C++ Exception: ";
        // rfind with a start position of 0 matches only at the very start, so this checks that the
        // caption begins with the prefix.
        ASSERT_EQ(shown[0].caption.rfind(prefix, 0), 0u) << shown[0].caption;
        const std::string name = shown[0].caption.substr(prefix.size());
        // Records that at least one failure fell inside the searcher's own code rather than in an
        // operation it calls.
        ownSeen |= name == c.ownName;
        EXPECT_TRUE(name == c.ownName || c.calledNames.count(name)) << name << ", failure " << n;
        EXPECT_FALSE(shown[0].owned);
        // A failed run may lose entries but never adds any.
        EXPECT_LE(found.size(), c.entries);
    });
    EXPECT_TRUE(ownSeen) << c.ownName;
}

// Operations whose boxes a searcher may show instead of its own. Registry failures appear under
// regKeyExists or getRegSubKeys.
const std::set<std::string> kRegistry = {"regKeyExists", "getRegSubKeys"};
const std::set<std::string> kRegistryAndGeneric = {"regKeyExists", "getRegSubKeys", "GetGenericDirectories"};

std::shared_ptr<void> none() { return nullptr; }

// Built before the sweep: the caller's own texts are not the searcher's to guard.
const std::string kPSP9Key = "HKCU\\Software\\JASC\\Paint Shop Pro 9\\FileLocations\\PlugIns";
const std::string kPSPHost = "Paint Shop Pro";

INSTANTIATE_TEST_SUITE_P(
    Searchers, SearcherFailureTest,
    testing::Values(
        GuardedCase{
            "PhotoshopElements",
            [](TRegistrySandbox& reg) {
                // Two entries: one under the machine key's PluginPath default value, one from the
                // user key's PlugInDirectory.
                reg.SetText("HKLM\\SOFTWARE\\Adobe\\Photoshop Elements\\6.0\\PluginPath", "", "C:\\M6");
                reg.SetText("HKCU\\Software\\Adobe\\Photoshop Elements\\7.0", "PlugInDirectory", "C:\\U7");
                return none();
            },
            [] { return GetPhotoshopElementsDirectories(false); }, "GetPhotoshopElementsDirectories",
            kRegistryAndGeneric, 2},
        GuardedCase{"ModernPSP",
                    [](TRegistrySandbox& reg) {
                        reg.SetText("HKCU\\Software\\JASC\\Paint Shop Pro 9\\FileLocations\\PlugIns\\0",
                                    "Dir", "C:\\Nine");
                        return none();
                    },
                    [] { return GetModernPSPDirectories(kPSP9Key, kPSPHost, 9.0); },
                    "GetModernPSPDirectories", kRegistryAndGeneric, 1},
        GuardedCase{"CorelPSP",
                    [](TRegistrySandbox& reg) {
                        reg.SetText("HKCU\\Software\\Corel\\PaintShop Pro\\X5\\FileLocations\\PlugIns\\0",
                                    "Dir", "C:\\X5");
                        return none();
                    },
                    [] { return GetCorelPSPDirectories(); }, "GetCorelPSPDirectories", kRegistryAndGeneric,
                    1},
        GuardedCase{"PhotoLine",
                    [](TRegistrySandbox& reg) {
                        reg.SetText("HKCU\\Software\\Computerinsel\\PhotoLine\\Settings", "PlugInPathNew1",
                                    "0001C:\\PhotoLine");
                        return none();
                    },
                    [] { return GetPhotoLine32Directories(); }, "GetPhotoLine32Directories", kRegistry, 1},
        GuardedCase{"Ulead",
                    [](TRegistrySandbox&) {
                        // The ini holds two plug-in folders, hence two entries. With no called
                        // names, every box for this searcher must carry its own caption.
                        return std::static_pointer_cast<void>(std::make_shared<UleadIni>(
                            "[PLUG IN]\r\nPLUGINDIR1=C:\\Ulead\\One\r\nPLUGINDIR2=C:\\Ulead\\Two\r\n"));
                    },
                    [] { return GetUleadDirectories(); },
                    "GetUleadDirectories",
                    {},
                    2,
                    true}),
    [](const testing::TestParamInfo<GuardedCase>& info) { return std::string(info.param.label); });

}  // namespace
