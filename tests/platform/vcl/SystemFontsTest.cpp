// The system draws the symbols of caption buttons and scroll bars (the cross, the square, the
// arrows) as glyphs of its "Marlett" font; without it they come out as plain letters.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/WinHandles.h"

namespace {

int CALLBACK CountFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM Param)
{
    ++*reinterpret_cast<int*>(Param);
    return 1;
}

TEST(SystemFontsTest, TheCaptionButtonSymbolFontIsInstalled)
{
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(wanted.lfFaceName, "Marlett", LF_FACESIZE);
    const win32::WindowDC screen(nullptr);
    int found = 0;
    EnumFontFamiliesExA(screen.get(), &wanted, CountFace, reinterpret_cast<LPARAM>(&found), 0);
    EXPECT_GT(found, 0);
}

}  // namespace
