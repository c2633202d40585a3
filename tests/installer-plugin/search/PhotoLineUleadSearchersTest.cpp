// The PhotoLine 32 searcher (one registry value) and the Ulead searcher (its ini file).
#include "Searchers.h"
#include "SearchSupport.h"

namespace {

// GetPhotoLine32Directories reads the single value PlugInPathNew1 under this key.
const std::string kPhotoLine = "HKCU\\Software\\Computerinsel\\PhotoLine\\Settings";

// --- PhotoLine 32 --------------------------------------------------------------

struct PhotoLineCase {
    const char* label;
    std::string value;
    std::vector<std::string> folders;
};

class PhotoLineTest : public SearchTest, public testing::WithParamInterface<PhotoLineCase> {};

// Every entry gets the same fixed name and version 10.5, whatever the value holds.
TEST_P(PhotoLineTest, FolderIsTheValueWithoutItsFirstFourCharacters) {
    reg.SetText(kPhotoLine, "PlugInPathNew1", GetParam().value);
    const PSPlugDirs found = GetPhotoLine32Directories();
    EXPECT_EQ(foldersOf(found), GetParam().folders);
    for (const PSPlugDir& dir : found) {
        EXPECT_EQ(dir.getName(), "PhotoLine 32");
        EXPECT_EQ(dir.getVersion(), 10.5);
    }
}

// The folder starts at the fifth character, so 0001E gives E; a value of four characters or fewer
// gives no entry, and neither does a 600-character value.
INSTANTIATE_TEST_SUITE_P(
    Values, PhotoLineTest,
    testing::Values(PhotoLineCase{"Folder", "0001C:\\PhotoLine\\Plugins", {"C:\\PhotoLine\\Plugins\\"}},
                    PhotoLineCase{"FiveCharacters", "0001E", {"E\\"}},
                    PhotoLineCase{"FourCharacters", "0001", {}}, PhotoLineCase{"Empty", "", {}},
                    PhotoLineCase{"TooLong", std::string(600, 'p'), {}}),
    [](const testing::TestParamInfo<PhotoLineCase>& info) { return std::string(info.param.label); });

// The key is absent at first, and a value under any other name than PlugInPathNew1 is not read.
TEST_F(SearchTest, PhotoLineNeedsItsKeyAndValue) {
    EXPECT_TRUE(GetPhotoLine32Directories().empty());
    reg.SetText(kPhotoLine, "PlugInPathNew2", "0001C:\\Other");
    EXPECT_TRUE(GetPhotoLine32Directories().empty());
}

TEST_F(SearchTest, PhotoLineReadsTheNativeViewOnly) {
    reg.SetText(kPhotoLine, "PlugInPathNew1", "0001C:\\Native");
    EXPECT_EQ(foldersOf(GetPhotoLine32Directories()), (std::vector<std::string>{"C:\\Native\\"}));
}

// --- Ulead -------------------------------------------------------------------------

struct IniCase {
    const char* label;
    std::string content;
    std::vector<std::string> folders;
};

class UleadTest : public SearchTest, public testing::WithParamInterface<IniCase> {};

TEST_P(UleadTest, ReadsPluginDirLinesOfPlugInSections) {
    // ini writes the case's content to the file at UleadIni::path(), which the searcher reads, and
    // puts the earlier file back when it goes out of scope.
    const UleadIni ini(GetParam().content);
    const PSPlugDirs found = GetUleadDirectories();
    EXPECT_EQ(foldersOf(found), GetParam().folders);
    // The fixed name and version 0.0 hold for every entry, whatever section it came from.
    for (const PSPlugDir& dir : found) {
        EXPECT_EQ(dir.getName(), "Photoimpact");
        EXPECT_EQ(dir.getVersion(), 0.0);
    }
}

// 499 characters, so that after the eleven-character PLUGINDIR1= prefix the line is exactly 510
// characters long.
const std::string k510(510 - 11, 'f');

// The section line must be exactly [PLUG IN], with no spaces and in upper case, and the PLUGINDIR
// prefix is case-sensitive. The folder is taken from the twelfth character on, so a two-digit key
// keeps its equals sign. An empty line ends a section but another bracket line does not. Any line
// longer than 510 characters, not counting a closing carriage return, ends the whole reading,
// inside a section or not.
INSTANTIATE_TEST_SUITE_P(
    Files, UleadTest,
    testing::Values(
        IniCase{"OneSection",
                "[Other]\nPLUGINDIR1=C:\\Not\n\n[PLUG IN]\nPLUGINDIR1=C:\\One\nPLUGINDIR2=C:\\Two\n",
                {"C:\\One\\", "C:\\Two\\"}},
        IniCase{"CarriageReturns",
                "[PLUG IN]\r\nPLUGINDIR1=C:\\One\r\nPLUGINDIR2=C:\\Two\\\r\n",
                {"C:\\One\\", "C:\\Two\\"}},
        IniCase{"NoSection", "PLUGINDIR1=C:\\One\n", {}},
        IniCase{"SectionInOtherCase", "[Plug In]\nPLUGINDIR1=C:\\One\n", {}},
        IniCase{"SectionWithSpaces", " [PLUG IN]\nPLUGINDIR1=C:\\One\n[PLUG IN] \nPLUGINDIR1=C:\\Two\n", {}},
        IniCase{"KeyInOtherCase", "[PLUG IN]\nPluginDir1=C:\\One\nPLUGINDIR2=C:\\Two\n", {"C:\\Two\\"}},
        IniCase{"BracketLineDoesNotEndTheSection",
                "[PLUG IN]\nPLUGINDIR1=C:\\One\n[Other]\nPLUGINDIR2=C:\\Two\n",
                {"C:\\One\\", "C:\\Two\\"}},
        IniCase{"EmptyLineEndsTheSection",
                "[PLUG IN]\nPLUGINDIR1=C:\\One\n\nPLUGINDIR2=C:\\Two\n",
                {"C:\\One\\"}},
        IniCase{"SeveralSections",
                "[PLUG IN]\nPLUGINDIR1=C:\\One\n\nPLUGINDIR2=C:\\Out\n[PLUG IN]\nPLUGINDIR3=C:\\Three\n",
                {"C:\\One\\", "C:\\Three\\"}},
        IniCase{"TwoDigitKeyKeepsTheEquals", "[PLUG IN]\nPLUGINDIR12=C:\\Twelve\n", {"=C:\\Twelve\\"}},
        IniCase{"ShortEntryLinesGiveNothing",
                "[PLUG IN]\nPLUGINDIR\nPLUGINDIR1\nPLUGINDIR1=\nPLUGINDIR1=x\n",
                {"x\\"}},
        IniCase{"SameFolderTwice",
                "[PLUG IN]\nPLUGINDIR1=C:\\Same\nPLUGINDIR2=C:\\Same\n",
                {"C:\\Same\\", "C:\\Same\\"}},
        // The last line counts also without a closing line feed.
        IniCase{"LastLineWithoutLineFeed",
                "[PLUG IN]\nPLUGINDIR1=C:\\One\nPLUGINDIR2=C:\\Last",
                {"C:\\One\\", "C:\\Last\\"}},
        IniCase{"LastLineWithLineFeed", "[PLUG IN]\nPLUGINDIR1=C:\\Last\n", {"C:\\Last\\"}},
        IniCase{"Line510CharactersIsReadWhole",
                "[PLUG IN]\nPLUGINDIR1=" + k510 + "\nPLUGINDIR2=C:\\After\n",
                {k510 + "\\", "C:\\After\\"}},
        IniCase{"Line510CharactersWithCarriageReturn",
                "[PLUG IN]\r\nPLUGINDIR1=" + k510 + "\r\n",
                {k510 + "\\"}},
        IniCase{"Line511CharactersEndsTheReading",
                "[PLUG IN]\nPLUGINDIR1=C:\\Before\nPLUGINDIR2=" + k510 + "g\nPLUGINDIR3=C:\\After\n",
                {"C:\\Before\\"}},
        IniCase{"LongLineOutsideTheSectionEndsTheReading",
                std::string(2000, ';') + "\n[PLUG IN]\nPLUGINDIR1=C:\\After\n",
                {}},
        IniCase{"EmptyFile", "", {}}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.label); });

TEST_F(SearchTest, UleadWithoutIniFileFindsNothing) {
    const UleadIni ini("");  // puts back any file that was there before
    // With the file removed the searcher has nothing to open and returns an empty list.
    DeleteFileA(UleadIni::path().c_str());
    EXPECT_TRUE(GetUleadDirectories().empty());
}

// Both .8bf files count, so the folder's entry carries 2, and the closing carriage return does not
// become part of the folder.
TEST_F(SearchTest, UleadCountsThePluginsOfEachFolder) {
    const TTempFolder tree;
    tree.File("a.8bf");
    tree.File("b.8bf");
    const UleadIni ini("[PLUG IN]\r\nPLUGINDIR1=" + tree.Path() + "\r\n");
    EXPECT_EQ(viewOf(GetUleadDirectories()),
              (std::vector<EntryView>{{"Photoimpact", 0.0, tree.Path() + "\\", 2}}));
}

}  // namespace
