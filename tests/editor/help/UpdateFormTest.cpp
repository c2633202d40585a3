// The update-check settings window on real registry keys under HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "HelpTestSupport.h"
#include "UpdateFormUnit.h"
#include "VclTestSupport.h"
#include "vcl/Registry.h"

namespace {

using Sandbox = TMakerKeySandbox;

// Full sandbox path of a product's switch key, which holds the value CheckForUpdates.
std::string SwitchKey(const std::string& Product)
{
    return Sandbox::Path(Product + "\\WinSparkle");
}

// One product sub-key of the maker's key as a test lays it out.
struct TProduct {
    std::string Name;
    // Whether the switch key exists at all; without it the product is not listed.
    bool HasSwitchKey;
    std::optional<std::string> Switch;  // "CheckForUpdates" as text, or no value
    bool Listed;
    // Expected checked: only the exact text "1" marks a product.
    bool Marked;
};

// Names in the order the registry enumerates them (alphabetical).
const std::vector<TProduct> Products = {
    {"Alpha", true, "1", true, true},
    {"Beta", true, "0", true, false},
    {"Delta", true, std::nullopt, true, false},
    {"Epsilon", false, std::nullopt, false, false},  // a product without an update component
    {"Gamma", true, "yes", true, false},
    {"Theta", true, "1 ", true, false},  // only "1" exactly switches it on
    {"Zeta", true, "", true, false},
};

class UpdateFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sandbox deletes the whole maker's key at the end, so it must not exist beforehand.
        ASSERT_TRUE(Sandbox::MakerKeyAbsent())
            << "HKEY_CURRENT_USER\\SOFTWARE\\Talvenor exists in the test prefix (left over from a crashed run?)";
        // The sandbox is made before the form, and TearDown frees them in reverse order.
        FSandbox = std::make_unique<Sandbox>();
        Form = std::make_unique<TUpdateForm>(nullptr);
        DrainMessages();
    }
    void TearDown() override
    {
        Form.reset();
        FSandbox.reset();
        DrainMessages();
    }
    void MakeProducts()
    {
        // Each product gets a Settings sub-key, so even a product without a switch key, like
        // Epsilon, exists under the maker's key.
        for (const TProduct& p : Products) {
            FSandbox->MakeKey(Sandbox::Path(p.Name + "\\Settings"));
            if (p.HasSwitchKey)
                FSandbox->MakeKey(SwitchKey(p.Name));
            if (p.Switch)
                FSandbox->SetText(SwitchKey(p.Name), "CheckForUpdates", *p.Switch);
        }
    }
    [[nodiscard]] std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Form->CheckListBox->Count(); ++i)
            names.push_back(Form->CheckListBox->Items(i));
        return names;
    }
    // On a missing name the failure is recorded and index 0 returned, so the test goes on.
    [[nodiscard]] int IndexOf(const std::string& Name) const
    {
        for (int i = 0; i < Form->CheckListBox->Count(); ++i)
            if (Form->CheckListBox->Items(i) == Name)
                return i;
        ADD_FAILURE() << Name << " is not listed";
        return 0;
    }
    // The switches of every product as they are now.
    [[nodiscard]] static std::vector<std::optional<std::string>> Switches()
    {
        std::vector<std::optional<std::string>> values;
        for (const TProduct& p : Products)
            values.push_back(Sandbox::ReadText(SwitchKey(p.Name), "CheckForUpdates"));
        return values;
    }

    std::unique_ptr<TUpdateForm> Form;
    std::unique_ptr<Sandbox> FSandbox;
};

TEST_F(UpdateFormTest, HasItsDesignedLayout)
{
    HWND wnd = Form->Handle();
    EXPECT_EQ(Form->Caption(), "Auto Update Check Settings");
    EXPECT_EQ(Form->ClientWidth(), 315);
    EXPECT_EQ(Form->ClientHeight(), 259);
    const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(Form->Position(), poOwnerFormCenter);
    EXPECT_EQ(Form->Font()->Name(), "Tahoma");
    EXPECT_EQ(Form->Font()->Height(), -11);

    const TRect list = Form->CheckListBox->BoundsRect();
    EXPECT_EQ(list.Left, 8);
    EXPECT_EQ(list.Top, 8);
    EXPECT_EQ(list.Width(), 297);
    EXPECT_EQ(list.Height(), 209);
    // LB_GETITEMHEIGHT asks the list box itself for its row height in pixels.
    EXPECT_EQ(SendMessageA(Form->CheckListBox->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);

    const TRect ok = Form->OKButton->BoundsRect();
    EXPECT_EQ(Form->OKButton->Caption(), "OK");
    EXPECT_EQ(ok.Left, 232);
    EXPECT_EQ(ok.Top, 224);
    EXPECT_EQ(ok.Width(), 75);
    EXPECT_EQ(ok.Height(), 25);
}

TEST_F(UpdateFormTest, ListsExactlyTheProductsWithASwitchKeyAndMarksThoseSetToOne)
{
    MakeProducts();
    Form->Populate();
    std::vector<std::string> expected;
    for (const TProduct& p : Products)
        if (p.Listed)
            expected.push_back(p.Name);
    // The listed names must be the table's listed ones in registry order, with Epsilon left out.
    ASSERT_EQ(Listed(), expected);
    for (const TProduct& p : Products) {
        if (p.Listed) {
            EXPECT_EQ(Form->CheckListBox->Checked(IndexOf(p.Name)), p.Marked) << p.Name;
        }
    }
    // Reading created nothing.
    EXPECT_FALSE(Sandbox::KeyExists(SwitchKey("Epsilon")));
    EXPECT_FALSE(Sandbox::ReadText(SwitchKey("Delta"), "CheckForUpdates"));
}

TEST_F(UpdateFormTest, OKWritesOneOrZeroForEveryListedProductAndHides)
{
    MakeProducts();
    Form->Populate();
    Form->Show();
    Form->CheckListBox->SetChecked(IndexOf("Alpha"), false);
    Form->CheckListBox->SetChecked(IndexOf("Beta"), true);
    Form->CheckListBox->SetChecked(IndexOf("Delta"), true);

    // The button as the user presses it.
    SendMessageA(Form->OKButton->Handle(), BM_CLICK, 0, 0);
    DrainMessages();

    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    // In table order: Alpha unchecked gives "0", Beta and Delta checked give "1" (Delta's value is
    // created), Epsilon stays absent, and Gamma's "yes", Theta's "1 " and Zeta's "" are rewritten
    // as "0".
    const std::vector<std::optional<std::string>> expected = {"0", "1", "1", std::nullopt, "0", "0", "0"};
    EXPECT_EQ(Switches(), expected);
    EXPECT_FALSE(Sandbox::KeyExists(SwitchKey("Epsilon"))) << "no key is created";
}

TEST_F(UpdateFormTest, TheCloseButtonSavesNothing)
{
    MakeProducts();
    Form->Populate();
    Form->Show();
    // Taken before the checks change, so any write on closing would show as a difference.
    const auto before = Switches();
    Form->CheckListBox->SetChecked(IndexOf("Alpha"), false);
    Form->CheckListBox->SetChecked(IndexOf("Beta"), true);

    // The system close command, as the title bar's close button sends it.
    SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    DrainMessages();

    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    EXPECT_EQ(Switches(), before);
}

TEST_F(UpdateFormTest, WithoutTheMakersKeyTheListIsEmptyAndOKCreatesNothing)
{
    Form->Populate();
    EXPECT_EQ(Form->CheckListBox->Count(), 0);
    // Called directly on the handler, with no key made in the sandbox at all.
    Form->OKButtonClick(Form->OKButton);
    EXPECT_FALSE(Sandbox::KeyExists(Sandbox::Root));
}

TEST_F(UpdateFormTest, ASwitchKeyRemovedBeforeOKIsNotMadeAgain)
{
    MakeProducts();
    Form->Populate();
    // Deleted between reading and saving, while Beta's own key stays.
    Sandbox::DeleteKey(SwitchKey("Beta"));
    Form->OKButtonClick(Form->OKButton);
    EXPECT_FALSE(Sandbox::KeyExists(SwitchKey("Beta")));
    // OK neither recreates the switch key nor stops at it: the other listed products are still
    // written, unchecked Gamma as "0".
    EXPECT_TRUE(Sandbox::KeyExists(Sandbox::Path("Beta")));
    EXPECT_EQ(Sandbox::ReadText(SwitchKey("Alpha"), "CheckForUpdates"), "1");
    EXPECT_EQ(Sandbox::ReadText(SwitchKey("Gamma"), "CheckForUpdates"), "0");
}

TEST_F(UpdateFormTest, ASwitchThatIsNotTextIsReportedByName)
{
    // Only this value is made, as a number instead of text.
    FSandbox->SetNumber(SwitchKey("Velvane"), "CheckForUpdates", 1);
    try {
        Form->Populate();
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'CheckForUpdates'");
    }
    // ReadText reports a non-text value in this form, so the number was not rewritten.
    EXPECT_EQ(Sandbox::ReadText(SwitchKey("Velvane"), "CheckForUpdates"), "<type 4>") << "left as it was";
}

TEST(UpdateSwitchKeys, StayOneLevelBelowTheMakersKey)
{
    EXPECT_EQ(MakerRegistryKey(), "\\SOFTWARE\\Talvenor");
    // A product's switch key is the maker's key, then the product name, then the sub-key below it.
    EXPECT_EQ(UpdateSwitchKey("Velvane"), "\\SOFTWARE\\Talvenor\\Velvane\\WinSparkle");
    struct {
        const char* Name;
        bool Usable;
    } const cases[] = {
        {"Velvane", true}, {"Product with blanks", true}, {"..", true},    {"", false},
        {"\\", false},     {"..\\..\\Microsoft", false},  {"a\\b", false},
    };
    // Empty names and names holding a backslash, such as ..\..\Microsoft, are refused; ".." is
    // accepted since it holds no separator.
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableProductName(c.Name), c.Usable) << c.Name;
}

}  // namespace
