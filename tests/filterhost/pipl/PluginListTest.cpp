// The plug-in list over real plug-in libraries built by the project (see plugins/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "PSPIPL.h"
#include "TempFolder.h"
#include "sysutils/SysUtils.h"

namespace {

const bool Is64BitCode = PiplCodeKey == FourCC("8664");

// The test plug-in folder, with its trailing backslash.
std::string PluginDir()
{
    // std::getenv returns null when the variable is unset; the path then stays empty, and SetUp
    // turns that into a failed assertion instead of building paths relative to the working folder.
    const char* Dir = std::getenv("ORV_TESTPLUGIN_DIR");
    std::string Path = Dir ? Dir : "";
    // A backslash is added only when it is missing, so "C:\p" and "C:\p\" both become "C:\p\". An
    // empty value stays empty so the SetUp check still sees it.
    if (!Path.empty() && Path.back() != '\\')
        Path += '\\';
    return Path;
}

std::string PluginFile(const std::string& Name)
{
    // This is a plain concatenation, so Name may carry subfolders such as
    // "pipl_scan\\sub\\scan_c.8bf".
    return PluginDir() + Name;
}

// Takes a snapshot of the records in index order, from 0 to Count() - 1, using the pointers
// GetPlugin hands out.
std::vector<TPSPluginInfo*> Records(const TPSPluginList& List)
{
    std::vector<TPSPluginInfo*> Out;
    for (int I = 0; I < List.Count(); ++I)
        Out.push_back(List.GetPlugin(I));
    return Out;
}

const TPSPluginInfo* FindByName(const TPSPluginList& List, const std::string& Name)
{
    // Returns the first record in list order whose name matches, or nullptr when none does.
    for (auto* R : Records(List))
        if (R->Name == Name)
            return R;
    return nullptr;
}

// "Category/Name" of every record in list order.
std::vector<std::string> Titles(const TPSPluginList& List)
{
    std::vector<std::string> Out;
    // A record without a category gives "/Name", for example "/none". A record with neither a
    // category nor a name gives "/".
    for (auto* R : Records(List))
        Out.push_back(R->Category + "/" + R->Name);
    return Out;
}

class PluginListTest : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test body, so every test fails early when the plug-in folder is
    // unknown.
    void SetUp() override { ASSERT_FALSE(PluginDir().empty()) << "ORV_TESTPLUGIN_DIR is not set"; }
    // gtest builds a new fixture for each test, so every test starts with an empty list.
    TPSPluginList List;
};

TEST_F(PluginListTest, ReadsEveryKeyOfARealPropertyList)
{
    List.LoadPluginFile(PluginFile("pipl_full.8bf"));
    ASSERT_EQ(List.Count(), 1);
    const TPSPluginInfo& I = *List.GetPlugin(0);
    EXPECT_EQ(I.FileName, PluginFile("pipl_full.8bf"));
    EXPECT_EQ(I.PropertiesFound, 0x2FF);
    EXPECT_EQ(I.Kind, 0);
    EXPECT_EQ(I.Version, 0x00010203);
    EXPECT_EQ(I.Name, "Blur");
    EXPECT_EQ(I.Category, "tv Test");
    // The expected entry point follows the code key the reader looks for, so the same library
    // checks both builds.
    EXPECT_EQ(I.EntryPoint, Is64BitCode ? "X64Entry" : "WinEntry");
    EXPECT_EQ(I.Modes, 0x04030201u);
    EXPECT_EQ(I.EnableInfo, "in()");
    EXPECT_EQ(I.PersistentName, "Pick");
    // Each field carries K, so a shifted or misaligned read shows up. For K = 3 the expected
    // values are inputHandling 3, outputHandling std::int8_t(0xF3), which is -13, flags1 0x13 and
    // flags2 0x23.
    for (int K = 1; K <= 7; ++K) {  // 40 bytes stored, 28 read
        const TFilterCaseInfo& C = I.FilterCaseInfo[std::size_t(K - 1)];
        EXPECT_EQ(C.inputHandling, K);
        EXPECT_EQ(C.outputHandling, std::int8_t(0xF0 + K));
        EXPECT_EQ(C.flags1, 0x10 + K);
        EXPECT_EQ(C.flags2, 0x20 + K);
    }
    // GetCurrentFile reports the file passed to the last LoadPluginFile.
    EXPECT_EQ(List.GetCurrentFile(), PluginFile("pipl_full.8bf"));
}

TEST_F(PluginListTest, EveryPropertyListOfALibraryGivesOneRecord)
{
    List.LoadPluginFile(PluginFile("pipl_multi.8bf"));
    ASSERT_EQ(List.Count(), 5);  // the old-style pair beside them is not read
    for (auto* R : Records(List)) {
        EXPECT_EQ(R->FileName, PluginFile("pipl_multi.8bf"));
        EXPECT_NE(R->Name, "Ignored");
    }

    const TPSPluginInfo* Zoom = FindByName(List, "Zoom");  // a later "name" replaces "Old"
    ASSERT_NE(Zoom, nullptr);
    EXPECT_EQ(Zoom->Kind, 5);
    EXPECT_EQ(Zoom->FilterCaseInfo[1].flags2, 8);  // 8-byte "fici": two entries, the rest zero
    EXPECT_EQ(Zoom->FilterCaseInfo[2].inputHandling, 0);
    EXPECT_EQ(Zoom->FilterCaseInfo[6].flags1, 0);

    const TPSPluginInfo* Long = FindByName(List, "Long");
    ASSERT_NE(Long, nullptr);
    std::string Expected;
    // Builds 120 characters, twelve copies of "0123456789"; the entry point must come back whole.
    for (int I = 0; I < 12; ++I)
        Expected += "0123456789";
    EXPECT_EQ(Long->EntryPoint, Expected);

    // These records have no usable name to look them up by, so they are counted by their traits
    // instead.
    int UnknownKind = 0, Empty = 0;
    for (auto* R : Records(List)) {
        // Exactly one record has the unknown kind -1, and it keeps an empty name while its
        // category is still read.
        if (R->Kind == -1) {
            ++UnknownKind;
            EXPECT_EQ(R->Name, "");
            EXPECT_EQ(R->Category, "Cat");
        }
        if (R->PropertiesFound == 0) {  // count 0 and count -1
            ++Empty;
            EXPECT_EQ(R->Name, "");
            EXPECT_EQ(R->Kind, 0);
        }
    }
    EXPECT_EQ(UnknownKind, 1);
    EXPECT_EQ(Empty, 2);
}

TEST_F(PluginListTest, DamagedListsKeepWhatWasReadBeforeTheDamage)
{
    List.LoadPluginFile(PluginFile("pipl_damaged.8bf"));
    std::vector<std::string> Got = Titles(List);
    // The titles are sorted so the check does not depend on load order. Byte order puts "/" first
    // and "Dmg/Two" last, since '/' (0x2F) sorts below 'D' (0x44).
    std::sort(Got.begin(), Got.end());
    EXPECT_EQ(Got, (std::vector<std::string>{"/", "/", "/", "/Before", "/Huge", "/Neg", "Dmg/Two"}));
    for (auto* R : Records(List))
        EXPECT_EQ(R->FileName, PluginFile("pipl_damaged.8bf"));
}

TEST_F(PluginListTest, OldStylePairsStopAtTheFirstIncompletePair)
{
    List.LoadPluginFile(PluginFile("oldstyle.8bf"));
    ASSERT_EQ(List.Count(), 1);
    const TPSPluginInfo& I = *List.GetPlugin(0);
    EXPECT_EQ(I.Name, "Old Name");
    EXPECT_EQ(I.Category, "Old Cat");
    EXPECT_EQ(I.EntryPoint, "ENTRYPOINT1");
    EXPECT_EQ(I.FileName, PluginFile("oldstyle.8bf"));
    // No property list was read; the name, category and entry point come from the old-style pair.
    EXPECT_EQ(I.PropertiesFound, 0);

    // The list is not cleared between loads, so the record from oldstyle.8bf stays at index 0 and
    // three more follow it. GetPlugin(3) is "Cat C/NoNul".
    List.LoadPluginFile(PluginFile("oldstyle3.8bf"));
    EXPECT_EQ(Titles(List),
              (std::vector<std::string>{"Old Cat/Old Name", "Cat A/Name A", "Cat B/Name B", "Cat C/NoNul"}));
    EXPECT_EQ(List.GetPlugin(3)->EntryPoint, "ENTRYPOINT3");
}

TEST_F(PluginListTest, FilesThatGiveNoRecord)
{
    // The cases are a library without a property list, a file that is no library, a library for
    // another processor, a folder named like a plug-in and a missing file. The count stays 0
    // throughout because nothing is ever added.
    for (const char* Name : {"pipl_none.8bf", "pipl_scan\\notalib.8bf", "pipl_scan\\other_cpu.8bf",
                             "pipl_scan\\folder.8bf", "no_such_file.8bf"}) {
        List.LoadPluginFile(PluginFile(Name));
        EXPECT_EQ(List.Count(), 0) << Name;
        // The current file is updated even when the file yields no record.
        EXPECT_EQ(List.GetCurrentFile(), PluginFile(Name));
    }
}

TEST_F(PluginListTest, OtherProcessorsLibraryReallyIsOne)
{
    // Guards the test above: the file is a library with a property list, only not for this processor.
    HMODULE Data = LoadLibraryExA(PluginFile("pipl_scan\\other_cpu.8bf").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // LOAD_LIBRARY_AS_DATAFILE maps the image without running it, so a library for another
    // processor still opens here.
    ASSERT_NE(Data, nullptr);
    EXPECT_NE(FindResourceA(Data, MAKEINTRESOURCEA(1), "PIPL"), nullptr);
    FreeLibrary(Data);
}

TEST_F(PluginListTest, LibraryIsUnloadedAfterReading)
{
    const std::string File = PluginFile("pipl_full.8bf");
    List.LoadPluginFile(File);
    // GetModuleHandleA returns null when this process no longer has the library loaded, which
    // shows the reader freed its handle.
    EXPECT_EQ(GetModuleHandleA(File.c_str()), nullptr);
}

TEST_F(PluginListTest, ScanFolderWithOrWithoutTrailingBackslash)
{
    // The folder is given without a separator. The expected FileName has exactly one backslash in
    // both passes, whether or not the input ended in one.
    const std::string Folder = PluginDir() + "pipl_scan";
    for (const std::string& Given : {Folder, Folder + "\\"}) {
        // A new list for each pass keeps the second scan from adding to the first.
        TPSPluginList Scan;
        Scan.ScanFolder(Given, false);
        ASSERT_EQ(Scan.Count(), 2) << Given;
        EXPECT_EQ(Scan.GetPlugin(0)->Name, "A");
        EXPECT_EQ(Scan.GetPlugin(0)->FileName, Folder + "\\scan_a.8bf");
        EXPECT_EQ(Scan.GetPlugin(1)->Name, "B");
        EXPECT_EQ(Scan.GetPlugin(1)->FileName, Folder + "\\scan_b.8bf");
    }
}

TEST_F(PluginListTest, RecursiveScanEntersSubfoldersButNotDotFolders)
{
    List.ScanFolder(PluginDir() + "pipl_scan", true);
    std::vector<std::string> Files;
    for (auto* R : Records(List))
        Files.push_back(R->Name + "@" + R->FileName);
    const std::string Folder = PluginDir() + "pipl_scan\\";
    // The recursive scan adds sub\scan_c.8bf after the top-level files. The "." and ".." entries
    // must not be followed.
    EXPECT_EQ(Files, (std::vector<std::string>{"A@" + Folder + "scan_a.8bf", "B@" + Folder + "scan_b.8bf",
                                               "C@" + Folder + "sub\\scan_c.8bf"}));
}

TEST_F(PluginListTest, RecursiveScanSkipsHiddenAndSystemFolders)
{
    TTempFolder Tree;
    const std::string Plugin = PluginFile("pipl_scan\\scan_a.8bf");
    for (const auto& [Name, Attributes] : {std::pair<const char*, DWORD>{"visible", 0},
                                           {"hidden", FILE_ATTRIBUTE_HIDDEN},
                                           {"system", FILE_ATTRIBUTE_SYSTEM}}) {
        // The folder is used as an existing directory right away, since the plug-in is copied into
        // it below.
        const std::string Folder = Tree.Sub(Name);
        if (Attributes)
            SetFileAttributesA(Folder.c_str(), Attributes);
        // When the file system drops the attribute, the test is skipped rather than failed.
        // GTEST_SKIP returns from the test body.
        if (Attributes && (GetFileAttributesA(Folder.c_str()) & Attributes) == 0)
            GTEST_SKIP() << "this file system keeps no " << Name << " attribute";
        // The same plug-in goes into all three folders, so only the folder attributes differ
        // between them.
        ASSERT_TRUE(CopyFileA(Plugin.c_str(), (Folder + "\\p.8bf").c_str(), FALSE)) << Name;
    }
    List.ScanFolder(Tree.Path(), true);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetPlugin(0)->FileName, Tree / "visible\\p.8bf");
}

TEST_F(PluginListTest, MissingFolderAddsNothing)
{
    // A missing folder is not an error; the list just stays empty.
    List.ScanFolder(PluginDir() + "no_such_folder", true);
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(PluginListTest, ScanSortsByCategoryThenNameCaseSensitively)
{
    List.ScanFolder(PluginDir() + "pipl_sort", false);
    // The comparison works on bytes, so the empty category sorts first and "Zoom" comes before
    // "blur" because 'Z' (0x5A) is below 'b' (0x62). Within "blur", "B" precedes "b".
    EXPECT_EQ(Titles(List), (std::vector<std::string>{"/none", "Zoom/a", "Zoom/z", "blur/B", "blur/b"}));
}

TEST_F(PluginListTest, ScanSortsTheRecordsAlreadyInTheList)
{
    List.LoadPluginFile(PluginFile("pipl_scan\\sub\\scan_c.8bf"));  // no category, name C
    List.LoadPluginFile(PluginFile("oldstyle.8bf"));                // Old Cat / Old Name
    List.ScanFolder(PluginDir() + "pipl_sort", false);
    // Records loaded before the scan are sorted together with the scanned ones. "/C" comes before
    // "/none" since 'C' sorts below 'n'.
    EXPECT_EQ(Titles(List),
              (std::vector<std::string>{"/C", "/none", "Old Cat/Old Name", "Zoom/a", "Zoom/z", "blur/B", "blur/b"}));
}

TEST_F(PluginListTest, GetPluginOutsideTheListRaisesTheIndexError)
{
    List.LoadPluginFile(PluginFile("pipl_full.8bf"));
    // With one record, both -1 and 1 are out of range, and the message carries the index as %d.
    for (int Index : {-1, 1}) {
        try {
            (void)List.GetPlugin(Index);
            ADD_FAILURE() << "no error for index " << Index;
        } catch (const EListError& E) {
            EXPECT_EQ(E.Message(), Format("List index out of bounds (%d)", Index));
        }
    }
    // After Clear even index 0 is out of range.
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_THROW((void)List.GetPlugin(0), EListError);
}

TEST_F(PluginListTest, EachListHoldsItsOwnEnumerationEntry)
{
    // Several lists at once: each enumeration reaches its own list.
    TPSPluginList Second;
    List.LoadPluginFile(PluginFile("pipl_full.8bf"));
    Second.LoadPluginFile(PluginFile("pipl_multi.8bf"));
    // Counts of 1 and 5 show that neither list received the other's records.
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(Second.Count(), 5);
}

}  // namespace
