// The entry point of the test plug-ins: they are only read, never run, but a real plug-in exports one.
#include <cstdint>

extern "C" __declspec(dllexport) void PluginMain(std::int16_t, void*, std::intptr_t*, std::int16_t* Result)
{
    if (Result)
        *Result = 0;
}
