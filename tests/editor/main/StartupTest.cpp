// The start-up's plug-in folders: the four registry sources in order, then the program folder's
// direct subfolders.
#include "EditorTestSupport.h"

namespace {

// Registry keys made for one test and removed at its end (with the maker keys it had to create).
class TRegistryFixture {
public:
    ~TRegistryFixture()
    {
        for (auto it = FMade.rbegin(); it != FMade.rend(); ++it)
            RegDeleteTreeA(it->first, it->second.c_str());
    }
    // Sets a text value in Root\Key, making the key (and noting what it made).
    void SetText(HKEY Root, const std::string& Key, const std::string& Name, const std::string& Value)
    {
        HKEY h = Open(Root, Key);
        RegSetValueExA(h, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                       static_cast<DWORD>(Value.size() + 1));
        RegCloseKey(h);
    }
    void SetNumber(HKEY Root, const std::string& Key, const std::string& Name, DWORD Value)
    {
        HKEY h = Open(Root, Key);
        RegSetValueExA(h, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof Value);
        RegCloseKey(h);
    }
    void MakeKey(HKEY Root, const std::string& Key) { RegCloseKey(Open(Root, Key)); }

private:
    HKEY Open(HKEY Root, const std::string& Key)
    {
        // Note the first missing level of the path so that the whole new branch goes at the end.
        std::string path;
        size_t start = 0;
        while (true) {
            const size_t slash = Key.find('\\', start);
            path = Key.substr(0, slash);
            HKEY probe = nullptr;
            if (RegOpenKeyExA(Root, path.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS) {
                RegCloseKey(probe);
            } else {
                FMade.emplace_back(Root, path);
                break;
            }
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        return h;
    }
    std::vector<std::pair<HKEY, std::string>> FMade;
};

class StartupTest : public MainFormTest {
protected:
    TTempFolder Temp;
};

// Only the folders this test put in the registry (others of the machine may be listed too).
std::vector<std::string> Ours(const TFolderList& All, const std::string& Marker)
{
    std::vector<std::string> ours;
    for (const std::string& f : All)
        if (f.find(Marker) != std::string::npos)
            ours.push_back(f);
    return ours;
}

TEST_F(StartupTest, FoldersComeFromTheFourKeysInOrderThenTheProgramSubfolders)
{
    TRegistryFixture reg;
    const std::string m = "vcl-startup-marker";
    reg.SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvenor\\" + m + "-a1", "InstallPath", "C:\\" + m + "\\maker\\");
    reg.SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvenor\\" + m + "-a2", "InstallPath", "");
    reg.SetNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvenor\\" + m + "-a3", "InstallPath", 5);
    reg.MakeKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvenor\\" + m + "-a4");
    reg.SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Talvenor\\" + m + "-a5", "InstallPath", "%TEMP%\\" + m + "\\Env");
    reg.SetText(HKEY_CURRENT_USER, "SOFTWARE\\AFH Systems\\" + m + "-b", "InstallPath", "D:\\" + m + "\\afh");
    reg.SetText(HKEY_CURRENT_USER, "SOFTWARE\\ThePluginSite\\" + m + "-c", "InstallPath", "C:\\" + m + "\\maker\\");
    reg.SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\ThePluginSite\\" + m + "-d", "InstallPath", "E:\\" + m + "\\Site");
    const std::string program = Temp.Sub(m + "-program");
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
    EXPECT_EQ(folders.back(), program + "\\Sub");
}

TEST_F(StartupTest, AMissingKeyGivesNoFolders)
{
    EXPECT_TRUE(
        Form->ReadRegistryFolders(HKEY_CURRENT_USER, "\\SOFTWARE\\Orvella vcl no such key", "InstallPath").empty());
}

TEST_F(StartupTest, OnlyVisibleDirectSubfoldersAreListed)
{
    const std::string base = Temp.Sub("program");
    Temp.Sub("program\\One");
    Temp.Sub("program\\Two\\Deeper");
    const std::string hidden = Temp.Sub("program\\Hidden");
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    const std::string system = Temp.Sub("program\\System");
    SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    MakePlugin(base + "\\own.8bf", {{"Own", "Talvenor"}});

    for (const std::string& given : {base, base + "\\"}) {
        TFolderList found = Form->ListSubfolders(given);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{base + "\\One", base + "\\Two"})) << given;
    }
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
    Form->BuildFilterMenus(Form->ListSubfolders(base), false);
    EXPECT_EQ(Captions(GeneratedItems(Form->AdvPopupMenuFilters->Items(), 3)), std::vector<std::string>{"Sub"});
}

}  // namespace
