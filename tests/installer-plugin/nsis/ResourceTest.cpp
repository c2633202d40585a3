// The wait dialog's template as the built library carries it, compared with
// the template assembled here from its field values.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "NsisHarness.h"

namespace nsis {
namespace {

// Writes values little-endian into bytes. A text becomes one UTF-16 code unit per ASCII character,
// followed by a zero unit.
class TemplateWriter {
public:
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void text(const char* ascii) {
        // Casting through uint8_t first stops a char above 0x7F from sign-extending into the high
        // byte.
        for (const char* c = ascii; *c != '\0'; ++c) u16(static_cast<std::uint8_t>(*c));
        u16(0);
    }
    void alignTo4() {
        while (bytes.size() % 4 != 0) u8(0);
    }
    std::vector<std::uint8_t> bytes;
};

// This is the DLGTEMPLATEEX layout: header, menu, class, title and font, then one
// DLGITEMTEMPLATEEX for the static text.
std::vector<std::uint8_t> expectedTemplate() {
    TemplateWriter w;
    w.u16(1);       // dlgVer
    w.u16(0xFFFF);  // signature
    w.u32(0);       // helpID
    w.u32(0);       // exStyle
    w.u32(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT |
          DS_FIXEDSYS);
    w.u16(1);                                   // cDlgItems
    w.u16(0), w.u16(0), w.u16(240), w.u16(50);  // x, y, cx, cy
    w.u16(0);                                   // no menu
    w.u16(0);                                   // standard dialog class
    w.text("Talvenor Photoshop Plugin Installer");
    w.u16(8), w.u16(400), w.u8(0), w.u8(1);  // pointsize, weight, italic, charset
    w.text("MS Shell Dlg");
    // The item must start on a four-byte boundary. The header and font end at byte 134, so two
    // zero bytes pad it to 136.
    w.alignTo4();
    w.u32(0);  // item helpID
    w.u32(0);  // item exStyle
    w.u32(WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTERIMAGE | SS_CENTER);
    w.u16(7), w.u16(7), w.u16(226), w.u16(36);
    w.u32(1001);                   // id
    // 0xFFFF followed by the atom 0x0082 names the predefined static class instead of a class
    // string.
    w.u16(0xFFFF), w.u16(0x0082);  // static control class
    w.text("Please Wait.");
    // Nothing follows extraCount: the item ends at byte 190 and this word at 192, which is the
    // size checked in the test.
    w.u16(0);  // extraCount
    return w.bytes;
}

TEST(WaitDialogTemplate, ResourceMatchesTheLayoutByteForByte) {
    Tarnwick dll;
    // The resource is looked up only under English (Australia), 0x0C09.
    const WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_AUS);
    ASSERT_EQ(language, 0x0C09);
    // Type 5 is the number of RT_DIALOG; the next check finds the same resource through the named
    // constant.
    HRSRC found = FindResourceExA(dll.module(), MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), language);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, FindResourceExA(dll.module(), RT_DIALOG, MAKEINTRESOURCEA(101), language));
    const DWORD size = SizeofResource(dll.module(), found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(dll.module(), found)));
    ASSERT_NE(data, nullptr);
    const std::vector<std::uint8_t> actual(data, data + size);
    const std::vector<std::uint8_t> expected = expectedTemplate();
    EXPECT_EQ(expected.size(), 192u);
    EXPECT_EQ(actual, expected);
}

// Counts each dialog name and returns TRUE so that enumeration goes on to the next one.
BOOL CALLBACK countName(HMODULE, LPCSTR, LPSTR, LONG_PTR param) {
    ++*reinterpret_cast<int*>(param);
    return TRUE;
}

TEST(WaitDialogTemplate, IsTheOnlyDialogOfTheLibrary) {
    Tarnwick dll;
    int count = 0;
    // The count is per resource name, so a count of one means dialog 101 is the library's only
    // dialog.
    EnumResourceNamesA(dll.module(), RT_DIALOG, countName, reinterpret_cast<LONG_PTR>(&count));
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace nsis
