// The start-up's plug-in folders: the four registry sources in order, then the program folder's
// direct subfolders.
#include "EditorTestSupport.h"
#include "RegistrySandbox.h"

namespace {

class StartupTest : public MainFormTest {
protected:
    TTempFolder Temp;
};

// Only the folders this test put in the registry (others of the machine may be listed too).
std::vector<std::string> Ours(const TFolderList& All, const std::string& Marker)
{
    // Keeps the order and the duplicates of All, dropping only entries without Marker.
    std::vector<std::string> ours;
    for (const std::string& f : All)
        if (f.find(Marker) != std::string::npos)
            ours.push_back(f);
    return ours;
}

TEST_F(StartupTest, FoldersComeFromTheFourKeysInOrderThenTheProgramSubfolders)
{
    TRegistrySandbox reg;
    const std::string m = "vcl-startup-marker";
    // Under the maker's key, only a1 (text with a trailing backslash) and a5 (text holding an
    // environment variable) yield folders. The empty text of a2, the number of a3 and the missing
    // value of a4 give none.
    reg.SetText("HKLM\\SOFTWARE\\Talvenor\\" + m + "-a1", "InstallPath", "C:\\" + m + "\\maker\\");
    reg.SetText("HKLM\\SOFTWARE\\Talvenor\\" + m + "-a2", "InstallPath", "");
    reg.SetNumber("HKLM\\SOFTWARE\\Talvenor\\" + m + "-a3", "InstallPath", 5);
    reg.MakeKey("HKLM\\SOFTWARE\\Talvenor\\" + m + "-a4");
    reg.SetText("HKLM\\SOFTWARE\\Talvenor\\" + m + "-a5", "InstallPath", "%TEMP%\\" + m + "\\Env");
    // Each of the other three sources holds one folder. c repeats a1's path and is listed again,
    // so no duplicates are removed.
    reg.SetText("HKCU\\SOFTWARE\\AFH Systems\\" + m + "-b", "InstallPath", "D:\\" + m + "\\afh");
    reg.SetText("HKCU\\SOFTWARE\\ThePluginSite\\" + m + "-c", "InstallPath", "C:\\" + m + "\\maker\\");
    reg.SetText("HKLM\\SOFTWARE\\ThePluginSite\\" + m + "-d", "InstallPath", "E:\\" + m + "\\Site");
    const std::string program = Temp.Sub(m + "-program");
    // The program folder gets one subfolder, Sub, which must come last.
    Temp.Sub(m + "-program\\Sub");

    const TFolderList folders = GatherPluginFolders(*Form, program + "\\");
    EXPECT_EQ(Ours(folders, m), (std::vector<std::string>{
                                    "C:\\" + m + "\\maker\\",  // stored with its backslash
                                    "%TEMP%\\" + m + "\\Env",  // not expanded
                                    "D:\\" + m + "\\afh",
                                    "C:\\" + m + "\\maker\\",  // a second source names it again
                                    "E:\\" + m + "\\Site",
                                    program + "\\Sub",
                                }));
    // Subfolders come after every registry folder, including any folders the machine already
    // lists.
    EXPECT_EQ(folders.back(), program + "\\Sub");
}

TEST_F(StartupTest, AMissingKeyGivesNoFolders)
{
    // A missing key gives an empty list.
    EXPECT_TRUE(
        Form->ReadRegistryFolders(HKEY_CURRENT_USER, "\\SOFTWARE\\Orvella vcl no such key", "InstallPath").empty());
}

TEST_F(StartupTest, OnlyVisibleDirectSubfoldersAreListed)
{
    const std::string base = Temp.Sub("program");
    Temp.Sub("program\\One");
    Temp.Sub("program\\Two\\Deeper");
    const std::string hidden = Temp.Sub("program\\Hidden");
    // Hidden and system subfolders must be left out of the listing.
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    const std::string system = Temp.Sub("program\\System");
    SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    // A file in the base folder is not a folder, so it must not appear.
    MakePlugin(base + "\\own.8bf", {{"Own", "Talvenor"}});

    // With or without a trailing backslash, the listing is the same. It is sorted because its
    // order is not what is checked.
    for (const std::string& given : {base, base + "\\"}) {
        TFolderList found = Form->ListSubfolders(given);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{base + "\\One", base + "\\Two"})) << given;
    }
    // An absent base gives an empty list.
    EXPECT_TRUE(Form->ListSubfolders(base + "\\Absent").empty());
}

TEST_F(StartupTest, PluginsOfTheProgramFolderItselfAndTwoLevelsDownAreNotOffered)
{
    const std::string base = Temp.Sub("program");
    const std::string sub = Temp.Sub("program\\Filters");
    const std::string deep = Temp.Sub("program\\Filters\\Deeper");
    MakePlugin(base + "\\own.8bf", {{"Own", "Talvenor"}});
    MakePlugin(sub + "\\sub.8bf", {{"Sub", "Talvenor"}});
    MakePlugin(deep + "\\deep.8bf", {{"Deep", "Talvenor"}});
    // Only the direct subfolders are scanned. own.8bf lies above them and deep.8bf below them, so
    // only Sub is offered.
    Form->BuildFilterMenus(Form->ListSubfolders(base), false);
    EXPECT_EQ(Captions(GeneratedItems(Form->AdvPopupMenuFilters->Items(), 3)), std::vector<std::string>{"Sub"});
}

}  // namespace
