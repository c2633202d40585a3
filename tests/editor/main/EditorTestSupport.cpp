/*
 * Builds filter plug-in files for the main-window tests. MakePlugin copies the built test plug-in,
 * drops all of its resources and writes one PIPL resource per record, each made by MakePipl as a
 * short header followed by the three properties kind, name and catg. GeneratedItems and Captions
 * read back the menu items that follow a menu's fixed ones.
 */
#include "EditorTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

void PutU32(std::vector<unsigned char>& b, uint32_t v)
{
    // Little-endian: 3 becomes the bytes 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One property: vendor, key (stored reversed), number, length, data, fill to four.
void PutProperty(std::vector<unsigned char>& b, const char* Key, const std::vector<unsigned char>& Data)
{
    for (const char* c : {"MIB8"})
        b.insert(b.end(), c, c + 4);
    // Written last character first, so "kind" is stored as d, n, i, k.
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(Key[i]));
    PutU32(b, 0);
    PutU32(b, static_cast<uint32_t>(Data.size()));
    b.insert(b.end(), Data.begin(), Data.end());
    // The header is 10 bytes; "kind" takes 20 and ends at 30, needing no fill, while a
    // 13-character name gives 14 data bytes, ends at 60 and gets 2 fill bytes.
    while (b.size() % 4 != 2)  // properties start 2 bytes past a multiple of four
        b.push_back(0);
}

std::vector<unsigned char> Pascal(const std::string& Text)
{
    std::vector<unsigned char> d(Text.size() + 1);
    d[0] = static_cast<unsigned char>(Text.size());
    std::copy(Text.begin(), Text.end(), d.begin() + 1);
    return d;
}

}  // namespace

std::vector<unsigned char> MakePipl(const TPiplRecord& Record)
{
    std::vector<unsigned char> b{1, 0};
    PutU32(b, 0);
    PutU32(b, 3);
    PutProperty(b, "kind", {'M', 'F', 'B', '8'});
    PutProperty(b, "name", Pascal(Record.Name));
    PutProperty(b, "catg", Pascal(Record.Category));
    return b;
}

std::string TestPluginFile()
{
    const char* dir = std::getenv("ORV_TESTPLUGIN_DIR");
    return std::string(dir ? dir : ".") + "\\vcl\\vcl_talvenor_test.8bf";
}

void MakePlugin(const std::string& Path, const std::vector<TPiplRecord>& Records)
{
    ASSERT_TRUE(CopyFileA(TestPluginFile().c_str(), Path.c_str(), FALSE)) << "cannot copy " << TestPluginFile();
    // TRUE deletes the copy's existing resources, leaving only those written here.
    HANDLE update = BeginUpdateResourceA(Path.c_str(), TRUE);
    ASSERT_NE(update, nullptr);
    // Resource ids count up from 16000 in record order.
    WORD id = 16000;
    for (const TPiplRecord& r : Records) {
        std::vector<unsigned char> data = MakePipl(r);
        ASSERT_TRUE(UpdateResourceA(update, "PIPL", MAKEINTRESOURCEA(id++), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    data.data(), static_cast<DWORD>(data.size())));
    }
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
}

std::vector<TMenuItem*> GeneratedItems(TMenuItem* Menu, int FixedCount)
{
    std::vector<TMenuItem*> items;
    for (int i = FixedCount; i < Menu->Count(); ++i)
        items.push_back(Menu->Items(i));
    return items;
}

std::vector<std::string> Captions(const std::vector<TMenuItem*>& Items)
{
    std::vector<std::string> c;
    for (TMenuItem* i : Items)
        c.push_back(i->Caption());
    return c;
}
