// The plug-in menus: which files are offered, in what order, and the items made for each.
#include "EditorTestSupport.h"

#include "PSPIPL.h"

namespace {

// Each count is the number of items its menu holds when no plug-in is found, as
// MissingFoldersAndNoPluginsLeaveOnlyTheFixedItems checks. The tests pass it to GeneratedItems to
// reach the items made for plug-ins, so it must follow any change to the form's fixed items.
constexpr int FixedFilterItems = 2;     // MenuFilter: Last Filter, separator
constexpr int FixedHelpItems = 5;       // MenuHelp: website, support, separator, About, separator
constexpr int FixedAdvFilterItems = 3;  // AdvPopupMenuFilters: Last Filter, Get More, separator
constexpr int FixedAdvHelpItems = 6;    // AdvPopupMenuHelp: website, support, separator, About, update, separator

class PluginMenusTest : public MainFormTest {
protected:
    // Captions are read from the advanced filter pop-up in menu order, so a test that compares
    // them with a vector also checks the order.
    [[nodiscard]] std::vector<std::string> FilterCaptions() const
    {
        return Captions(GeneratedItems(Form->AdvPopupMenuFilters->Items(), FixedAdvFilterItems));
    }
    // Every test builds its plug-in folders under this temporary folder.
    TTempFolder Temp;
};

// ---- admission ---------------------------------------------------------------------------------

struct AdmissionCase {
    // Label becomes the name of the generated test instance.
    const char* Label;
    // The category declared by the single record of the plug-in that is made.
    const char* Category;
    // Whether that file should yield one item in each of the four menus.
    bool Offered;
};

class AdmissionTest : public PluginMenusTest, public ::testing::WithParamInterface<AdmissionCase> {};

// The file has one record, so each of the four menus gets exactly one item when its category is
// admitted and none when it is not.
TEST_P(AdmissionTest, OnlyTheMakersCategoriesAreOffered)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\one.8bf", {{"Sample", GetParam().Category}});
    Form->BuildFilterMenus({folder}, false);
    const size_t expected = GetParam().Offered ? 1 : 0;
    EXPECT_EQ(GeneratedItems(Form->MenuFilter, FixedFilterItems).size(), expected);
    EXPECT_EQ(GeneratedItems(Form->MenuHelp, FixedHelpItems).size(), expected);
    EXPECT_EQ(GeneratedItems(Form->AdvPopupMenuFilters->Items(), FixedAdvFilterItems).size(), expected);
    EXPECT_EQ(GeneratedItems(Form->AdvPopupMenuHelp->Items(), FixedAdvHelpItems).size(), expected);
}

// Admitted are the maker's category exactly and any category that starts with lower-case "tv"
// followed by a blank. Case matters: "TV Sharpen" and "talvenor" fail. The blank is required: "tv
// " passes while "tv" and "tvSharpen" fail. Nothing may follow the maker's name: "Talvenor " with
// a trailing blank fails.
INSTANTIATE_TEST_SUITE_P(
    Categories, AdmissionTest,
    ::testing::Values(AdmissionCase{"Maker", "Talvenor", true}, AdmissionCase{"TvBlank", "tv Sharpen", true},
                      AdmissionCase{"TvBlankOnly", "tv ", true}, AdmissionCase{"UpperTv", "TV Sharpen", false},
                      AdmissionCase{"NoBlank", "tvSharpen", false}, AdmissionCase{"TwoLetters", "tv", false},
                      AdmissionCase{"MakerAndBlank", "Talvenor ", false},
                      AdmissionCase{"MakerLowerCase", "talvenor", false}, AdmissionCase{"Other", "Blur", false},
                      AdmissionCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(PluginMenusTest, OurBuiltTestPluginIsOffered)
{
    const std::string file = TestPluginFile();
    // The folder is everything before the last backslash; "C:\x\y.8bf" gives "C:\x".
    const std::string folder = file.substr(0, file.find_last_of('\\'));
    Form->BuildFilterMenus({folder}, false);
    EXPECT_EQ(FilterCaptions(), std::vector<std::string>{"Talvenor Test"});
}

// Holding Ctrl during the build lifts the category check, so "Other" and "TV Caps" files are
// offered too. Each file still gives one item: b.8bf has two records and shows only Smooth, the
// one read last.
TEST_F(PluginMenusTest, WithCtrlHeldEveryFileIsOfferedOnce)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Blur", "Other"}});
    MakePlugin(folder + "\\b.8bf", {{"Sharpen", "TV Caps"}, {"Smooth", "Other"}});
    MakePlugin(folder + "\\c.8bf", {{"Glow", "tv Light"}});
    std::vector<std::string> captions;
    {
        // The keys are held only inside this scope, so they are released before the captions are
        // read.
        TKeysDown ctrl({VK_CONTROL, VK_LCONTROL});
        Form->BuildFilterMenus({folder}, false);
    }
    captions = FilterCaptions();
    // Sorted because this test checks which files are offered, not their order.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Blur", "Glow", "Smooth"}));
}

// The missing second folder makes sure the error mode is restored even when a folder cannot be
// scanned.
TEST_F(PluginMenusTest, TheErrorModeIsTheProgramsOwnAfterTheBuild)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Glow", "tv Light"}});
    // SetErrorMode returns the previous mode, so setting 0 and then restoring reads the current
    // mode without changing it.
    const UINT before = SetErrorMode(0);
    SetErrorMode(before);
    Form->BuildFilterMenus({folder, Temp.Path() + "\\missing"}, false);
    // Reads the mode left by the build and puts back the one from before, so a failing test does
    // not leave the process changed.
    const UINT after = SetErrorMode(before);
    EXPECT_EQ(after, before);
}

TEST_F(PluginMenusTest, OnlyTheScanLoadsRunWithoutCriticalErrorBoxes)
{
    // Pass 1 scans under SEM_FAILCRITICALERRORS; the reloads of the two menu passes run with the
    // program's own mode. The test plug-in notes the mode each time it is loaded.
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Glow", "tv Light"}});
    const UINT before = SetErrorMode(0);
    // Cleared so that only the loads made by this build are recorded.
    SetEnvironmentVariableA("ORV_VCL_LOAD_ERRORMODES", nullptr);
    Form->BuildFilterMenus({folder}, false);
    char modes[64] = {};
    GetEnvironmentVariableA("ORV_VCL_LOAD_ERRORMODES", modes, sizeof modes);
    SetEnvironmentVariableA("ORV_VCL_LOAD_ERRORMODES", nullptr);
    // Restored after the reading, since the build ran with the mode cleared to 0.
    SetErrorMode(before);
    // The plug-in appends one character per load, so three characters mean a.8bf was loaded three
    // times: '1' for the scan, then '0' for each menu reload.
    EXPECT_STREQ(modes, "100");
}

// ---- items ------------------------------------------------------------------------------------

TEST_F(PluginMenusTest, AFileShowsTheRecordReadLastFromItEvenWhenOnlyAnotherIsAdmitted)
{
    const std::string folder = Temp.Sub("plugins");
    // Only the first record ("tv Pair") is admitted and the last ("Zed") is not. The file still
    // counts as admitted, and its item shows the last record.
    MakePlugin(folder + "\\pair.8bf", {{"First", "tv Pair"}, {"Last", "Zed"}});
    Form->BuildFilterMenus({folder}, false);
    const auto filters = GeneratedItems(Form->AdvPopupMenuFilters->Items(), FixedAdvFilterItems);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->Caption(), "Last");
    // The item's Tag indexes the plug-in list, and the record behind it is also the last one.
    const TPSPluginInfo* record = Form->PluginList()->GetPlugin(filters[0]->Tag);
    EXPECT_EQ(record->Name, "Last");
    // The help menu's item takes the same record's name, with "About " before it.
    const auto abouts = GeneratedItems(Form->MenuHelp, FixedHelpItems);
    ASSERT_EQ(abouts.size(), 1u);
    EXPECT_EQ(abouts[0]->Caption(), "About Last");
}

TEST_F(PluginMenusTest, EachFileGetsFourItemsWithOneNameAndTheTagOfItsRecord)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Alpha", "tv A"}});
    MakePlugin(folder + "\\b.8bf", {{"Beta1", "tv B"}, {"Beta2", "tv B"}});
    MakePlugin(folder + "\\c.8bf", {{"Gamma", "tv C"}});
    MakePlugin(folder + "\\d.8bf", {{"Delta", "tv D"}});
    // Epsilon's category is exactly the maker's. It comes first because "Talvenor" sorts before
    // the lower-case "tv " categories.
    MakePlugin(folder + "\\e.8bf", {{"Epsilon", "Talvenor"}});
    Form->BuildFilterMenus({folder}, false);

    const auto mainFilters = GeneratedItems(Form->MenuFilter, FixedFilterItems);
    const auto mainHelp = GeneratedItems(Form->MenuHelp, FixedHelpItems);
    const auto advFilters = GeneratedItems(Form->AdvPopupMenuFilters->Items(), FixedAdvFilterItems);
    const auto advHelp = GeneratedItems(Form->AdvPopupMenuHelp->Items(), FixedAdvHelpItems);
    // Category, then name: "Talvenor" before the lower-case "tv " ones.
    EXPECT_EQ(Captions(advFilters), (std::vector<std::string>{"Epsilon", "Alpha", "Beta2", "Gamma", "Delta"}));
    // b.8bf shows only Beta2, so five files give five items in each menu.
    ASSERT_EQ(mainFilters.size(), 5u);
    ASSERT_EQ(mainHelp.size(), 5u);
    ASSERT_EQ(advHelp.size(), 5u);
    // Items at the same index in the four menus belong to the same file: they share the name
    // FilterItem<k> and the tag of that file's record.
    for (size_t k = 0; k < advFilters.size(); ++k) {
        const std::string name = "FilterItem" + std::to_string(k);
        const int tag = advFilters[k]->Tag;
        for (TMenuItem* item : {mainFilters[k], mainHelp[k], advFilters[k], advHelp[k]}) {
            EXPECT_EQ(item->Name, name);
            EXPECT_EQ(item->Tag, tag);
            EXPECT_TRUE(item->Enabled());
            EXPECT_FALSE(item->Checked());
            EXPECT_EQ(item->ShortCut(), 0);
            // Generated items are made without an owner.
            EXPECT_EQ(item->Owner(), nullptr);
        }
        const std::string shown = Form->PluginList()->GetPlugin(tag)->Name;
        EXPECT_EQ(advFilters[k]->Caption(), shown);
        EXPECT_EQ(mainFilters[k]->Caption(), shown);
        EXPECT_EQ(advHelp[k]->Caption(), "About " + shown);
        EXPECT_EQ(mainHelp[k]->Caption(), "About " + shown);
    }
    // The records behind the items: file by file, each file's records in reading order.
    EXPECT_EQ(Form->PluginList()->Count(), 6);
    // The separators that close the fixed items come right before the generated ones.
    EXPECT_TRUE(Form->AdvPopupMenuFilters->Items()->Items(FixedAdvFilterItems - 1)->IsLine());
    // Checks that the separator closing the help pop-up's fixed items comes right before the
    // generated ones.
    EXPECT_TRUE(Form->AdvPopupMenuHelp->Items()->Items(FixedAdvHelpItems - 1)->IsLine());
    // The shown menus hold the items too.
    EXPECT_EQ(GetMenuItemCount(Form->AdvPopupMenuFilters->Items()->Handle()), FixedAdvFilterItems + 5);
}

// ---- files from several folders ----------------------------------------------------------------

TEST_F(PluginMenusTest, TheSameFolderTwiceGivesOneSetOfItems)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Alpha", "tv A"}});
    // The trailing backslash makes the same folder a second time, and a.8bf is still listed once.
    Form->BuildFilterMenus({folder, folder + "\\"}, false);
    EXPECT_EQ(FilterCaptions(), std::vector<std::string>{"Alpha"});
}

TEST_F(PluginMenusTest, TheSameFileNameInTwoFoldersGivesTwoSets)
{
    const std::string one = Temp.Sub("one"), two = Temp.Sub("two");
    MakePlugin(one + "\\a.8bf", {{"Alpha", "tv A"}});
    MakePlugin(two + "\\a.8bf", {{"Alpha", "tv A"}});
    // The two files have equal names and records, but their paths differ, so each folder gives an
    // item. The items follow the order of the folders, as the FileName checks below show.
    Form->BuildFilterMenus({one, two}, false);
    EXPECT_EQ(FilterCaptions(), (std::vector<std::string>{"Alpha", "Alpha"}));
    const auto items = GeneratedItems(Form->AdvPopupMenuFilters->Items(), FixedAdvFilterItems);
    EXPECT_EQ(Form->PluginList()->GetPlugin(items[0]->Tag)->FileName, one + "\\a.8bf");
    EXPECT_EQ(Form->PluginList()->GetPlugin(items[1]->Tag)->FileName, two + "\\a.8bf");
}

TEST_F(PluginMenusTest, PathsDifferingInLetterCaseCountAsTwoFiles)
{
    const std::string folder = Temp.Sub("plugins");
    MakePlugin(folder + "\\a.8bf", {{"Alpha", "tv A"}});
    // The upper-case copy names the same folder on a case-insensitive file system, yet the build
    // lists a.8bf twice.
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(toupper(c)); });
    Form->BuildFilterMenus({folder, upper}, false);
    EXPECT_EQ(FilterCaptions(), (std::vector<std::string>{"Alpha", "Alpha"}));
    // IsFileListed compares paths with letter case, so the exact path is found and the upper-case
    // one is not.
    EXPECT_TRUE(Form->IsFileListed(folder + "\\a.8bf", {folder + "\\a.8bf"}));
    EXPECT_FALSE(Form->IsFileListed(upper + "\\a.8bf", {folder + "\\a.8bf"}));
}

TEST_F(PluginMenusTest, FilesComeInFolderOrderBeforeCategoryOrder)
{
    const std::string a = Temp.Sub("a"), b = Temp.Sub("b");
    MakePlugin(a + "\\tv.8bf", {{"From A", "tv Light"}});
    MakePlugin(b + "\\maker.8bf", {{"From B", "Talvenor"}});
    // The maker category of b's file would sort before "tv Light", yet a's file comes first:
    // folders are taken in the order given, and the category order applies only among files of one
    // folder.
    Form->BuildFilterMenus({a, b}, false);
    EXPECT_EQ(FilterCaptions(), (std::vector<std::string>{"From A", "From B"}));
}

TEST_F(PluginMenusTest, MissingFoldersAndNoPluginsLeaveOnlyTheFixedItems)
{
    const std::string empty = Temp.Sub("empty");
    // Neither an absent folder nor an empty one adds items or records.
    Form->BuildFilterMenus({Temp.Path() + "\\absent", empty}, false);
    EXPECT_EQ(Form->MenuFilter->Count(), FixedFilterItems);
    EXPECT_EQ(Form->MenuHelp->Count(), FixedHelpItems);
    EXPECT_EQ(Form->AdvPopupMenuFilters->Items()->Count(), FixedAdvFilterItems);
    EXPECT_EQ(Form->AdvPopupMenuHelp->Items()->Count(), FixedAdvHelpItems);
    EXPECT_EQ(Form->PluginList()->Count(), 0);
}

TEST_F(PluginMenusTest, SubfoldersOfAListedFolderAreNotScanned)
{
    const std::string top = Temp.Sub("top");
    // The plug-in sits only in the nested folder, so finding nothing shows that the scan of top
    // does not descend into it.
    const std::string deep = Temp.Sub("top\\deep");
    MakePlugin(deep + "\\a.8bf", {{"Deep", "tv A"}});
    Form->BuildFilterMenus({top}, false);
    EXPECT_TRUE(FilterCaptions().empty());
}

}  // namespace
