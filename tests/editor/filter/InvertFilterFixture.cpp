/*
 * Loads the test filter's library with its own reference and hands it the fixture's script through
 * the exported SetScript. It then builds the Filters menu from the same folder. TearDown clears
 * the script before the window goes and frees the library last. Inverted gives the result the
 * filter is expected to produce.
 */
#include "InvertFilterFixture.h"

#include <cstdlib>

TBitmap32 Inverted(const TBitmap32& Image)
{
    TBitmap32 out(Image);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x)
            out.SetPixel(x, y, Image.Pixel(x, y) ^ 0x00FFFFFFu);
    return out;
}

std::string InvertFilterTest::PluginFolder()
{
    const char* dir = std::getenv("ORV_TESTPLUGIN_DIR");
    // Without the environment variable, the folder is filter under the current directory.
    return std::string(dir ? dir : ".") + "\\filter";
}

void InvertFilterTest::SetUp()
{
    EditorTest::SetUp();
    Library = LoadLibraryA((PluginFolder() + "\\editor_invert_test.8bf").c_str());
    ASSERT_NE(Library, nullptr) << "test filter not found in " << PluginFolder();
    SetScript = reinterpret_cast<TSetScriptProc>(reinterpret_cast<void*>(GetProcAddress(Library, "SetScript")));
    ASSERT_NE(SetScript, nullptr);
    SetScript(&Script);
    Form->BuildFilterMenus({PluginFolder()}, false);
}

void InvertFilterTest::TearDown()
{
    if (SetScript)
        SetScript(nullptr);
    EditorTest::TearDown();
    if (Library)
        FreeLibrary(Library);
}
