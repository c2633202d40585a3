// A list box whose items carry check marks.
#pragma once

#include "vcl/Controls.h"

class TCheckListBox : public TControl {
public:
    explicit TCheckListBox(TComponent* AOwner);
    // Sent to the window only when it is made; drawing, measuring and the click zone read it each
    // time.
    int ItemHeight = 13;
    int AddItem(const std::string& Text);
    void ClearItems();
    [[nodiscard]] int Count() const { return static_cast<int>(FItems.size()); }
    // Items and Checked throw std::out_of_range for a bad index.
    [[nodiscard]] const std::string& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).Text; }
    [[nodiscard]] bool Checked(int Index) const { return FItems.at(static_cast<size_t>(Index)).Checked; }
    void SetChecked(int Index, bool v);
    // Fired after the user flips a mark; SetChecked does not fire it.
    TNotifyEvent OnClickCheck;
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override;
    bool DrawItem(DRAWITEMSTRUCT* Item) override;
    bool MeasureItem(MEASUREITEMSTRUCT* Item) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
private:
    struct Item {
        std::string Text;
        bool Checked = false;
    };
    std::vector<Item> FItems;
};
