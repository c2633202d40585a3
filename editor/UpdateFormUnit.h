// The update-check settings window: one check mark per installed product of the maker whose
// update component keeps its switch under HKEY_CURRENT_USER
// "\SOFTWARE\<maker>\<product>\WinSparkle", value "CheckForUpdates" ("1" on, anything else off).
// The window reads and writes those switches only; it never creates a key.
#pragma once

#include <string>

#include "vcl/CheckLst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TUpdateForm : public TForm {
public:
    explicit TUpdateForm(TComponent* AOwner);
    // A modeless window kept above ParentWindow.
    TUpdateForm(TComponent* AOwner, HWND ParentWindow);

    TCheckListBox* CheckListBox = nullptr;
    TButton* OKButton = nullptr;

    // Lists the products that have an update switch and marks those that check.
    void Populate();
    // Writes "1" or "0" to the switch of every listed product whose key still exists.
    void SaveUpdateCheckSettings();
    void OKButtonClick(TObject* Sender);

private:
    void CreateComponents();
};

// "\SOFTWARE\<maker>", the key under HKEY_CURRENT_USER that holds one sub-key per product.
[[nodiscard]] std::string MakerRegistryKey();
// The key of a product's update switch.
[[nodiscard]] std::string UpdateSwitchKey(const std::string& Product);
// A sub-key name that can be used as one product: not empty and without a backslash, so that the
// path built from it stays one level below the maker's key.
[[nodiscard]] bool IsUsableProductName(const std::string& Name);
