#include "EditorTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

void RemoveTree(const std::string& Path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((Path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string full = Path;
            full += '\\';
            full += name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(Path.c_str());
}

void PutU32(std::vector<unsigned char>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One property: vendor, key (stored reversed), number, length, data, fill to four.
void PutProperty(std::vector<unsigned char>& b, const char* Key, const std::vector<unsigned char>& Data)
{
    for (const char* c : {"MIB8"})
        b.insert(b.end(), c, c + 4);
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(Key[i]));
    PutU32(b, 0);
    PutU32(b, static_cast<uint32_t>(Data.size()));
    b.insert(b.end(), Data.begin(), Data.end());
    while (b.size() % 4 != 2)   // properties start 2 bytes past a multiple of four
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

TTempDir::TTempDir()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    FPath = std::string(base) + "orvella-vcl-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    RemoveTree(FPath);
    CreateDirectoryA(FPath.c_str(), nullptr);
}

TTempDir::~TTempDir()
{
    RemoveTree(FPath);
}

std::string TTempDir::Sub(const std::string& Relative) const
{
    std::string path = FPath;
    size_t start = 0;
    while (start <= Relative.size()) {
        const size_t slash = Relative.find('\\', start);
        path += '\\';
        path += Relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        CreateDirectoryA(path.c_str(), nullptr);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return path;
}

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
    HANDLE update = BeginUpdateResourceA(Path.c_str(), TRUE);
    ASSERT_NE(update, nullptr);
    WORD id = 16000;
    for (const TPiplRecord& r : Records) {
        std::vector<unsigned char> data = MakePipl(r);
        ASSERT_TRUE(UpdateResourceA(update, "PIPL", MAKEINTRESOURCEA(id++), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    data.data(), static_cast<DWORD>(data.size())));
    }
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
}

TKeysDown::TKeysDown(std::initializer_list<int> Keys)
{
    GetKeyboardState(FSaved);
    BYTE state[256];
    std::copy(std::begin(FSaved), std::end(FSaved), state);
    for (int k : Keys)
        state[k] = 0x80;
    SetKeyboardState(state);
}

TKeysDown::~TKeysDown()
{
    SetKeyboardState(FSaved);
}

void MainFormTest::SetUp()
{
    Application->Arguments.clear();
    Application->SetTitle(std::string(MakerName) + " " + ProductName);
    Form = new TMainForm(nullptr);
    Application->SetMainForm(Form);
}

void MainFormTest::TearDown()
{
    Screen->OverrideWorkArea(nullptr);
    delete Form;
    Form = nullptr;
    Application->SetMainForm(nullptr);
    DrainMessages();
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
