// The main window's Help commands: the items are bound, the web addresses are exact, the About box
// shows and goes, and each settings command opens a fresh window over the main window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HelpTestSupport.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "VclTestSupport.h"
#include "TVAboutBox.h"
#include "UpdateFormUnit.h"
#include "vcl/Registry.h"

namespace {

class HelpCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The addresses the commands hand to ShellOpen are recorded instead of opened.
        Form->ShellOpen = [this](const std::string& Address) { Opened.push_back(Address); };
    }
    // The settings windows that the main window owns now.
    [[nodiscard]] std::vector<TUpdateForm*> UpdateForms() const
    {
        // Settings windows are found among the main window's owned components, so a window closed
        // but not freed still counts.
        std::vector<TUpdateForm*> forms;
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (auto* f = dynamic_cast<TUpdateForm*>(Form->Components(i)))
                forms.push_back(f);
        return forms;
    }

    std::vector<std::string> Opened;
};

TEST(WebAddresses, AreTheHomePageAndItsSupportAndPluginPages)
{
    const std::string home = TMainForm::HomePageURL();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home.rfind("https://", 0), 0u);
    // No trailing slash, so the sub-pages below are built as home plus a path that starts with
    // one.
    EXPECT_NE(home.back(), '/');
    EXPECT_EQ(TMainForm::SupportPagesURL(), home + "/support/");
    EXPECT_EQ(TMainForm::PluginPageURL(), home + "/design/?app=velvane&ver=1.09");
}

TEST(WebAddresses, QueryValuesAreEncoded)
{
    // Letters, digits and - . _ ~ pass unchanged; every other byte becomes % and two uppercase hex
    // digits, so a space gives %20 and & gives %26.
    struct {
        const char* Value;
        const char* Encoded;
    } const cases[] = {
        {"1.09", "1.09"},
        {"velvane", "velvane"},
        {"Az09-._~", "Az09-._~"},
        {"", ""},
        {"1.09 beta", "1.09%20beta"},
        {"a&ver=2#x", "a%26ver%3D2%23x"},
        {"/?%+", "%2F%3F%25%2B"},
        {"\xE9\x7F", "%E9%7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMainForm::URLEncode(c.Value), c.Encoded) << c.Value;
}

TEST_F(HelpCommandsTest, EveryLinkItemOpensItsAddressOnce)
{
    struct {
        TMenuItem* Item;
        std::string Address;
    } const cases[] = {
        {Form->tvWebsite, TMainForm::HomePageURL()},
        {Form->AdvTVWebsite, TMainForm::HomePageURL()},
        {Form->SupportPages, TMainForm::SupportPagesURL()},
        {Form->AdvSupportPages, TMainForm::SupportPagesURL()},
        {Form->miGetMorePluginFilters, TMainForm::PluginPageURL()},
    };
    for (const auto& c : cases) {
        // Cleared per item, so each item must open exactly its own address once.
        Opened.clear();
        c.Item->Click();
        EXPECT_EQ(Opened, std::vector<std::string>{c.Address}) << c.Item->Name;
    }
}

TEST_F(HelpCommandsTest, BothAboutItemsShowTheProgramsAboutBoxAndFreeIt)
{
    for (TMenuItem* item : {Form->miAbout, Form->AboutVelvane}) {
        HWND shown = nullptr;
        {
            TWindowActor actor("About Velvane", [&](HWND box) {
                shown = box;
                TWindowActor::PostKey(box, VK_RETURN);
            });
            item->Click();
            ASSERT_TRUE(OneBox(actor.Boxes(), "About Velvane", ProgramAboutText())) << item->Name;
        }
        // The window handle taken while the box showed must be invalid afterwards.
        EXPECT_FALSE(IsWindow(shown)) << item->Name << ": the box is freed when it closes";
    }
}

TEST_F(HelpCommandsTest, EachSettingsCommandOpensAFreshWindowOverTheMainWindow)
{
    // Starts only without the maker's key, as the sandbox removes the whole key at the end.
    ASSERT_TRUE(TMakerKeySandbox::MakerKeyAbsent()) << "HKEY_CURRENT_USER\\SOFTWARE\\Talvenor left in the prefix";
    TMakerKeySandbox sandbox;
    // One product key holding "1", so the window lists one checked item.
    sandbox.SetText(TMakerKeySandbox::Path("Velvane\\WinSparkle"), "CheckForUpdates", "1");

    Form->UpdateSettingsMenuItem->Click();
    std::vector<TUpdateForm*> forms = UpdateForms();
    ASSERT_EQ(forms.size(), 1u);
    TUpdateForm* first = forms[0];
    EXPECT_TRUE(IsWindowVisible(first->Handle()));
    EXPECT_EQ(GetWindow(first->Handle(), GW_OWNER), Form->Handle());
    ASSERT_EQ(first->CheckListBox->Count(), 1);
    EXPECT_EQ(first->CheckListBox->Items(0), "Velvane");
    EXPECT_TRUE(first->CheckListBox->Checked(0));

    // Closing hides it; the next command reads the registry anew in a new window.
    SendMessageA(first->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    DrainMessages();
    // Closing only hides the window; UpdateForms still lists it because it is not freed.
    EXPECT_FALSE(IsWindowVisible(first->Handle()));
    // Switched to "0" before the second command, so an unchecked item proves the new window read
    // the registry again.
    sandbox.SetText(TMakerKeySandbox::Path("Velvane\\WinSparkle"), "CheckForUpdates", "0");
    Form->UpdateSettingsMenuItem->Click();
    forms = UpdateForms();
    ASSERT_EQ(forms.size(), 2u);
    // A distinct object: the command makes a new window rather than showing the hidden one.
    EXPECT_NE(forms[1], first);
    EXPECT_TRUE(IsWindowVisible(forms[1]->Handle()));
    ASSERT_EQ(forms[1]->CheckListBox->Count(), 1);
    EXPECT_FALSE(forms[1]->CheckListBox->Checked(0));
}

TEST_F(HelpCommandsTest, ASettingsWindowWhoseReadingFailsIsNotShown)
{
    ASSERT_TRUE(TMakerKeySandbox::MakerKeyAbsent()) << "HKEY_CURRENT_USER\\SOFTWARE\\Talvenor left in the prefix";
    TMakerKeySandbox sandbox;
    // A number where text is expected makes reading the switch fail.
    sandbox.SetNumber(TMakerKeySandbox::Path("Velvane\\WinSparkle"), "CheckForUpdates", 1);

    EXPECT_THROW(Form->ClickUpdate(Form->UpdateSettingsMenuItem), ERegistryException);
    // The failed window is not left among the main window's components.
    EXPECT_TRUE(UpdateForms().empty());
}

}  // namespace
