/*
 * Shows a check list as an owner-drawn list box whose strings mirror FItems. FItems keeps each
 * item's text and check mark, so items added before the window exists are copied in when it is
 * made. DrawItem paints a check box and the text for each row. WndProc lets the list box act
 * first, then flips the mark of the row clicked in its check area or selected when Space goes
 * down, and fires OnClickCheck.
 */
#include "vcl/CheckLst.h"

#include <algorithm>

TCheckListBox::TCheckListBox(TComponent* AOwner) : TControl(AOwner, 121, 97)
{
    SetColor(clWindow);
}

void TCheckListBox::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "LISTBOX";
    Params.Style |= WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCheckListBox::CreateWindowHandleDone()
{
    // The window starts empty, so the height is set and every stored item added in order; without
    // LBS_SORT, list indexes match FItems.
    SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, ItemHeight);
    for (const Item& item : FItems)
        SendMessageA(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.Text.c_str()));
}

int TCheckListBox::AddItem(const std::string& Text)
{
    FItems.push_back({Text, false});
    if (FHandle)
        SendMessageA(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text.c_str()));
    return Count() - 1;
}

void TCheckListBox::ClearItems()
{
    FItems.clear();
    if (FHandle)
        SendMessageA(FHandle, LB_RESETCONTENT, 0, 0);
}

void TCheckListBox::SetChecked(int Index, bool v)
{
    FItems.at(static_cast<size_t>(Index)).Checked = v;
    if (FHandle) {
        RECT r;
        if (SendMessageA(FHandle, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
            InvalidateRect(FHandle, &r, TRUE);
    }
}

bool TCheckListBox::MeasureItem(MEASUREITEMSTRUCT* Item)
{
    Item->itemHeight = static_cast<UINT>(ItemHeight);
    return true;
}

bool TCheckListBox::DrawItem(DRAWITEMSTRUCT* Item)
{
    // An itemID of -1 means the list is empty, so there is no row to paint.
    if (Item->itemID == static_cast<UINT>(-1))
        return true;
    const int index = static_cast<int>(Item->itemID);
    if (index >= Count())
        return true;
    HDC dc = Item->hDC;
    RECT r = Item->rcItem;
    const bool selected = (Item->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // ItemHeight 13 gives an 11-pixel box centered in the row; from 15 up the box stays at 13.
    const int box = std::min<int>(ItemHeight - 2, 13);
    RECT check{r.left + 2, r.top + (r.bottom - r.top - box) / 2, r.left + 2 + box,
               r.top + (r.bottom - r.top - box) / 2 + box};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (Checked(index) ? DFCS_CHECKED : 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = r;
    text.left = check.right + 4;
    DrawTextA(dc, Items(index).c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (Item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
    return true;
}

LRESULT TCheckListBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK || (Msg == WM_KEYDOWN && WParam == VK_SPACE)) {
        // The base procedure runs first, so a click has already moved the selection before it is
        // read.
        const LRESULT r = TControl::WndProc(Msg, WParam, LParam);
        int index = -1;
        if (Msg == WM_KEYDOWN) {
            index = static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0));
        } else {
            const int x = static_cast<short>(LOWORD(LParam));
            const LRESULT hit = SendMessageA(FHandle, LB_ITEMFROMPOINT, 0, LParam);
            // A high word that is not zero means no item is under the point; for ItemHeight 13
            // only x below 15 hits the box.
            if (!HIWORD(hit) && x < ItemHeight + 2)
                index = LOWORD(hit);
        }
        // LB_GETCURSEL gives -1 with nothing selected, which the range check turns away.
        if (index >= 0 && index < Count()) {
            SetChecked(index, !Checked(index));
            if (OnClickCheck)
                OnClickCheck(this);
        }
        return r;
    }
    return TControl::WndProc(Msg, WParam, LParam);
}
