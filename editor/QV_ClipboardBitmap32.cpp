#include "QV_ClipboardBitmap32.h"

#include "sysutils/CheckedSize.h"

#include <cstring>
#include <exception>
#include <limits>
#include <string>

namespace {

uint16_t AlphaFormat = 0;

// The system's text for an error code, without the trailing line break.
std::string SystemErrorText(DWORD Code)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
        reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length && buffer ? std::string(buffer, length)
                                        : "System error. Code: " + std::to_string(Code) + ".";
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs RaiseLastError; when the system left no error code, raises our own text instead, so that a
// failed step never goes on as if it had worked.
[[noreturn]] void RaiseFailure(const char* What)
{
    RaiseLastError();
    throw Exception(What);
}

// Closes the clipboard on every path; a failed close is reported unless an error is already leaving.
class TClipboardOpen {
public:
    TClipboardOpen()
    {
        if (!OpenClipboard(nullptr))
            RaiseFailure("Cannot open clipboard");
    }
    TClipboardOpen(const TClipboardOpen&) = delete;
    TClipboardOpen& operator=(const TClipboardOpen&) = delete;
    ~TClipboardOpen() noexcept(false)
    {
        if (!CloseClipboard() && std::uncaught_exceptions() == 0)
            RaiseLastError();
    }
};

// A global block that is freed unless it was handed over.
class TGlobalBlock {
public:
    explicit TGlobalBlock(SIZE_T Size) : FHandle(GlobalAlloc(GMEM_MOVEABLE, Size))
    {
        if (!FHandle)
            RaiseFailure("Out of memory for the clipboard");
    }
    TGlobalBlock(const TGlobalBlock&) = delete;
    TGlobalBlock& operator=(const TGlobalBlock&) = delete;
    ~TGlobalBlock()
    {
        if (FHandle)
            GlobalFree(FHandle);
    }
    [[nodiscard]] HGLOBAL Handle() const { return FHandle; }
    HGLOBAL Release()
    {
        HGLOBAL h = FHandle;
        FHandle = nullptr;
        return h;
    }

private:
    HGLOBAL FHandle;
};

// Fills the block: N, then every pixel's alpha byte in the image's order.
void WriteAlphaBlock(HGLOBAL Block, const TBitmap32& Source, uint32_t Count)
{
    auto* data = static_cast<uint8_t*>(GlobalLock(Block));
    if (!data)
        RaiseFailure("Cannot lock clipboard memory");
    struct TUnlock {
        HGLOBAL Block;
        ~TUnlock() noexcept(false)
        {
            SetLastError(0);  // a plain "no longer locked" answer leaves the code at 0
            if (!GlobalUnlock(Block) && std::uncaught_exceptions() == 0) {
                const DWORD code = GetLastError();
                if (code != 0 && code != ERROR_INVALID_PARAMETER)
                    RaiseLastError();
            }
        }
    } unlock{Block};
    data[0] = static_cast<uint8_t>(Count);
    data[1] = static_cast<uint8_t>(Count >> 8);
    data[2] = static_cast<uint8_t>(Count >> 16);
    data[3] = static_cast<uint8_t>(Count >> 24);
    const TColor32* pixels = Source.Bits();
    for (uint32_t i = 0; i < Count; ++i)
        data[4 + i] = static_cast<uint8_t>(pixels[i] >> 24);
}

}  // namespace

void RaiseLastError()
{
    const DWORD code = GetLastError();
    if (code != 0)
        throw Exception(SystemErrorText(code));
}

uint16_t AlphaClipboardFormat()
{
    if (AlphaFormat == 0) {
        const UINT id = RegisterClipboardFormatA(AlphaClipboardFormatName);
        if (id == 0)
            RaiseLastError();
        AlphaFormat = static_cast<uint16_t>(id);
    }
    return AlphaFormat;
}

bool ClipboardHasBitmap()
{
    return Clipboard()->HasFormat(CF_BITMAP);
}

void AssignBitmap32ToBitmap(const TBitmap32& Source, TBitmap& Dest)
{
    TBitmap result;
    result.SetSize(Source.Width(), Source.Height());
    for (int y = 0; y < Source.Height(); ++y)
        memcpy(result.ScanLine(y), Source.ScanLine(y), static_cast<size_t>(Source.Width()) * sizeof(TColor32));
    Dest = std::move(result);
}

void AssignBitmapToBitmap32(const TBitmap& Source, TBitmap32& Dest)
{
    TBitmap32 result(Source.Width(), Source.Height());
    for (int y = 0; y < Source.Height(); ++y)
        memcpy(result.ScanLine(y), Source.ScanLine(y), static_cast<size_t>(Source.Width()) * sizeof(TColor32));
    Dest.SwapPixels(result);  // the converted pixels themselves; Dest's old ones go with result
}

void CopyBitmap32ToClipboard(const TBitmap32& Source)
{
    {
        TBitmap standard;
        AssignBitmap32ToBitmap(Source, standard);
        Clipboard()->Assign(standard);
    }
    const uint16_t format = AlphaClipboardFormat();
    if (format == 0)
        throw Exception("Cannot register the clipboard format");
    // The block's count is 32 bits wide and the block itself N + 4 bytes.
    uint64_t pixels = 0;
    if (!CheckedArea(static_cast<uint64_t>(Source.Width()), static_cast<uint64_t>(Source.Height()), 1,
                     std::numeric_limits<uint32_t>::max() - 4u, pixels))
        throw EOutOfMemory();
    const auto count = static_cast<uint32_t>(pixels);

    TClipboardOpen open;
    TGlobalBlock block(static_cast<SIZE_T>(count) + 4);
    WriteAlphaBlock(block.Handle(), Source, count);
    // The standard bitmap stays beside it: the clipboard is not emptied.
    if (SetClipboardData(format, block.Handle()))
        block.Release();  // the clipboard owns it now
}
