#include "vcl/Clipbrd.h"

#include "sysutils/CheckedSize.h"
#include "vcl/VclInternal.h"
#include "win32/Dib.h"

#include <memory>
#include <new>
#include <string>


// ---- TBitmap -----------------------------------------------------------------------------------

void TBitmap::SetSize(int AWidth, int AHeight)
{
    // A bitmap of another program may be larger than this program can hold: its byte count is
    // checked before anything is allocated or read into the block.
    const size_t area = CheckedArea(AWidth, AHeight, sizeof(uint32_t));
    try {
        FPixels.assign(area, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    FWidth = AWidth;
    FHeight = AHeight;
}

HBITMAP TBitmap::CreateHandle() const
{
    // A bitmap handle cannot be empty.
    if (Empty())
        throw EClipboardException("Cannot make a bitmap of an empty image");
    // A device-dependent bitmap, as other programs read it: under Wine the pixels of a DIB section
    // never leave this process, and another program reading it gets nothing.
    const win32::WindowDC screen(nullptr);
    win32::Bitmap bmp(CreateCompatibleBitmap(screen.get(), FWidth, FHeight));
    if (!bmp)
        throw EOutOfMemory();
    const BITMAPINFO bi = win32::topDownDib32(FWidth, FHeight);
    if (SetDIBits(screen.get(), bmp.get(), 0, static_cast<UINT>(FHeight), FPixels.data(), &bi, DIB_RGB_COLORS) !=
        FHeight)
        throw EClipboardException("Cannot make a bitmap of the image");
    return bmp.release();
}

void TBitmap::LoadFromHandle(HBITMAP Source)
{
    BITMAP info{};
    if (!Source || GetObjectA(Source, sizeof info, &info) == 0)
        throw EClipboardException("The clipboard bitmap cannot be read");
    const int width = info.bmWidth;
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    TBitmap read;
    read.SetSize(width, height);
    if (!read.Empty()) {
        BITMAPINFO bi = win32::topDownDib32(width, height);
        const win32::WindowDC dc(nullptr);
        if (GetDIBits(dc.get(), Source, 0, static_cast<UINT>(height), read.FPixels.data(), &bi, DIB_RGB_COLORS) !=
            height)
            throw EClipboardException("The clipboard bitmap cannot be read");
        bool anyAlpha = false;
        if (info.bmBitsPixel == 32)
            for (uint32_t p : read.FPixels)
                if (p & 0xFF000000u) {
                    anyAlpha = true;
                    break;
                }
        if (!anyAlpha)
            for (uint32_t& p : read.FPixels)
                p |= 0xFF000000u;
    }
    *this = std::move(read);
}

// ---- TClipboard --------------------------------------------------------------------------------

TClipboard::~TClipboard()
{
    if (FWindow)
        DestroyWindow(FWindow);
}

HWND TClipboard::Window()
{
    if (!FWindow) {
        // A hidden top-level tool window, not a message-only one: other programs under Wine cannot
        // read what a message-only owner puts on the clipboard.
        FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "OrvClipboard", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  VclInstance(), nullptr);
        if (!FWindow)
            throw EClipboardException("Cannot open clipboard");
    }
    return FWindow;
}

namespace {

std::string SysErrorMessage(DWORD Code)
{
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = '\0';
    return n ? std::string(text, n) : "System error " + std::to_string(Code);
}

}  // namespace

void TClipboard::Open()
{
    if (FOpenRefCount == 0 && !OpenClipboard(Window()))
        throw EClipboardException("Cannot open clipboard: " + SysErrorMessage(GetLastError()));
    ++FOpenRefCount;
}

void TClipboard::Close()
{
    if (FOpenRefCount == 0)
        return;
    if (--FOpenRefCount == 0)
        CloseClipboard();
}

void TClipboard::Clear()
{
    Open();
    EmptyClipboard();
    Close();
}

bool TClipboard::HasFormat(UINT Format) const
{
    return IsClipboardFormatAvailable(Format) != FALSE;
}

void TClipboard::Assign(const TBitmap& Source)
{
    win32::Bitmap bmp(Source.Empty() ? nullptr : Source.CreateHandle());
    Open();
    struct TCloser {
        TClipboard* Self;
        ~TCloser() { Self->Close(); }
    } closer{this};
    EmptyClipboard();
    if (!bmp)
        return;  // an empty picture leaves an empty clipboard
    if (!SetClipboardData(CF_BITMAP, bmp.get()))
        throw EClipboardException("Cannot put the bitmap on the clipboard");
    (void)bmp.release();  // the clipboard owns it now
}

void TClipboard::GetBitmap(TBitmap& Dest)
{
    Open();
    struct TCloser {
        TClipboard* Self;
        ~TCloser() { Self->Close(); }
    } closer{this};
    // The handle stays the clipboard's: it is read, never freed here.
    const auto bmp = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!bmp)
        throw EClipboardException("There is no bitmap on the clipboard");
    Dest.LoadFromHandle(bmp);
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
