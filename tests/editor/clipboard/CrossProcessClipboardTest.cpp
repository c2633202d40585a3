// A copy read by another program: the copier (ClipboardCopier.cpp) copies through the editor's
// copy and stays running; this process then reads the standard bitmap, the device-independent
// bitmap the system makes from it and the alpha block, as any other program would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "QV_ClipboardBitmap32.h"
#include "win32/Dib.h"
#include "win32/WinHandles.h"

namespace {

constexpr int Width = 7;  // odd: rows of the 24-bit form carry padding
constexpr int Height = 5;

// The copier's Windows path: the build gives its Unix path, which wine shows on drive Z:.
std::string CopierPath()
{
    std::string path = CLIPBOARD_COPIER_PATH;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (!path.empty() && path[0] == '\\')
        path = "Z:" + path;
    return path;
}

// The copier process, released and waited for at the end.
class TCopier {
public:
    TCopier()
    {
        const std::string tag = std::to_string(GetCurrentProcessId());
        const std::string copiedName = "OrvClipboardCopied-" + tag;
        const std::string releaseName = "OrvClipboardRelease-" + tag;
        FCopied.reset(CreateEventA(nullptr, TRUE, FALSE, copiedName.c_str()));
        FRelease.reset(CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str()));
        std::string command = '"' + CopierPath() + '"';
        for (const std::string& arg : {std::to_string(Width), std::to_string(Height), copiedName, releaseName})
            command += ' ' + arg;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (FCopied && FRelease &&
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            FProcess.reset(pi.hProcess);
            const win32::KernelHandle thread(pi.hThread);  // not needed: closed at once
        }
    }
    TCopier(const TCopier&) = delete;
    TCopier& operator=(const TCopier&) = delete;
    ~TCopier() { (void)Finish(); }

    // True once the copy is on the clipboard; false when the copier ended or hung first.
    [[nodiscard]] bool Copied()
    {
        if (!FProcess)
            return false;
        const HANDLE either[] = {FCopied.get(), FProcess.get()};
        return WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }
    // Lets the copier end; its exit code, or -1 when it does not end.
    int Finish()
    {
        if (!FProcess)
            return -1;
        SetEvent(FRelease.get());
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(FProcess.get(), 30000) != WAIT_OBJECT_0 || !GetExitCodeProcess(FProcess.get(), &code)) {
            TerminateProcess(FProcess.get(), 99);
            code = static_cast<DWORD>(-1);
        }
        FProcess.reset();
        return static_cast<int>(code);
    }

private:
    win32::KernelHandle FCopied;
    win32::KernelHandle FRelease;
    win32::KernelHandle FProcess;
};

// The clipboard, opened by this process without a window of its own.
class TOpenClipboard {
public:
    TOpenClipboard() : FOpen(OpenClipboard(nullptr) != FALSE) {}
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
    ~TOpenClipboard()
    {
        if (FOpen)
            CloseClipboard();
    }
    [[nodiscard]] bool IsOpen() const { return FOpen; }

private:
    bool FOpen;
};

// Blue, green and red of every pixel, rows from the top, as 0x00RRGGBB.
using TColours = std::vector<uint32_t>;

TColours ColoursOf(const TBitmap32& Image)
{
    TColours out;
    for (int y = 0; y < Image.Height(); ++y)
        for (int x = 0; x < Image.Width(); ++x)
            out.push_back(Image.Pixel(x, y) & 0xFFFFFFu);
    return out;
}

// The alpha block of Image: its pixel count, then every alpha byte, rows from the top.
std::vector<uint8_t> AlphaBlockOf(const TBitmap32& Image)
{
    const auto count = static_cast<uint32_t>(Image.Width() * Image.Height());
    std::vector<uint8_t> out = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (int y = 0; y < Image.Height(); ++y)
        for (int x = 0; x < Image.Width(); ++x)
            out.push_back(static_cast<uint8_t>(Image.Pixel(x, y) >> 24));
    return out;
}

TColours ColoursOfBitmap(HBITMAP Bitmap)
{
    BITMAPINFO bi = win32::topDownDib32(Width, Height);
    TColours out(static_cast<size_t>(Width) * Height);
    const win32::WindowDC screen(nullptr);
    if (GetDIBits(screen.get(), Bitmap, 0, Height, out.data(), &bi, DIB_RGB_COLORS) != Height)
        return {};
    for (uint32_t& p : out)
        p &= 0xFFFFFFu;
    return out;
}

// The colours of a packed device-independent bitmap of 24 or 32 bits; empty for any other form or
// another size.
TColours ColoursOfPackedDib(const uint8_t* Data, size_t Size)
{
    BITMAPINFOHEADER h{};
    if (Size < sizeof h)
        return {};
    memcpy(&h, Data, sizeof h);
    const bool topDown = h.biHeight < 0;
    if (h.biWidth != Width || (topDown ? -h.biHeight : h.biHeight) != Height ||
        (h.biBitCount != 24 && h.biBitCount != 32))
        return {};
    size_t offset = h.biSize;
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
        offset += 3 * sizeof(DWORD);
    else if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return {};
    offset += static_cast<size_t>(h.biClrUsed) * sizeof(RGBQUAD);
    const size_t bytesPerPixel = h.biBitCount / 8u;
    const size_t stride = (static_cast<size_t>(Width) * bytesPerPixel + 3) & ~size_t(3);
    if (Size < offset + stride * Height)
        return {};
    TColours out;
    for (int y = 0; y < Height; ++y) {
        const uint8_t* row = Data + offset + stride * static_cast<size_t>(topDown ? y : Height - 1 - y);
        for (int x = 0; x < Width; ++x) {
            const uint8_t* p = row + bytesPerPixel * static_cast<size_t>(x);
            out.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    return out;
}

std::vector<uint8_t> BytesOf(HANDLE Block)
{
    std::vector<uint8_t> bytes;
    if (const auto* p = static_cast<const uint8_t*>(GlobalLock(Block))) {
        bytes.assign(p, p + GlobalSize(Block));
        GlobalUnlock(Block);
    }
    return bytes;
}

TEST(CrossProcessClipboardTest, AnotherProgramReadsTheBitmapItsDibAndTheAlphaBlock)
{
    {
        TOpenClipboard open;
        ASSERT_TRUE(open.IsOpen());
        EmptyClipboard();
    }
    TCopier copier;
    ASSERT_TRUE(copier.Copied());
    const TBitmap32 image = DistinctPixelsImage(Width, Height);
    const TColours expected = ColoursOf(image);
    const std::vector<uint8_t> expectedAlpha = AlphaBlockOf(image);
    {
        TOpenClipboard open;
        ASSERT_TRUE(open.IsOpen());
        const auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        ASSERT_NE(bitmap, nullptr) << "error " << GetLastError();
        EXPECT_EQ(ColoursOfBitmap(bitmap), expected);

        const HANDLE dib = GetClipboardData(CF_DIB);
        ASSERT_NE(dib, nullptr) << "error " << GetLastError();
        const std::vector<uint8_t> dibBytes = BytesOf(dib);
        EXPECT_EQ(ColoursOfPackedDib(dibBytes.data(), dibBytes.size()), expected);

        const HANDLE alpha = GetClipboardData(AlphaClipboardFormat());
        ASSERT_NE(alpha, nullptr) << "error " << GetLastError();
        std::vector<uint8_t> alphaBytes = BytesOf(alpha);
        ASSERT_GE(alphaBytes.size(), expectedAlpha.size());
        alphaBytes.resize(expectedAlpha.size());  // the system may round the block up
        EXPECT_EQ(alphaBytes, expectedAlpha);
    }
    EXPECT_EQ(copier.Finish(), 0);
}

}  // namespace
