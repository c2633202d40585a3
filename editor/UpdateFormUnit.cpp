/*
 * Shows one check mark for each of the maker's products that has an update switch under the
 * current user's registry, and writes the marks back. Populate takes the sub-key names of the
 * maker key, lists each usable name whose switch key opens, and ticks those whose switch value
 * reads exactly "1". The OK button runs SaveUpdateCheckSettings, which writes "1" or "0" to the
 * switch of each listed product, then closes the form. Every OpenKey here passes false, so no key
 * is ever created.
 */
#include "UpdateFormUnit.h"

#include "MainUnit.h"
#include "vcl/Registry.h"

namespace {

constexpr const char* SwitchValue = "CheckForUpdates";
constexpr const char* SwitchOn = "1";
constexpr const char* SwitchOff = "0";

}  // namespace

std::string MakerRegistryKey()
{
    return std::string("\\SOFTWARE\\") + MakerName;
}

std::string UpdateSwitchKey(const std::string& Product)
{
    return MakerRegistryKey() + "\\" + Product + "\\WinSparkle";
}

bool IsUsableProductName(const std::string& Name)
{
    // For example "A\B" is refused, since the switch path built from it would reach two levels
    // below the maker's key; an empty name is refused too.
    return !Name.empty() && Name.find('\\') == std::string::npos;
}

TUpdateForm::TUpdateForm(TComponent* AOwner) : TForm(AOwner)
{
    CreateComponents();
}

TUpdateForm::TUpdateForm(TComponent* AOwner, HWND ParentWindow) : TForm(AOwner, ParentWindow)
{
    CreateComponents();
}

void TUpdateForm::CreateComponents()
{
    Name = "UpdateForm";
    SetCaption("Auto Update Check Settings");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poOwnerFormCenter);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);
    SetClientSize(315, 259);

    CheckListBox = new TCheckListBox(this);
    CheckListBox->Name = "CheckListBox";
    CheckListBox->ItemHeight = 13;
    CheckListBox->SetParent(this);
    CheckListBox->SetBounds(8, 8, 297, 209);

    OKButton = new TButton(this);
    OKButton->Name = "OKButton";
    OKButton->SetParent(this);
    OKButton->SetCaption("OK");
    OKButton->SetBounds(232, 224, 75, 25);
    OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
}

void TUpdateForm::Populate()
{
    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKey(MakerRegistryKey(), false))
        return;
    const std::vector<std::string> products = reg.GetKeyNames();
    for (const std::string& product : products) {
        // A name that would leave the maker's key is passed over.
        if (!IsUsableProductName(product))
            continue;
        // A separate registry object tests each switch key; only opening is checked here, and the
        // value is read in the next loop.
        TRegistry probe(KEY_READ);
        probe.RootKey = HKEY_CURRENT_USER;
        if (probe.OpenKey(UpdateSwitchKey(product), false))
            CheckListBox->AddItem(product);
    }
    for (int i = 0; i < CheckListBox->Count(); ++i) {
        // reg moves from key to key; an item stays unchecked when its switch key no longer opens
        // or its value is anything other than "1".
        if (reg.OpenKey(UpdateSwitchKey(CheckListBox->Items(i)), false))
            if (reg.ReadString(SwitchValue) == SwitchOn)
                CheckListBox->SetChecked(i, true);
    }
}

void TUpdateForm::SaveUpdateCheckSettings()
{
    TRegistry reg(KEY_READ | KEY_WRITE);
    reg.RootKey = HKEY_CURRENT_USER;
    for (int i = 0; i < CheckListBox->Count(); ++i) {
        const std::string& product = CheckListBox->Items(i);
        if (!IsUsableProductName(product))
            continue;
        // A product whose switch key has gone since the list was read is left alone.
        if (reg.OpenKey(UpdateSwitchKey(product), false))
            reg.WriteString(SwitchValue, CheckListBox->Checked(i) ? SwitchOn : SwitchOff);
    }
}

void TUpdateForm::OKButtonClick(TObject* /*Sender*/)
{
    SaveUpdateCheckSettings();
    Close();
}
