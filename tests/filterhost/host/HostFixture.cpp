/*
 * Helpers and the HostTest fixture for running the scripted test filter inside a real filter host.
 * SetUp creates the host and a 16 x 8 pattern image; LoadScripted reads the plug-in record, loads
 * the library and hands it a script whose Dispatch routes every selector back to the fixture,
 * which records it and passes it to the test's Handler. SetFault arms a fault through a function
 * the plug-in exports, and TearDown clears both script and fault before unloading. BandInverter
 * builds a handler that asks for consecutive row bands and inverts them.
 */
#include "HostFixture.h"

#include <cstdlib>

std::string TestPluginDir()
{
    // ORV_TESTPLUGIN_DIR overrides the folder; without it the current folder "." becomes ".\".
    const char* dir = std::getenv("ORV_TESTPLUGIN_DIR");
    std::string path = dir ? dir : ".";
    // An empty path, from a variable set to nothing, gets no backslash and stays empty.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::unique_ptr<TPSPluginInfo> ReadPluginInfo(const std::string& fileName)
{
    TPSPluginList list;
    list.LoadPluginFile(TestPluginDir() + fileName);
    // A file with no plug-in record or several gives nullptr, which LoadScripted asserts against.
    if (list.Count() != 1)
        return nullptr;
    // The record is copied so that it outlives the local list.
    return std::make_unique<TPSPluginInfo>(*list.GetPlugin(0));
}

TColor32 PatternPixel(int x, int y)
{
    // Each channel is a different mix of x and y, wrapped to a byte; for (1, 0): red 7, green 1,
    // blue 4, alpha 0x41.
    return Color32(uint8_t(x * 7 + y), uint8_t(x + y * 13), uint8_t(x * 3 + y * 5 + 1), uint8_t(0x40 + x + y));
}

void FillPattern(TBitmap32& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.SetPixel(x, y, PatternPixel(x, y));
}

uint8_t PlaneByte(TColor32 pixel, int plane)
{
    // Any plane other than 0 or 1 is taken as blue.
    return plane == 0 ? RedComponent(pixel) : plane == 1 ? GreenComponent(pixel) : BlueComponent(pixel);
}

void HostTest::SetUp()
{
    Host = std::make_unique<TPSFilterHost>();
    MakeImage(16, 8);
}

void HostTest::TearDown()
{
    // The script and fault are cleared while the library is still loaded, so the plug-in no longer
    // points at this fixture's Script; each export is looked up, so a plug-in lacking one is still
    // unloaded.
    if (Host && Host->GetLibraryHandle()) {
        if (auto set = reinterpret_cast<TSetScriptProc>(
                reinterpret_cast<void*>(GetProcAddress(Host->GetLibraryHandle(), "SetScript"))))
            set(nullptr);
        if (auto fault = reinterpret_cast<TSetFaultProc>(
                reinterpret_cast<void*>(GetProcAddress(Host->GetLibraryHandle(), "SetFault"))))
            fault(-1, pfNone);
        Host->UnloadPlugin();
    }
    // The host is destroyed here, before the fixture's members; Image is declared after Host and
    // would otherwise be destroyed first while Host->Bitmap still points at it.
    Host.reset();
}

void HostTest::MakeImage(int width, int height)
{
    Image.SetSize(width, height);
    FillPattern(Image);
    // The host writes into Image itself; SourceBitmap receives a copy of its pixels as the pre-run
    // image.
    Host->Bitmap = &Image;
    Host->SourceBitmap->Assign(Image);
}

int16_t HostTest::Dispatch(void* context, int16_t selector, void* block, intptr_t* data)
{
    // context is the fixture pointer placed in Script by LoadScripted.
    auto* self = static_cast<HostTest*>(context);
    self->Selectors.push_back(selector);
    // Every selector is recorded first; About, and any selector when no handler is set, is
    // answered with 0.
    if (selector == psapi::filterSelectorAbout || !self->Handler)
        return 0;
    return self->Handler(selector, *static_cast<psapi::FilterRecord*>(block), data);
}

void HostTest::LoadScripted(const std::string& FileName)
{
    Info = ReadPluginInfo(FileName);
    ASSERT_NE(Info, nullptr);
    ASSERT_TRUE(Host->LoadPlugin(Info.get()));
    auto set = reinterpret_cast<TSetScriptProc>(
        reinterpret_cast<void*>(GetProcAddress(Host->GetLibraryHandle(), "SetScript")));
    ASSERT_NE(set, nullptr);
    // Script is a member because the plug-in keeps its address after set returns.
    Script = {this, &Dispatch};
    set(&Script);
}

void HostTest::SetFault(int selector, TPluginFault fault)
{
    auto set = reinterpret_cast<TSetFaultProc>(
        reinterpret_cast<void*>(GetProcAddress(Host->GetLibraryHandle(), "SetFault")));
    ASSERT_NE(set, nullptr);
    set(selector, fault);
}

bool HostTest::Run(bool lastFilter)
{
    // Must be set before Execute, which reads it to choose between a normal and a Last Filter run.
    Host->ExecuteLastFilter = lastFilter;
    return Host->Execute();
}

bool HostTest::RunAtStart(const std::function<void(psapi::FilterRecord& Record)>& Start)
{
    // Start is captured by value because Handler outlives this call.
    Handler = [Start](int16_t selector, psapi::FilterRecord& rec, intptr_t*) -> int16_t {
        if (selector == psapi::filterSelectorStart)
            Start(rec);
        return 0;
    };
    return Run();
}

TSelectorHandler BandInverter(int rows)
{
    // The row cursor is shared so that copies of the handler move together; it is reset at the
    // start selector, so one handler can serve several runs.
    auto next = std::make_shared<int>(0);
    return [rows, next](int16_t selector, psapi::FilterRecord& rec, intptr_t*) -> int16_t {
        const auto request = [&] {
            const int top = *next;
            // Past the bottom of the filter area, empty rectangles tell the host that nothing more
            // is wanted.
            if (top >= rec.filterRect.bottom) {
                rec.inRect = rec.outRect = {};
                return;
            }
            // With rows 2 over a height of 5 the bands are 0-2, 2-4 and 4-5.
            const int bottom = std::min<int>(top + rows, rec.filterRect.bottom);
            rec.inRect = {int16_t(top), 0, int16_t(bottom), rec.filterRect.right};
            rec.outRect = rec.inRect;
            rec.inLoPlane = rec.outLoPlane = 0;
            // Planes 0 to 2 are red, green and blue, so each column carries 3 bytes.
            rec.inHiPlane = rec.outHiPlane = 2;
            *next = bottom;
        };
        if (selector == psapi::filterSelectorStart) {
            *next = 0;
            request();
        } else if (selector == psapi::filterSelectorContinue) {
            // The continue selector holds the band asked for last time; w counts bytes across all
            // planes, and rows are stepped by the row byte counts, which may exceed w.
            const int h = rec.outRect.bottom - rec.outRect.top;
            const int w = (rec.outRect.right - rec.outRect.left) * rec.outColumnBytes;
            for (int y = 0; y < h; ++y) {
                auto* src = static_cast<const uint8_t*>(rec.inData) + y * rec.inRowBytes;
                auto* dst = static_cast<uint8_t*>(rec.outData) + y * rec.outRowBytes;
                for (int i = 0; i < w; ++i)
                    dst[i] = uint8_t(255 - src[i]);
            }
            // The next band is asked for only after this one is filled, so it is written back in
            // order.
            request();
        }
        return 0;
    };
}
